#pragma once
// The start-up step that runs once the event loop is ready and the main window exists: loads
// everything the commands need, creates `AppState`, and starts the background workers.
#include <filesystem>
#include <memory>

#include "common/result.h"

namespace tessary {

namespace platform {
class AppHandle;
}
struct AppState;
class HttpClient;
struct LibraryData;
struct Rules;
class Runtime;

// The shared state around a loaded library and merged rules, with the sync status at rest; every
// change of the library wakes the sync scheduler and sends "library-changed" through `app`.
std::shared_ptr<AppState> make_app_state(platform::AppHandle& app, std::filesystem::path rules_path,
                                         std::shared_ptr<HttpClient> client, LibraryData library,
                                         Rules rules);

Result<std::shared_ptr<AppState>> setup_app(platform::AppHandle& app, Runtime& runtime);

}  // namespace tessary
