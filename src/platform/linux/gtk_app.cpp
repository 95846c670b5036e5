/*
 * Implements the Linux application handle on GTK and WebKitGTK. run starts a GtkApplication and
 * calls on_ready once, and create builds each labelled window around its own web view and content
 * manager. GLib signal handlers receive the raw Window pointer and route window and view events
 * back to the app's callbacks. A Window sits in windows_ from the end of create until its GTK
 * destroy signal erases it. The one web context is built lazily by the first create and serves the
 * schemes registered up to then.
 */
#include "platform/linux/gtk_app.h"

#include <cstdio>

#include "platform/linux/gtk_app_window.h"
#include "platform/linux/page_bridge.h"
#include "platform/linux/scheme_server.h"
#include "platform/linux/window_placement.h"

namespace tessary::platform {

namespace {

bool is_own_page(const char* uri) {
  if (!uri) return false;
  const std::string_view text(uri);
  if (!text.starts_with(kPageOrigin)) return false;
  const std::string_view rest = text.substr(kPageOrigin.size());
  return rest.empty() || rest.front() == '/';
}

// Navigations stay on the program's own pages; new windows are never opened.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // Returning FALSE leaves response decisions to WebKit's default handling; the other kinds are
  // settled here.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    // Only navigations to the program's origin go ahead; other navigations and all new-window
    // requests reach the ignore below.
    if (is_own_page(webkit_uri_request_get_uri(request))) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// The page's process ended: the page is gone; load it again unless the program ended it or it
// keeps ending.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  auto* w = static_cast<LinuxApp::Window*>(data);
  std::fprintf(stderr, "tessary: the page process of window `%s` ended (%s)\n", w->label.c_str(),
               reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
               : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit"
                                                                    : "ended by the program");
  // on_page_gone is told for every reason, even termination by the API, before any reload is
  // weighed.
  if (w->app->on_page_gone) w->app->on_page_gone(w->label);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const gint64 now = g_get_monotonic_time();
  constexpr gint64 kMinute = 60 * G_USEC_PER_SEC;
  // Reload times a minute old or more are dropped, and then the count left decides. With reloads
  // at 0, 10, 20, 30 and 40 s, an end at 50 s finds five and gives up. An end at 61 s drops the 0
  // s entry, finds four and reloads.
  std::erase_if(w->reloads, [now](gint64 t) { return now - t >= kMinute; });
  if (w->reloads.size() >= static_cast<std::size_t>(kMaxPageReloads)) {
    std::fprintf(stderr, "tessary: not reloading window `%s`: its page keeps ending\n",
                 w->label.c_str());
    return;
  }
  w->reloads.push_back(now);
  const char* current = webkit_web_view_get_uri(w->view);
  // The current page is reloaded while it is one of the program's own; otherwise, for example when
  // the URI is null, the start page is reloaded.
  const std::string uri = is_own_page(current) ? std::string(current) : w->start_uri;
  // Loaded from the main loop rather than from inside the engine's signal.
  WebKitWebView* view = WEBKIT_WEB_VIEW(g_object_ref(w->view));
  w->app->post([view, uri] {
    webkit_web_view_load_uri(view, uri.c_str());
    g_object_unref(view);
  });
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<LinuxApp::Window*>(data);
  // Returning TRUE from delete-event keeps the window; without on_close_requested every close
  // proceeds.
  if (w->app->on_close_requested && !w->app->on_close_requested(w->label)) return TRUE;
  return FALSE;
}

gboolean on_configure(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto* w = static_cast<LinuxApp::Window*>(data);
  // The first configure event only records the position, because last_x still holds INT32_MIN.
  // window-moved is sent for later events, and only when x or y changed.
  const auto [x, y] = physical_position(GTK_WINDOW(widget));
  if (x != w->last_x || y != w->last_y) {
    bool first = w->last_x == INT32_MIN;
    w->last_x = x;
    w->last_y = y;
    if (!first) w->app->events().emit_to(w->label, "window-moved", Json{{"x", x}, {"y", y}});
  }
  return FALSE;
}

// A page or the automation session asks to close the view: treat it as the window's close request.
void on_view_close(WebKitWebView*, gpointer data) {
  auto* w = static_cast<LinuxApp::Window*>(data);
  // gtk_window_close goes through delete-event, so on_close_requested can still refuse this close.
  gtk_window_close(w->window);
}

GtkWidget* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  auto* app = static_cast<LinuxApp*>(data);
  // The session drives the window labelled "main", and its child is the web view create added.
  // Without that window the session gets null.
  GtkWindow* win = app->gtk_window("main");
  if (!win) return nullptr;
  return gtk_bin_get_child(GTK_BIN(win));
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Tessary");
  webkit_application_info_set_version(info, 0, 1, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

}  // namespace

LinuxApp::LinuxApp(LinuxAppOptions options)
    : options_(std::move(options)), events_(std::make_unique<PageEvents>(*this)) {}

LinuxApp::~LinuxApp() = default;

void LinuxApp::register_scheme(const std::string& scheme,
                               std::function<SchemeResponse(const std::string&)> handler) {
  // The path-only handler is wrapped to ignore the second argument; registering a scheme again
  // replaces its handler.
  schemes_[scheme] = [handler = std::move(handler)](const std::string& path, const std::string&) {
    return handler(path);
  };
}

void LinuxApp::register_scheme(const std::string& scheme, SchemeHandler handler) {
  schemes_[scheme] = std::move(handler);
}

void LinuxApp::set_facilities(std::unique_ptr<Dialogs> dialogs, std::unique_ptr<Opener> opener,
                              std::unique_ptr<SystemPaths> paths,
                              std::unique_ptr<Clipboard> clipboard,
                              std::unique_ptr<CredentialStore> credentials) {
  dialogs_ = std::move(dialogs);
  opener_ = std::move(opener);
  paths_ = std::move(paths);
  clipboard_ = std::move(clipboard);
  credentials_ = std::move(credentials);
}

void LinuxApp::set_desktop_facilities(std::unique_ptr<Tray> tray,
                                      std::unique_ptr<GlobalShortcuts> shortcuts) {
  tray_ = std::move(tray);
  shortcuts_ = std::move(shortcuts);
}

WebKitWebContext* LinuxApp::web_context() {
  // Built once, with data and cache folders named by application_id under the user's XDG data and
  // cache folders. Only the schemes registered before this first call are served.
  if (context_) return context_;
  std::string data_dir =
      std::string(g_get_user_data_dir()) + "/" + options_.application_id + "/WebView";
  std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + options_.application_id;
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  for (auto& [scheme, handler] : schemes_) serve_scheme(context_, scheme, handler);
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }
  return context_;
}

