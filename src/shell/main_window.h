#pragma once
// The two window operations that the tray and the pages share: bringing the main window to the
// front, and quitting.
#include <string_view>

namespace tessary {

namespace platform {
class AppHandle;
}

inline constexpr std::string_view kMainWindow = "main";

// Restores the main window if minimised, shows it and gives it the keyboard focus, in that order;
// a failed step does not stop the next. Without a main window nothing happens.
void show_main_window(platform::AppHandle& app);

// Asks the event loop to end; the program exits with code 0.
void quit_application(platform::AppHandle& app);

}  // namespace tessary
