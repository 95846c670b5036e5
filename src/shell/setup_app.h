#pragma once
// The start-up step that runs once the event loop is ready and the main window exists: loads
// everything the commands need, creates `AppState`, and starts the background workers.
#include <memory>

#include "common/result.h"

namespace tessary {

namespace platform {
class AppHandle;
}
struct AppState;
class Runtime;

Result<std::shared_ptr<AppState>> setup_app(platform::AppHandle& app, Runtime& runtime);

}  // namespace tessary