LinuxApp::Window* LinuxApp::find(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

std::vector<std::string> LinuxApp::labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, w] : windows_) labels.push_back(label);
  return labels;
}

GtkWindow* LinuxApp::gtk_window(const std::string& label) const {
  Window* w = find(label);
  return w ? w->window : nullptr;
}

Result<void> LinuxApp::create(const WindowSpec& spec) {
  // Labels are unique: a repeated label fails before anything is built.
  if (find(spec.label)) return fail("a window with label `" + spec.label + "` already exists");
  auto w = std::make_unique<Window>();
  w->app = this;
  w->label = spec.label;

  // The content manager is made and wired to the bridge before the view, which is created with it,
  // loads its first page.
  w->content = webkit_user_content_manager_new();
  connect_page_bridge(
      w.get(), bootstrap_script ? std::optional(bootstrap_script(spec.label)) : std::nullopt);
  w->view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context(), "user-content-manager",
                   w->content, "is-controlled-by-automation", options_.automation, nullptr));
  g_signal_connect(w->view, "close", G_CALLBACK(on_view_close), w.get());
  g_signal_connect(w->view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(w->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   w.get());
#ifdef NDEBUG
  constexpr gboolean kDeveloperExtras = FALSE;
#else
  constexpr gboolean kDeveloperExtras = TRUE;
#endif
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(w->view),
                                              kDeveloperExtras);
  if (spec.software_rendering) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(w->view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  w->window = GTK_WINDOW(window);
  w->drag.watch(w->window, w->view);
  gtk_window_set_title(w->window, spec.title.c_str());
  gtk_window_set_default_size(w->window, spec.width, spec.height);
  if (spec.min_width || spec.min_height) {
    GdkGeometry hints{};
    // A minimum given on one axis alone leaves the other at 0: min_width 300 without min_height
    // gives hints of 300 by 0.
    hints.min_width = spec.min_width.value_or(0);
    hints.min_height = spec.min_height.value_or(0);
    gtk_window_set_geometry_hints(w->window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (!spec.resizable) fix_window_size(w->window, spec.width, spec.height);
  gtk_window_set_decorated(w->window, spec.decorations);
  gtk_window_set_keep_above(w->window, spec.always_on_top);
  gtk_window_set_skip_taskbar_hint(w->window, spec.skip_taskbar);
  gtk_window_set_skip_pager_hint(w->window, spec.skip_pager);
  if (spec.on_all_workspaces) gtk_window_stick(w->window);
  // Transparency takes three steps: an RGBA visual when the screen offers one, the window painting
  // its own background, and a fully clear view background.
  if (spec.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(window);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen))
      gtk_widget_set_visual(window, visual);
    gtk_widget_set_app_paintable(window, TRUE);
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(w->view, &clear);
  }
  if (spec.x && spec.y) gtk_window_move(w->window, *spec.x, *spec.y);
  // Outside X11 the requests above are still made and the window is still created; the limitation
  // is only reported.
  if (!on_x11(window) && ((spec.x && spec.y) || spec.always_on_top || spec.on_all_workspaces)) {
    std::fprintf(stderr,
                 "tessary: window `%s` cannot be placed or kept above other windows: that needs "
                 "an X11 display\n",
                 spec.label.c_str());
  }
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(w->view));
  gtk_application_add_window(application_, w->window);

  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), w.get());
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), w.get());
  // The destroy handler carries the label by value and looks the window up again. DestroyData is
  // freed by the closure's destroy notify.
  struct DestroyData {
    LinuxApp* app;
    std::string label;
  };
  g_signal_connect_data(
      window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer p) {
        auto* d = static_cast<DestroyData*>(p);
        auto it = d->app->windows_.find(d->label);
        if (it != d->app->windows_.end()) {
          // This releases the content manager made in create; erasing the entry then deletes the
          // Window itself.
          g_object_unref(it->second->content);
          d->app->windows_.erase(it);
        }
        // on_window_destroyed runs even when the label is no longer in windows_.
        if (d->app->on_window_destroyed) d->app->on_window_destroyed(d->label);
      }),
      new DestroyData{this, spec.label},
      [](gpointer p, GClosure*) { delete static_cast<DestroyData*>(p); }, GConnectFlags(0));

  w->start_uri = std::string(kPageOrigin) + "/" + spec.page;
  webkit_web_view_load_uri(w->view, w->start_uri.c_str());
  gtk_widget_show(GTK_WIDGET(w->view));
  // A position given on X11 is also passed to place_before_mapping, before the window is shown.
  if (spec.x && spec.y && on_x11(window)) place_before_mapping(w->window, *spec.x, *spec.y);
  if (spec.visible) gtk_widget_show(window);
  // The Window enters windows_ only now. The handlers above already hold its pointer, which the
  // unique_ptr move leaves unchanged.
  windows_[spec.label] = std::move(w);
  return {};
}

