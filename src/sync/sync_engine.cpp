#include "sync/sync_engine.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "app/app_state.h"
#include "library/library_store.h"
#include "library/new_item.h"
#include "sync/commit_recovery.h"
#include "sync/device_manifests.h"
#include "sync/incoming_media.h"
#include "sync/manifest_publish.h"
#include "sync/media_snapshot.h"
#include "sync/media_upload.h"
#include "sync/pass_commit.h"
#include "sync/remote_folders.h"
#include "sync/remote_media_check.h"
#include "sync/remote_merge.h"

namespace tessary {
namespace {

constexpr SyncStep kSteps[] = {
    verify_remote_media,   snapshot_dirty_media,    ensure_remote_folders,
    read_device_manifests, upload_dirty_media,      publish_manifest,
    merge_remote_records,  download_incoming_media, finish_sync_pass,
};

// Removes the staging folder, if the pass made it, when the pass ends, however it ends; a failure
// is ignored.
class StagingFolder {
 public:
  explicit StagingFolder(std::filesystem::path path) : path_(std::move(path)) {}
  ~StagingFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

 private:
  std::filesystem::path path_;
};

}  // namespace

std::span<const SyncStep> sync_steps() {
  return kSteps;
}

Result<ChangedItems> sync_engine(WebDavTarget target, AppState& state) {
  return run_sync_steps(std::move(target), state, kSteps);
}

Result<ChangedItems> run_sync_steps(WebDavTarget target, AppState& state,
                                    std::span<const SyncStep> steps, SyncPausePoint pause_point) {
  SyncPass pass;
  pass.target = std::move(target);
  pass.pause_point = std::move(pause_point);
  {
    const auto files = state.library_store->hold_files();  // the recovery may put items.json back
    auto library = state.library_store->lock();
    pass.library_dir = library->library_dir;
    // Before this pass stages anything: a dead pass's commit is settled and its folders go.
    if (auto recovered = recover_interrupted_commit(pass.library_dir); !recovered) {
      return fail(recovered.error());
    }
  }
  // The folder is made by the first step that puts something in it: a pass with nothing to stage
  // leaves the library folder as it found it.
  pass.staging_dir = pass.library_dir / (std::string(kStagingPrefix) + new_uuid_v4());
  const StagingFolder staging(pass.staging_dir);

  for (SyncStep step : steps) {
    auto ended = step(pass, state);
    if (!ended) return fail(std::move(ended.error()));
    if (*ended == StepEnd::Stop) return ChangedItems{};
  }
  return std::move(pass.changed);
}

}  // namespace tessary
