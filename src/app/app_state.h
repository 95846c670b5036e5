#pragma once
// The one shared application state, created at start-up once the library is loaded and alive
// until the process ends. It holds the subsystems' state through forward declarations: whoever uses
// a part includes that part's header.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include "app/keyed_lane.h"
#include "common/guarded.h"
#include "common/notify.h"
#include "common/snapshot_cell.h"

namespace tessary {

class HttpClient;
class LibraryStore;  // library/library_store.h
struct Rules;        // archiving/rules.h
struct SyncStatus;   // sync/sync_status.h

// Archive tasks read a snapshot of the rules; rule commands swap in a new set without waiting.
using SiteRules = SnapshotCell<Rules>;

// How many links are archived at once; more wait their turn on the archive lane.
inline constexpr unsigned kArchiveLaneWidth = 4;

struct AppState {
  AppState(std::filesystem::path rules_path_, std::shared_ptr<HttpClient> client,
           std::shared_ptr<LibraryStore> library, std::shared_ptr<SiteRules> rules,
           std::shared_ptr<Guarded<SyncStatus>> sync)
      : rules_path(std::move(rules_path_)),
        web_client(std::move(client)),
        library_store(std::move(library)),
        site_rules(std::move(rules)),
        sync_status(std::move(sync)) {}

  const std::filesystem::path rules_path;
  const std::shared_ptr<HttpClient> web_client;
  const std::shared_ptr<LibraryStore> library_store;
  const std::shared_ptr<SiteRules> site_rules;
  Guarded<std::optional<std::string>> registered_hotkey{"registered_hotkey"};
  std::timed_mutex sync_lock;  // held for a whole sync pass
  const std::shared_ptr<Guarded<SyncStatus>> sync_status;
  Notify sync_wakeup;
  // Archive tasks run here, on threads of their own, so a burst of captures never holds the threads
  // of async commands. Last member: its threads stop before the rest of the state goes.
  KeyedLane archive_lane{kArchiveLaneWidth};
};

}  // namespace tessary
