#pragma once
// The credential store on the Secret Service (libsecret): one item per secret name, found by the
// attributes service = "com.tolvereen.tessary.desktop" and account = the name, in the default
// collection (the login keyring).
#include <memory>

#include "platform/credential_store.h"

namespace tessary::platform {

std::unique_ptr<CredentialStore> make_secret_service_store();

}  // namespace tessary::platform
