#include "shell/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/runtime.h"
#include "library/capture.h"
#include "library/library_files.h"
#include "library/library_store.h"
#include "library/settings_migration.h"
#include "platform/linux/appindicator_tray.h"
#include "platform/linux/gio_opener.h"
#include "platform/linux/gtk_app.h"
#include "platform/linux/gtk_clipboard.h"
#include "platform/linux/gtk_dialogs.h"
#include "platform/linux/gtk_popup_menu.h"
#include "platform/linux/instance_lock.h"
#include "platform/linux/keybinder_shortcuts.h"
#include "platform/linux/microhttpd_loopback_server.h"
#include "platform/linux/secret_store.h"
#include "platform/linux/xdg_paths.h"
#include "settings/settings_writer.h"
#include "shell/app_context.h"
#include "shell/close_rule.h"
#include "shell/dispatcher.h"
#include "shell/installed_fonts.h"
#include "shell/main_window.h"
#include "shell/setup_app.h"
#include "web/asset_scope.h"
#include "web/byte_range.h"
#include "web/call_layer.h"
#include "web/content_security_policy.h"
#include "web/content_type.h"
#include "web/page_assets.h"
#include "web/page_scripts.h"

namespace tessary {
namespace {

constexpr std::size_t kConfigurationStack = 8 * 1024 * 1024;

// What the command line holds: the automation switch for WebDriver and the tessary: URLs the
// program was started with; everything else goes on to GTK.
struct CommandLine {
  bool automation = false;
  std::vector<std::string> start_urls;
  std::vector<char*> gtk_args;
};

CommandLine read_command_line(int argc, char** argv) {
  CommandLine line;
  line.gtk_args.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--automation") {
      line.automation = true;
      continue;
    }
    if (arg.rfind("tessary:", 0) == 0) line.start_urls.push_back(arg);
    line.gtk_args.push_back(argv[i]);
  }
  line.gtk_args.push_back(nullptr);
  return line;
}

// Builds the application context on a thread with an 8 MiB stack and waits for it.
AppContext build_context_on_own_thread() {
  struct Job {
    std::optional<AppContext> context;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kConfigurationStack);
  pthread_t thread;
  int err = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        auto* j = static_cast<Job*>(p);
        try {
          j->context.emplace(build_app_context(AssetTable::embedded()));
        } catch (...) {
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (err != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(err));
    std::exit(1);
  }
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fprintf(stderr, "the generated configuration failed during creation\n");
    std::exit(101);
  }
  return std::move(*job.context);
}

platform::SchemeResponse serve_page(const AppContext& context, const std::string& path,
                                    std::string_view reply_origin) {
  PageResponse page = resolve_page_asset(context.assets, path);
  platform::SchemeResponse response{page.status, page.content_type,
                                    std::string(page.body.begin(), page.body.end())};
  if (carries_page_policy(page.content_type)) {
    response.headers.emplace_back("Content-Security-Policy",
                                  page_content_security_policy(reply_origin));
  }
  return response;
}

// "http://127.0.0.1:<port>" of the server's base address "http://127.0.0.1:<port>/<secret>".
std::string origin_of(std::string_view base_url) {
  constexpr std::string_view kScheme = "http://";
  return std::string(base_url.substr(0, base_url.find('/', kScheme.size())));
}

platform::SchemeResponse serve_app_data_file(platform::AppHandle& app, const std::string& path,
                                             const std::string& range) {
  auto app_data = app.paths().app_data_dir();
  if (!app_data) return {500, "text/plain", app_data.error()};
  auto file = resolve_asset_request(*app_data, path);
  if (!file) return {403, "text/plain", file.error()};
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(*file, ec);
  if (ec) return {404, "text/plain", "not found"};
  ByteRangeAnswer part = answer_byte_range(range, size);
  platform::SchemeResponse response{
      part.status, std::string(content_type_for(file->string())), {}, {}, std::move(part.headers)};
  if (part.status == 416) return response;
  response.file = file->string();
  response.file_offset = part.offset;
  if (part.status == 206) response.file_length = part.length;
  return response;
}

