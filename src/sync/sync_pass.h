#pragma once
// The working record of one sync pass and the shape of its steps. The pass is created by the
// engine, filled step by step in the engine's order, and gone when the pass ends.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "library/changed_items.h"
#include "sync/record.h"
#include "sync/sync_state.h"
#include "sync/webdav_target.h"

namespace tessary {

struct AppState;

// Called at named points of a pass ("download" after each record's media are fetched, "moved"
// after each media folder move of the commit, "items-written" once items.json is replaced and
// before the journal is saved), so that a test can stop the process there. Unset in the program.
using SyncPausePoint = std::function<void(std::string_view point)>;

struct SyncPass {
  WebDavTarget target;
  std::filesystem::path library_dir;
  // <library>/.sync-staging-<uuid>; made by the first step that stages a file there.
  std::filesystem::path staging_dir;
  std::string start_key;                // journal account key when the media check began
  std::set<std::string> missing_media;  // mediaRevision values not found on the server
  std::string account_key;              // journal account key of the snapshot
  DeviceState own_state;
  std::vector<Record> remote_records;
  // This device's manifest as the server held it when the manifests were read; none when absent.
  std::optional<std::string> own_manifest;
  std::map<std::string, Record> incoming_records;       // by item id
  std::map<std::string, std::string> failed_downloads;  // item id to failure text
  ChangedItems changed;  // the items the commit added, replaced or removed
  SyncPausePoint pause_point;
};

inline void reach_pause_point(const SyncPausePoint* pause_point, std::string_view point) {
  if (pause_point && *pause_point) (*pause_point)(point);
}

// How a step ends when it does not fail: the pass goes on, or ends now as a success that changed
// nothing.
enum class StepEnd { Continue, Stop };
using StepResult = Result<StepEnd>;
using SyncStep = StepResult (*)(SyncPass& pass, AppState& state);

// The folders of the remote sync tree, relative to the target's base address.
inline constexpr std::string_view kSyncTop = "TessarySync";
inline constexpr std::string_view kSyncRoot = "TessarySync/v1";
inline constexpr std::string_view kSyncDevices = "TessarySync/v1/devices";
inline constexpr std::string_view kSyncObjects = "TessarySync/v1/objects";

// Prefix of a pass's staging folder inside the library folder.
inline constexpr std::string_view kStagingPrefix = ".sync-staging-";

}  // namespace tessary