void LinuxApp::post(std::function<void()> task) {
  // GLib carries one pointer, so the task lives on the heap. The destroy notify deletes it once
  // the source is finished with it.
  auto* heap = new std::function<void()>(std::move(task));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

void LinuxApp::exit(int code) {
  exit_code_ = code;
  // Outside run only the code is stored; inside it the quit ends g_application_run.
  if (application_) g_application_quit(G_APPLICATION(application_));
}

int LinuxApp::run(int argc, char** argv, std::function<void()> on_ready,
                  std::function<void(std::vector<std::string>)> on_remote_urls) {
  on_ready_ = std::move(on_ready);
  on_remote_urls_ = std::move(on_remote_urls);
  GApplicationFlags flags = G_APPLICATION_HANDLES_OPEN;
  // Tests drive their own instance; without a session bus there is no one to hand URLs to.
  if (options_.automation || !g_getenv("DBUS_SESSION_BUS_ADDRESS")) {
    // With NON_UNIQUE no primary instance is looked for, so launches never pass their URLs to
    // another process.
    flags = GApplicationFlags(flags | G_APPLICATION_NON_UNIQUE);
  }
  // Placing and keeping the pet window above, the global shortcut's key grab and reading other
  // programs' copies while unfocused need X11: where an X display is there (XWayland on a Wayland
  // desktop too) GTK runs on it, and on another backend only when it cannot be opened; without
  // one, on Wayland. GDK_BACKEND still decides when set.
  if (const char* display = g_getenv("DISPLAY"); display && *display) {
    gdk_set_allowed_backends("x11,*");
  }
  application_ = gtk_application_new(options_.application_id.c_str(), flags);
  // start calls on_ready_ only on the first activate or open, and tells the caller whether this
  // call was that first one.
  auto start = +[](LinuxApp* self) {
    if (self->started_) return false;
    self->started_ = true;
    if (self->on_ready_) self->on_ready_();
    return true;
  };
  struct Handlers {
    LinuxApp* self;
    bool (*start)(LinuxApp*);
  };
  // Handlers is shared by both signal handlers and freed once g_application_run returns.
  auto* handlers = new Handlers{this, start};
  g_signal_connect(application_, "activate", G_CALLBACK(+[](GApplication*, gpointer p) {
                     auto* h = static_cast<Handlers*>(p);
                     // Later activations, such as another launch forwarded to this instance, reach
                     // on_remote_urls with an empty list.
                     if (!h->start(h->self) && h->self->on_remote_urls_)
                       h->self->on_remote_urls_({});
                   }),
                   handlers);
  g_signal_connect(application_, "open",
                   G_CALLBACK(+[](GApplication*, GFile** files, gint n, gchar*, gpointer p) {
                     auto* h = static_cast<Handlers*>(p);
                     std::vector<std::string> urls;
                     for (gint i = 0; i < n; ++i) {
                       char* uri = g_file_get_uri(files[i]);
                       if (uri) urls.emplace_back(uri);
                       g_free(uri);
                     }
                     // URLs that come with the first open only start the app; only those from
                     // later opens reach on_remote_urls.
                     bool first = h->start(h->self);
                     if (!first && h->self->on_remote_urls_) h->self->on_remote_urls_(urls);
                   }),
                   handlers);
  int status = g_application_run(G_APPLICATION(application_), argc, argv);
  // Windows and their views go before the process ends; nothing else is saved on the way out.
  g_object_unref(application_);
  application_ = nullptr;
  delete handlers;
  // A nonzero exit_code_ set through exit wins; otherwise g_application_run's status is returned.
  return exit_code_ ? exit_code_ : status;
}

}  // namespace tessary::platform
