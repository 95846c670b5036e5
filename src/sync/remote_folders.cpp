#include "sync/remote_folders.h"

#include "sync/webdav_request.h"

namespace tessary {

// Makes the remote folders parent first, since MKCOL needs an existing parent; the first failure
// ends the step.
StepResult ensure_remote_folders(SyncPass& pass, AppState&) {
  for (std::string_view folder : {kSyncTop, kSyncRoot, kSyncDevices, kSyncObjects}) {
    if (auto made = webdav_mkcol(pass.target, folder); !made) return fail(made.error());
  }
  return StepEnd::Continue;
}

}  // namespace tessary