// The web view plays video only over http:, so the asset answers go out through the loopback server
// too. Without it the program runs on: video stays unplayable and large replies come more slowly.
std::unique_ptr<platform::LoopbackServer> start_loopback_server(platform::AppHandle& app) {
  auto server = platform::start_microhttpd_loopback_server(
      [&app](const std::string& path, const std::string& range) {
        return serve_app_data_file(app, path, range);
      },
      std::string(platform::kPageOrigin));
  if (!server) {
    std::fprintf(stderr, "video will not play: %s\n", server.error().c_str());
    return nullptr;
  }
  return std::move(*server);
}

// The settings handed to a page with its bootstrap, as `get_settings` answers them: the library's
// once it is loaded; before that (the main window is made first) settings.json read as the load
// reads it. Null when the file cannot be read: the page then asks for them.
Json bootstrap_settings(platform::AppHandle& app, const AppState* state) {
  if (state) return settings_json(state->library_store->lock()->settings);
  auto app_data = app.paths().app_data_dir();
  if (!app_data) return Json();
  bool unreadable = false;
  Settings settings = load_settings_file(*app_data / "Library", &unreadable);
  if (unreadable) return Json();
  migrate_settings(settings);
  return settings_json(settings);
}

// One instance per library. With a session bus a second start never gets here (it hands its URLs
// to the running instance); without one, it ends here.
void take_instance_lock(platform::AppHandle& app) {
  auto app_data = app.paths().app_data_dir();
  if (!app_data) return;  // prepare_app_data reports it
  auto locked = platform::lock_instance(*app_data);
  if (locked) return;
  if (locked.error().kind == platform::InstanceLockFailure::Held) {
    std::fprintf(stderr, "Tessary is already running with the data folder %s\n", app_data->c_str());
    std::exit(1);
  }
  std::fprintf(stderr, "cannot lock the data folder: %s\n", locked.error().text.c_str());
}

// The library files that could not be read at start-up, told to the main page as "notice" once it
// listens to notices (the page may listen already: the library is read while the page comes in).
void announce_unreadable_files(platform::AppHandle& app, EventListeners& listeners,
                               AppState& state) {
  auto notices = std::make_shared<std::vector<std::string>>(
      unreadable_file_notices(*state.library_store->lock()));
  if (notices->empty()) return;
  auto tell = [&app, notices](std::string_view label, std::string_view event) {
    if (label != "main" || event != "notice" || notices->empty()) return;
    for (const std::string& notice : *notices) app.events().emit_to("main", "notice", Json(notice));
    notices->clear();
  };
  listeners.on_listen(tell);
  if (listeners.listening("main", "notice")) tell("main", "notice");
}

[[noreturn]] void setup_failed(const std::string& error) {
  std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n",
               error.c_str());
  std::exit(1);
}

}  // namespace

