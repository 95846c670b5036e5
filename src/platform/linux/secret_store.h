#pragma once
// The credential store on the Secret Service (libsecret): one item per secret name, found by the
// attributes service = "com.tolvereen.tessary.desktop" and account = the name, in the default
// collection (the login keyring). A write the keyring refuses because it stays locked (its unlock
// prompt cancelled or not shown) fails with "钥匙串已锁定，或解锁被取消"; other failures carry
// libsecret's message.
#include <memory>

#include "platform/credential_store.h"

namespace tessary::platform {

std::unique_ptr<CredentialStore> make_secret_service_store();

}  // namespace tessary::platform
