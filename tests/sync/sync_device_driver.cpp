// One sync device for the two-device tests: the core with the fake platform on one app data
// folder, sync on against one WebDAV address, and commands on standard input, one answer line each
// on standard output ("ok …" or "error …"):
//   capture <text>            a text item; answers its id
//   attach <id> <name> <file> the file's bytes as media/<id>/<name>, an image of the item
//   edit <id> <title>         a new title
//   delete <id>               the item and its media go
//   pass                      one sync pass; answers the status JSON
//   pause <point>             the next passes stop at that pause point: "paused <point>" is
//                             answered and the process waits there until it is killed
//   ping                      answers "ok" once start-up is done
// Usage: sync_device_driver <app data folder> <WebDAV address> <user> <password>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/runtime.h"
#include "archiving/rules.h"
#include "library/item_commands.h"
#include "library/library_files.h"
#include "library/library_store.h"
#include "net/http_client.h"
#include "platform/fake/fake_app.h"
#include "shell/setup_app.h"
#include "support/command_harness.h"
#include "sync/commit_recovery.h"
#include "sync/journal.h"
#include "sync/run_sync.h"
#include "sync/sync_engine.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

std::string answer(const std::optional<Result<Json>>& reply) {
  if (!reply) return "error unknown command";
  if (!*reply) return "error " + reply->error();
  return "ok " + (**reply).dump();
}

Result<void> attach(AppState& state, const std::string& id, const std::string& name,
                    const fs::path& source) {
  return state.library_store->change([&](LibraryData& library) -> Result<LibraryChange> {
    Item* item = find_item(library, id);
    if (!item) return fail("no such item");
    const std::string path = "media/" + id + "/" + name;
    std::error_code ec;
    fs::create_directories((library.library_dir / path).parent_path(), ec);
    fs::copy_file(source, library.library_dir / path, fs::copy_options::overwrite_existing, ec);
    if (ec) return fail(ec.message());
    item->assets.push_back(Asset{.file = path});
    return items_change(ChangedItems::item(id), [id](LibraryData& l) {
      if (Item* i = find_item(l, id)) i->assets.pop_back();
    });
  });
}

int run(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: sync_device_driver <app data> <address> <user> <password>\n";
    return 2;
  }
  platform::FakeApp app;
  app.app_data = argv[1];
  app.secrets["webdav-password"] = argv[4];
  const fs::path library_dir = app.app_data / "Library";
  fs::create_directories(library_dir);
  set_items_saved_hook(update_journal_from_library);
  // What a run killed in its commit left, as start-up settles it.
  if (auto recovered = recover_interrupted_commit(library_dir); !recovered) {
    std::cerr << "recovery: " << recovered.error() << "\n";
  }
  LibraryData library = load_library(library_dir);
  library.settings.webdavSyncEnabled = true;
  library.settings.webdavAddress = argv[2];
  library.settings.webdavUsername = argv[3];
  auto client = HttpClient::create();
  if (!client) return 2;
  Runtime runtime{2};
  auto state =
      make_app_state(app, app.app_data / "rules.json", *client, std::move(library), Rules{});
  const CommandContext ctx{app, state, runtime};

  std::string pause_at;
  std::size_t told = 0;  // "library-changed" events already reported
  const SyncEngine engine = [&](WebDavTarget target, AppState& pass_state) {
    return run_sync_steps(std::move(target), pass_state, sync_steps(), [&](std::string_view point) {
      if (point != pause_at) return;
      std::cout << "paused " << point << std::endl;
      for (;;) ::pause();
    });
  };

  std::string line;
  while (std::getline(std::cin, line)) {
    const auto space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    std::string out;
    if (command == "capture") {
      out = answer(call_command(ctx, "capture_shortcut", Json{{"text", rest}}));
    } else if (command == "edit") {
      const auto split = rest.find(' ');
      out = answer(call_command(
          ctx, "update_item",
          Json{{"id", rest.substr(0, split)}, {"patch", Json{{"title", rest.substr(split + 1)}}}}));
    } else if (command == "delete") {
      out = answer(call_command(ctx, "delete_item", Json{{"id", rest}}));
    } else if (command == "attach") {
      const auto first = rest.find(' ');
      const auto second = rest.find(' ', first + 1);
      auto attached = attach(*state, rest.substr(0, first),
                             rest.substr(first + 1, second - first - 1), rest.substr(second + 1));
      out = attached ? "ok" : "error " + attached.error();
    } else if (command == "pass") {
      auto status = run_sync_with(app, *state, engine);
      out = status ? "ok " + sync_status_reply(*status).dump() : "error " + status.error();
    } else if (command == "pause") {
      pause_at = rest;
      out = "ok";
    } else if (command == "ping") {
      out = "ok";
    } else if (command == "told") {
      // The payloads of the "library-changed" events sent since the last "told", as one array.
      Json payloads = Json::array();
      const auto events = app.events_named("library-changed");
      for (std::size_t i = told; i < events.size(); ++i) payloads.push_back(events[i].payload);
      told = events.size();
      out = "ok " + payloads.dump();
    } else {
      out = "error unknown command";
    }
    std::cout << out << std::endl;
  }
  runtime.join();
  return 0;
}

}  // namespace
}  // namespace tessary

int main(int argc, char** argv) {
  return tessary::run(argc, argv);
}
