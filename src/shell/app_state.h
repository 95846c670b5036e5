#pragma once
// The one shared application state, created by setup_app and alive until the process ends.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include "archiving/rules.h"
#include "common/guarded.h"
#include "common/notify.h"
#include "library/library_data.h"
#include "sync/sync_status.h"

namespace tessary {

class HttpClient;

struct AppState {
  AppState(std::filesystem::path rules_path_, std::shared_ptr<HttpClient> client,
           LibraryData library, Rules rules)
      : rules_path(std::move(rules_path_)),
        web_client(std::move(client)),
        library_store("library_store", std::move(library)),
        site_rules("site_rules", std::move(rules)) {}

  const std::filesystem::path rules_path;
  const std::shared_ptr<HttpClient> web_client;
  Guarded<LibraryData> library_store;
  Guarded<Rules, std::shared_mutex> site_rules;
  Guarded<std::optional<std::string>> registered_hotkey{"registered_hotkey"};
  std::timed_mutex sync_lock;  // held for a whole sync pass
  Guarded<SyncStatus> sync_status{"sync_status"};
  Notify sync_wakeup;
};

}  // namespace tessary
