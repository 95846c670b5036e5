#include "shell/setup_app.h"

#include "archiving/site_rules_files.h"
#include "library/clipboard_watcher.h"
#include "library/library_files.h"
#include "platform/app_handle.h"
#include "shell/app_state.h"
#include "shell/http_client.h"

namespace tessary {

Result<std::shared_ptr<AppState>> setup_app(platform::AppHandle& app, Runtime& runtime) {
  auto app_data = app.paths().app_data_dir();
  if (!app_data) return fail(app_data.error());

  const std::filesystem::path rules_path = *app_data / "parser-rules.json";
  const std::filesystem::path library_dir = *app_data / "Library";

  LibraryData library = load_library(library_dir);
  Rules rules = merge_builtin_rules(load_user_rules(rules_path));

  auto client = HttpClient::create();
  if (!client) return fail("http client: " + client.error());

  auto state = std::make_shared<AppState>(rules_path, *client, std::move(library), std::move(rules));
  Settings settings = state->library_store.lock()->settings;
  (void)settings;

  if (auto watcher = start_clipboard_watcher(CaptureContext{app, state, runtime}); !watcher) {
    return fail(watcher.error());
  }
  return state;
}

}  // namespace tessary
