#pragma once
// The start-up steps that run once the event loop is ready and the main window exists: the data
// folder's recoveries, the load of everything the commands need (off the window's thread, while the
// page comes in), then `AppState` and the background workers.
#include <filesystem>
#include <memory>

#include "archiving/rules.h"
#include "common/result.h"
#include "library/library_data.h"

namespace tessary {

namespace platform {
class AppHandle;
}
struct AppState;
class HttpClient;
class Runtime;

// The shared state around a loaded library and merged rules, with the sync status at rest; every
// change of the library wakes the sync scheduler and sends "library-changed" through `app`.
std::shared_ptr<AppState> make_app_state(platform::AppHandle& app, std::filesystem::path rules_path,
                                         std::shared_ptr<HttpClient> client, LibraryData library,
                                         Rules rules);

// Where start-up reads the library and the rules from.
struct StartFolders {
  std::filesystem::path rules_path;
  std::filesystem::path library_dir;
};

// What start-up reads before the state exists.
struct LoadedAppData {
  std::filesystem::path rules_path;
  LibraryData library;
  Rules rules;
};

// On the main thread, before anything reads the library: notes the data folder, clears what a
// stopped write left behind and finishes or undoes a restore or a sync commit that was killed.
Result<StartFolders> prepare_app_data(platform::AppHandle& app);

// Reads the library and the rules; runs on any thread (it touches no window).
LoadedAppData load_app_data(const StartFolders& folders);

// On the main thread: the state around what was loaded, the tray, the shortcut, the pet, the
// clipboard watcher and the sync scheduler.
Result<std::shared_ptr<AppState>> start_app(platform::AppHandle& app, Runtime& runtime,
                                            LoadedAppData loaded);

}  // namespace tessary