[[noreturn]] void run(int argc, char** argv) {
  CommandLine line = read_command_line(argc, argv);
  // Listed beside the start-up, off the window's thread; the first page's bootstrap waits for it.
  std::shared_future<std::vector<std::string>> font_families =
      std::async(std::launch::async, installed_font_families).share();
  AppContext context = build_context_on_own_thread();
  const std::string invoke_key = make_invoke_key();

  platform::LinuxApp app(
      {.application_id = context.configuration.identifier, .automation = line.automation});
  app.set_facilities(std::make_unique<platform::GtkDialogs>(
                         [&app](const std::string& label) { return app.gtk_window(label); }),
                     std::make_unique<platform::GioOpener>(),
                     std::make_unique<platform::XdgPaths>(context.configuration.identifier),
                     std::make_unique<platform::GtkTextClipboard>(),
                     platform::make_secret_service_store());
  app.set_desktop_facilities(
      std::make_unique<platform::AppIndicatorTray>(context.configuration.identifier),
      std::make_unique<platform::KeybinderShortcuts>());
  app.set_popup_menus(std::make_unique<platform::GtkPopupMenus>(
      [&app](const std::string& label) { return app.gtk_window(label); }));

  Runtime runtime;
  std::shared_ptr<AppState> state;
  // The commands that came before the library was loaded; answered in order once it is.
  std::vector<Invocation> waiting;
  CallLayer calls(app, context.permissions, invoke_key, line.start_urls, [&](Invocation inv) {
    if (!state) {
      waiting.push_back(std::move(inv));
      return true;
    }
    return handle_invoke(CommandContext{app, state, runtime, inv.window_label}, std::move(inv));
  });
  // The one handler of the global shortcut: a press saves the clipboard into the shortcut's target.
  app.shortcuts().set_handler([&](const std::string& shortcut) {
    if (!state) return;
    on_global_shortcut(CommandContext{app, state, runtime}, shortcut, ShortcutState::Pressed);
  });

  const std::unique_ptr<platform::LoopbackServer> loopback = start_loopback_server(app);
  const std::string loopback_base = loopback ? loopback->base_url() : "";
  const std::string reply_origin = loopback ? origin_of(loopback_base) : "";
  platform::PageReplies page_replies(loopback.get());
  app.register_scheme("tessary-app", [&context, &reply_origin](const std::string& path) {
    return serve_page(context, path, reply_origin);
  });
  app.register_scheme("tessary-asset", [&app](const std::string& path, const std::string& range) {
    return serve_app_data_file(app, path, range);
  });
  app.bootstrap_script = [&](const std::string& label) {
    return page_bootstrap_script(invoke_key, label, loopback_base,
                                 bootstrap_settings(app, state.get()), font_families.get()) +
           call_as_text_script();
  };
  app.delivery_script = [](const std::string& event, const Json& payload) {
    return event_delivery_script(event, payload);
  };
  app.is_listening = [&calls](const std::string& label, const std::string& event) {
    return calls.listeners().listening(label, event);
  };
  app.on_page_message = [&calls, &page_replies](platform::PageMessage m) {
    calls.handle_message_text(m.message_text, std::move(m.window_label), std::move(m.page_uri),
                              page_replies.channel(std::move(m.answer)));
  };
  app.on_page_gone = [&calls](const std::string& label) { calls.listeners().forget(label); };
  app.on_close_requested = [&](const std::string& label) {
    return on_main_window_event(app, state.get(), label);
  };
  app.on_window_destroyed = [&calls](const std::string& label) { calls.listeners().forget(label); };

  auto on_ready = [&] {
    take_instance_lock(app);
    for (const WindowSettings& window : context.configuration.windows) {
      if (!window.create_at_start) continue;
      if (auto created = app.create(window_spec(window)); !created) {
        std::fprintf(stderr, "error while building Tessary: %s\n", created.error().c_str());
        std::exit(1);
      }
      if (context.default_window_icon) {
        (void)app.windows().set_icon(window.label, *context.default_window_icon);
      }
    }
    auto folders = prepare_app_data(app);
    if (!folders) setup_failed(folders.error());
    // The library is read while the web view starts and the page comes in; the commands the page
    // sends meanwhile wait for it.
    runtime.spawn([&, folders = *folders] {
      auto loaded = std::make_shared<std::optional<LoadedAppData>>();
      try {
        loaded->emplace(load_app_data(folders));
      } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot load the library: %s\n", e.what());
      }
      app.main_loop().post([&, loaded] {
        if (!*loaded) std::exit(1);
        auto ready = start_app(app, runtime, std::move(**loaded));
        if (!ready) setup_failed(ready.error());
        state = *ready;
        announce_unreadable_files(app, calls.listeners(), *state);
        for (Invocation& inv : std::exchange(waiting, {})) {
          ReplyChannel reply = inv.reply;
          const std::string name = inv.command;
          if (!handle_invoke(CommandContext{app, state, runtime, inv.window_label}, std::move(inv)))
            reply.send(fail(command_not_found(name)));
        }
      });
    });
  };
  // A second start hands its tessary: URLs to this instance and ends.
  auto on_remote_urls = [&](std::vector<std::string> urls) {
    show_main_window(app);
    if (!urls.empty()) app.events().emit_to("main", "deep-link://new-url", Json(urls));
  };
  const int code = app.run(static_cast<int>(line.gtk_args.size()) - 1, line.gtk_args.data(),
                           on_ready, on_remote_urls);
  // The background workers (clipboard watcher, async tasks) are abandoned where they are: the
  // process ends without tearing down the objects they still use. Only the tray's icon folder is
  // removed.
  app.set_desktop_facilities(nullptr, nullptr);
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace tessary
