#include "platform/linux/gtk_app.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/linux/rgba_pixbuf.h"

namespace tessary::platform {

struct LinuxApp::Window {
  LinuxApp* app = nullptr;
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  std::string start_uri;        // the page the window was created with
  std::vector<gint64> reloads;  // monotonic times of the reloads after a page process ended
  int last_x = INT32_MIN, last_y = INT32_MIN;
  // The window's last button press, and whether its button is still down as far as the events
  // seen tell.
  struct Press {
    guint button = 0;
    guint32 time = 0;
    int x_root = 0, y_root = 0;
    bool down = false;
  } press;
  // Idle; Armed: start_dragging came during the press, the system's move starts once the pointer
  // leaves the press point; Moving: the system moves the window and has taken the press's release.
  enum class Move { Idle, Armed, Moving } move = Move::Idle;
};

namespace {

constexpr const char* kBridgeName = "tessary";

// Answers one page promise at most once; a call dropped unanswered keeps its reply object so that
// the page's promise never settles.
struct PendingReply {
  LinuxApp* app;
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  bool answered = false;

  // A reply that was never answered keeps its references on purpose: releasing it would settle
  // the page's promise, and a dropped call must stay unanswered.

  void answer(PageReply answer) {
    answered = true;
    auto* r = reply;
    auto* c = context;
    app->post([r, c, answer = std::move(answer)] {
      if (answer.form == PageReply::Form::Address) {
        // The page fetches the text from the address it gets as {stream: address}.
        JSCValue* value = jsc_value_new_object(c, nullptr, nullptr);
        JSCValue* address = jsc_value_new_string(c, answer.text.c_str());
        jsc_value_object_set_property(value, "stream", address);
        g_object_unref(address);
        webkit_script_message_reply_return_value(r, value);
        g_object_unref(value);
      } else if (answer.form == PageReply::Form::Text) {
        // The reply travels as JSON text, which the page parses: a JavaScript object handed
        // across the engine's process boundary does not keep its key order.
        JSCValue* value = jsc_value_new_string(c, answer.text.c_str());
        webkit_script_message_reply_return_value(r, value);
        g_object_unref(value);
      } else {
        webkit_script_message_reply_return_error_message(r, answer.text.c_str());
      }
      webkit_script_message_reply_unref(r);
      g_object_unref(c);
    });
  }
};

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* w = static_cast<LinuxApp::Window*>(data);
  // The program's pages post JSON text (call_as_text_script); any other value is turned into text
  // here.
  char* json_text =
      jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
  std::string text = json_text ? json_text : "";
  g_free(json_text);
  const char* uri = webkit_web_view_get_uri(w->view);

  webkit_script_message_reply_ref(reply);
  auto pending = std::make_shared<PendingReply>(
      PendingReply{w->app, reply, JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))});
  if (w->app->on_page_message) {
    w->app->on_page_message(PageMessage{w->label, uri ? uri : "", std::move(text),
                                        [pending](PageReply r) { pending->answer(std::move(r)); }});
  }
  return TRUE;
}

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
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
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
  if (w->app->on_page_gone) w->app->on_page_gone(w->label);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const gint64 now = g_get_monotonic_time();
  constexpr gint64 kMinute = 60 * G_USEC_PER_SEC;
  std::erase_if(w->reloads, [now](gint64 t) { return now - t >= kMinute; });
  if (w->reloads.size() >= static_cast<std::size_t>(kMaxPageReloads)) {
    std::fprintf(stderr, "tessary: not reloading window `%s`: its page keeps ending\n",
                 w->label.c_str());
    return;
  }
  w->reloads.push_back(now);
  const char* current = webkit_web_view_get_uri(w->view);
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
  if (w->app->on_close_requested && !w->app->on_close_requested(w->label)) return TRUE;
  return FALSE;
}

// GTK places windows in logical pixels; the pages see positions in physical ones.
Position physical_position(GtkWindow* window) {
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  Position p;
  gtk_window_get_position(window, &p.x, &p.y);
  return {p.x * scale, p.y * scale};
}

gboolean on_configure(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto* w = static_cast<LinuxApp::Window*>(data);
  const auto [x, y] = physical_position(GTK_WINDOW(widget));
  if (x != w->last_x || y != w->last_y) {
    bool first = w->last_x == INT32_MIN;
    w->last_x = x;
    w->last_y = y;
    if (!first) w->app->emit_to(w->label, "window-moved", Json{{"x", x}, {"y", y}});
  }
  return FALSE;
}

// The modifier bit of a held pointer button; 0 for buttons that have none.
guint button_mask(guint button) {
  return button >= 1 && button <= 5 ? GDK_BUTTON1_MASK << (button - 1) : 0;
}

// The system's move took the release of the press that began it, so the view still holds that
// button down (and would take the next press for a second button of the same press). It gets the
// release now, where the pointer is: its page ends the press, as a drag, since the window moved.
void hand_back_release(LinuxApp::Window* w, GdkWindow* where, GdkDevice* device, guint32 time,
                       double x, double y, double x_root, double y_root) {
  w->move = LinuxApp::Window::Move::Idle;
  if (!where) return;
  GdkEvent* release = gdk_event_new(GDK_BUTTON_RELEASE);
  release->button.window = GDK_WINDOW(g_object_ref(where));
  release->button.send_event = TRUE;
  release->button.time = time;
  release->button.x = x;
  release->button.y = y;
  release->button.x_root = x_root;
  release->button.y_root = y_root;
  release->button.state = button_mask(w->press.button);
  release->button.button = w->press.button;
  if (device) gdk_event_set_device(release, device);
  gtk_widget_event(GTK_WIDGET(w->view), release);
  gdk_event_free(release);
}

// The view's presses, releases, motion and entries pass through here first (the view itself takes
// them after): start_dragging needs the press that began it, and starts the system's move only once
// the pointer leaves the press point, so that a click stays a click and its release reaches the
// page.
gboolean on_view_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* w = static_cast<LinuxApp::Window*>(data);
  if (w->move == LinuxApp::Window::Move::Moving) {
    hand_back_release(w, event->window, gdk_event_get_device(reinterpret_cast<GdkEvent*>(event)),
                      event->time, event->x, event->y, event->x_root, event->y_root);
  }
  w->move = LinuxApp::Window::Move::Idle;
  if (event->type == GDK_BUTTON_PRESS) {
    w->press = {event->button, event->time, static_cast<int>(event->x_root),
                static_cast<int>(event->y_root), true};
  }
  return FALSE;
}

gboolean on_view_button_release(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* w = static_cast<LinuxApp::Window*>(data);
  if (event->button == w->press.button) {
    w->press.down = false;
    if (w->move == LinuxApp::Window::Move::Armed) w->move = LinuxApp::Window::Move::Idle;
  }
  return FALSE;
}

gboolean on_view_motion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
  auto* w = static_cast<LinuxApp::Window*>(data);
  if (w->move == LinuxApp::Window::Move::Idle) return FALSE;
  const bool held = (event->state & button_mask(w->press.button)) != 0;
  if (w->move == LinuxApp::Window::Move::Moving) {
    if (!held) {
      hand_back_release(w, event->window, gdk_event_get_device(reinterpret_cast<GdkEvent*>(event)),
                        event->time, event->x, event->y, event->x_root, event->y_root);
    }
    return FALSE;
  }
  if (!held) {
    w->move = LinuxApp::Window::Move::Idle;
    w->press.down = false;
    return FALSE;
  }
  // The page sees none of the pointer's way while the system's move is pending.
  if (!gtk_drag_check_threshold(widget, w->press.x_root, w->press.y_root,
                                static_cast<int>(event->x_root), static_cast<int>(event->y_root))) {
    return TRUE;
  }
  w->move = LinuxApp::Window::Move::Moving;
  gtk_window_begin_move_drag(w->window, static_cast<gint>(w->press.button), w->press.x_root,
                             w->press.y_root, w->press.time);
  return TRUE;
}

// The pointer comes back to the view when the system's move lets it go.
gboolean on_view_enter(GtkWidget*, GdkEventCrossing* event, gpointer data) {
  auto* w = static_cast<LinuxApp::Window*>(data);
  if (w->move == LinuxApp::Window::Move::Moving &&
      (event->state & button_mask(w->press.button)) == 0) {
    hand_back_release(w, event->window, gdk_event_get_device(reinterpret_cast<GdkEvent*>(event)),
                      event->time, event->x, event->y, event->x_root, event->y_root);
  }
  return FALSE;
}

// A page or the automation session asks to close the view: treat it as the window's close request.
void on_view_close(WebKitWebView*, gpointer data) {
  auto* w = static_cast<LinuxApp::Window*>(data);
  gtk_window_close(w->window);
}

// A file stream that ends after a given number of bytes: the answer to a byte range.
struct TessaryFileRangeStream {
  GFilterInputStream parent;
  guint64 left;
};
struct TessaryFileRangeStreamClass {
  GFilterInputStreamClass parent_class;
};
G_DEFINE_TYPE(TessaryFileRangeStream, tessary_file_range_stream, G_TYPE_FILTER_INPUT_STREAM)

gssize file_range_stream_read(GInputStream* stream, void* buffer, gsize count,
                              GCancellable* cancellable, GError** error) {
  auto* self = reinterpret_cast<TessaryFileRangeStream*>(stream);
  if (self->left == 0) return 0;
  GInputStream* base = g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(stream));
  const gssize n =
      g_input_stream_read(base, buffer, std::min<guint64>(count, self->left), cancellable, error);
  if (n > 0) self->left -= static_cast<guint64>(n);
  return n;
}

gssize file_range_stream_skip(GInputStream* stream, gsize count, GCancellable* cancellable,
                              GError** error) {
  auto* self = reinterpret_cast<TessaryFileRangeStream*>(stream);
  if (self->left == 0) return 0;
  GInputStream* base = g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(stream));
  const gssize n =
      g_input_stream_skip(base, std::min<guint64>(count, self->left), cancellable, error);
  if (n > 0) self->left -= static_cast<guint64>(n);
  return n;
}

void tessary_file_range_stream_init(TessaryFileRangeStream* self) {
  self->left = 0;
}

void tessary_file_range_stream_class_init(TessaryFileRangeStreamClass* klass) {
  GInputStreamClass* stream_class = G_INPUT_STREAM_CLASS(klass);
  stream_class->read_fn = file_range_stream_read;
  stream_class->skip = file_range_stream_skip;
}

// `length` bytes of `in` from `offset` on (fewer when the file ends first); takes `in`. Null when
// the file cannot seek there.
GInputStream* file_range_stream(GFileInputStream* in, guint64 offset, guint64 length) {
  if (offset > 0 && !g_seekable_seek(G_SEEKABLE(in), static_cast<goffset>(offset), G_SEEK_SET,
                                     nullptr, nullptr)) {
    g_object_unref(in);
    return nullptr;
  }
  auto* stream = static_cast<TessaryFileRangeStream*>(g_object_new(
      tessary_file_range_stream_get_type(), "base-stream", in, "close-base-stream", TRUE, nullptr));
  g_object_unref(in);
  stream->left = length;
  return G_INPUT_STREAM(stream);
}

bool on_x11(GtkWidget* widget) {
  return GDK_IS_X11_DISPLAY(gtk_widget_get_display(widget));
}

// GTK creates a toplevel's X window at 0,0 and asks the window manager for its place when it maps
// it. Some window managers take that place from where the X window stands when it asks to be mapped
// and ignore the request's (weston's under XWayland: its shell then picks a place of its own). So
// the X window is put there before it is first mapped, out of the window manager's hands for that
// moment (an override-redirect window moves without asking; a window manager never sees the flag
// of a window not mapped).
void place_before_mapping(GtkWindow* window, int x, int y) {
  GtkWidget* widget = GTK_WIDGET(window);
  gtk_widget_realize(widget);
  GdkWindow* surface = gtk_widget_get_window(widget);
  gdk_window_set_override_redirect(surface, TRUE);
  gdk_window_move(surface, x, y);
  gdk_window_set_override_redirect(surface, FALSE);
}

// Marks a window the user cannot resize.
constexpr char kFixedSize[] = "tessary-fixed-size";

// A window the user cannot resize has the same minimum and maximum size, so that the program can
// still make it larger or smaller: GTK never shrinks a window made not resizable below its
// content's natural size, which a web view keeps at the largest it has been.
void fix_window_size(GtkWindow* window, int width, int height) {
  GdkGeometry hints{};
  hints.min_width = hints.max_width = width;
  hints.min_height = hints.max_height = height;
  gtk_window_set_geometry_hints(window, nullptr, &hints,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  g_object_set_data(G_OBJECT(window), kFixedSize, GINT_TO_POINTER(1));
  gtk_window_resize(window, width, height);
}

// The request's Range header, "" without one.
std::string range_header(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* range = headers ? soup_message_headers_get_one(headers, "Range") : nullptr;
  return range ? range : "";
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& handler = *static_cast<SchemeHandler*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  SchemeResponse r = handler(path ? path : "/", range_header(request));
  GInputStream* stream = nullptr;
  gint64 length = static_cast<gint64>(r.body.size());
  if (!r.file.empty()) {
    GFile* file = g_file_new_for_path(r.file.c_str());
    GFileInputStream* in = g_file_read(file, nullptr, nullptr);
    GFileInfo* info =
        in ? g_file_input_stream_query_info(in, G_FILE_ATTRIBUTE_STANDARD_SIZE, nullptr, nullptr)
           : nullptr;
    g_object_unref(file);
    if (in && info && !r.file_length) {
      stream = G_INPUT_STREAM(in);
      length = g_file_info_get_size(info);
    } else if (in && info) {
      // The part that is there now, should the file have shrunk since the handler looked.
      const auto size =
          static_cast<std::uint64_t>(std::max<goffset>(g_file_info_get_size(info), 0));
      const std::uint64_t offset = std::min(r.file_offset, size);
      const std::uint64_t part = std::min(*r.file_length, size - offset);
      stream = file_range_stream(in, offset, part);
      length = static_cast<gint64>(part);
    } else if (in) {
      g_object_unref(in);
    }
    if (!stream) {
      r = {404, "text/plain", "not found", {}};
      length = static_cast<gint64>(r.body.size());
    }
    if (info) g_object_unref(info);
  }
  if (!stream) {
    GBytes* bytes = g_bytes_new(r.body.data(), r.body.size());
    stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
  }
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, r.status, nullptr);
  if (!r.content_type.empty()) {
    webkit_uri_scheme_response_set_content_type(response, r.content_type.c_str());
  }
  // The headers given here replace the response's own: the type goes in again, or the media
  // player sees none and refuses the file.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (!r.content_type.empty()) {
    soup_message_headers_append(headers, "Content-Type", r.content_type.c_str());
  }
  soup_message_headers_append(headers, "Access-Control-Allow-Origin",
                              std::string(kPageOrigin).c_str());
  for (const auto& [name, value] : r.headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

GtkWidget* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  auto* app = static_cast<LinuxApp*>(data);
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

LinuxApp::LinuxApp(LinuxAppOptions options) : options_(std::move(options)) {}

LinuxApp::~LinuxApp() = default;

void LinuxApp::register_scheme(const std::string& scheme,
                               std::function<SchemeResponse(const std::string&)> handler) {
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
  if (context_) return context_;
  std::string data_dir =
      std::string(g_get_user_data_dir()) + "/" + options_.application_id + "/WebView";
  std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + options_.application_id;
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  for (auto& [scheme, handler] : schemes_) {
    webkit_web_context_register_uri_scheme(
        context_, scheme.c_str(), on_scheme_request, new SchemeHandler(handler),
        [](gpointer p) { delete static_cast<SchemeHandler*>(p); });
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  }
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

GtkWindow* LinuxApp::gtk_window(const std::string& label) const {
  Window* w = find(label);
  return w ? w->window : nullptr;
}

Result<void> LinuxApp::create(const WindowSpec& spec) {
  if (find(spec.label)) return fail("a window with label `" + spec.label + "` already exists");
  auto w = std::make_unique<Window>();
  w->app = this;
  w->label = spec.label;

  w->content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(w->content, kBridgeName,
                                                                         nullptr);
  std::string signal = std::string("script-message-with-reply-received::") + kBridgeName;
  g_signal_connect(w->content, signal.c_str(), G_CALLBACK(on_script_message), w.get());
  if (bootstrap_script) {
    // Only the program's own pages get the bootstrap (and with it the invoke key); the check in
    // the script itself guards against a pattern the engine might read differently.
    std::string script =
        "if (location.protocol === 'tessary-app:' && location.host === 'localhost') {" +
        bootstrap_script(spec.label) + "}";
    const char* allow[] = {"tessary-app://localhost/*", nullptr};
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(w->content, user_script);
    webkit_user_script_unref(user_script);
  }

  w->view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context(), "user-content-manager",
                   w->content, "is-controlled-by-automation", options_.automation, nullptr));
  g_signal_connect(w->view, "close", G_CALLBACK(on_view_close), w.get());
  g_signal_connect(w->view, "button-press-event", G_CALLBACK(on_view_button_press), w.get());
  g_signal_connect(w->view, "button-release-event", G_CALLBACK(on_view_button_release), w.get());
  g_signal_connect(w->view, "motion-notify-event", G_CALLBACK(on_view_motion), w.get());
  g_signal_connect(w->view, "enter-notify-event", G_CALLBACK(on_view_enter), w.get());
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
  gtk_window_set_title(w->window, spec.title.c_str());
  gtk_window_set_default_size(w->window, spec.width, spec.height);
  if (spec.min_width || spec.min_height) {
    GdkGeometry hints{};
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
  if (spec.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(window);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen))
      gtk_widget_set_visual(window, visual);
    gtk_widget_set_app_paintable(window, TRUE);
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(w->view, &clear);
  }
  if (spec.x && spec.y) gtk_window_move(w->window, *spec.x, *spec.y);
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
  struct DestroyData {
    LinuxApp* app;
    std::string label;
  };
  g_signal_connect_data(
      window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer p) {
        auto* d = static_cast<DestroyData*>(p);
        auto it = d->app->windows_.find(d->label);
        if (it != d->app->windows_.end()) {
          g_object_unref(it->second->content);
          d->app->windows_.erase(it);
        }
        if (d->app->on_window_destroyed) d->app->on_window_destroyed(d->label);
      }),
      new DestroyData{this, spec.label},
      [](gpointer p, GClosure*) { delete static_cast<DestroyData*>(p); }, GConnectFlags(0));

  w->start_uri = std::string(kPageOrigin) + "/" + spec.page;
  webkit_web_view_load_uri(w->view, w->start_uri.c_str());
  gtk_widget_show(GTK_WIDGET(w->view));
  if (spec.x && spec.y && on_x11(window)) place_before_mapping(w->window, *spec.x, *spec.y);
  if (spec.visible) gtk_widget_show(window);
  windows_[spec.label] = std::move(w);
  return {};
}

bool LinuxApp::exists(const std::string& label) const {
  return find(label) != nullptr;
}

template <class F>
Result<void> LinuxApp::with_window(const std::string& label, F&& op) {
  Window* w = find(label);
  if (!w) return fail("window not found: " + label);
  op(w->window);
  return {};
}

Result<void> LinuxApp::show(const std::string& label) {
  return with_window(label, [](GtkWindow* window) { gtk_widget_show(GTK_WIDGET(window)); });
}

Result<void> LinuxApp::hide(const std::string& label) {
  return with_window(label, [](GtkWindow* window) { gtk_widget_hide(GTK_WIDGET(window)); });
}

Result<void> LinuxApp::unminimize(const std::string& label) {
  return with_window(label, [](GtkWindow* window) { gtk_window_deiconify(window); });
}

Result<void> LinuxApp::focus(const std::string& label) {
  return with_window(label, [](GtkWindow* window) { gtk_window_present(window); });
}

Result<void> LinuxApp::close(const std::string& label) {
  return with_window(label, [](GtkWindow* window) { gtk_window_close(window); });
}

Result<void> LinuxApp::set_size(const std::string& label, int width, int height) {
  return with_window(label, [&](GtkWindow* window) {
    if (g_object_get_data(G_OBJECT(window), kFixedSize)) {
      fix_window_size(window, width, height);
      return;
    }
    gtk_window_resize(window, width, height);
  });
}

Result<void> LinuxApp::set_position(const std::string& label, Position p) {
  if (Window* w = find(label); w && !on_x11(GTK_WIDGET(w->window))) {
    return fail("moving a window needs an X11 display");
  }
  return with_window(label, [&](GtkWindow* window) {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
    gtk_window_move(window, p.x / scale, p.y / scale);
  });
}

Result<void> LinuxApp::set_always_on_top(const std::string& label, bool on) {
  return with_window(label, [&](GtkWindow* window) { gtk_window_set_keep_above(window, on); });
}

Result<void> LinuxApp::set_on_all_workspaces(const std::string& label, bool on) {
  return with_window(label, [&](GtkWindow* window) {
    if (on) {
      gtk_window_stick(window);
    } else {
      gtk_window_unstick(window);
    }
  });
}

Result<void> LinuxApp::toggle_maximize(const std::string& label) {
  return with_window(label, [](GtkWindow* window) {
    if (gtk_window_is_maximized(window)) {
      gtk_window_unmaximize(window);
    } else {
      gtk_window_maximize(window);
    }
  });
}

Result<Position> LinuxApp::outer_position(const std::string& label) const {
  Window* w = find(label);
  if (!w) return fail("window not found: " + label);
  return physical_position(w->window);
}

Result<Monitor> LinuxApp::primary_monitor() const {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return fail("no display");
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  std::vector<Monitor> monitors;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (!monitor) continue;
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    monitors.push_back({area.x * scale, area.y * scale, area.width * scale, area.height * scale,
                        static_cast<double>(scale), monitor == primary});
  }
  auto found = primary_monitor_of(monitors);
  if (!found) return fail("no monitor");
  return *found;
}

Result<void> LinuxApp::set_theme(const std::string& label, Theme theme) {
  if (!find(label)) return fail("window not found: " + label);
  // GTK keeps one colour-scheme preference per process; the web views follow it.
  GtkSettings* settings = gtk_settings_get_default();
  if (!initial_prefer_dark_) {
    gboolean dark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
    initial_prefer_dark_ = dark;
  }
  gboolean dark = theme == Theme::Dark    ? TRUE
                  : theme == Theme::Light ? FALSE
                                          : *initial_prefer_dark_;
  g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
  return {};
}

// The move starts only while the button of the window's last press is down (a click that has
// ended already, or a press the main loop saw end while the page was busy, moves nothing), and
// from that press's place and time.
Result<void> LinuxApp::start_dragging(const std::string& label) {
  Window* w = find(label);
  if (!w) return fail("window not found: " + label);
  if (w->move == Window::Move::Moving) return {};
  w->move = Window::Move::Idle;
  if (!w->press.down) return {};
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(w->window));
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(w->window)));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!surface || !pointer) return fail("no pointer to drag with");
  // The pointer's state now, not as the events seen so far tell.
  GdkModifierType state{};
  gdk_window_get_device_position(surface, pointer, nullptr, nullptr, &state);
  if ((state & button_mask(w->press.button)) == 0) {
    w->press.down = false;
    return {};
  }
  w->move = Window::Move::Armed;
  return {};
}

Result<void> LinuxApp::set_icon(const std::string& label, const RgbaImage& icon) {
  Window* w = find(label);
  if (!w) return fail("window not found: " + label);
  auto pixbuf = pixbuf_from_rgba(icon);
  if (!pixbuf) return fail(pixbuf.error());
  gtk_window_set_icon(w->window, *pixbuf);
  g_object_unref(*pixbuf);
  return {};
}

void LinuxApp::deliver(const std::string& label, const std::string& event, const Json& payload) {
  Window* w = find(label);
  if (!w) return;
  if (is_listening && !is_listening(label, event)) return;
  if (!delivery_script) return;
  std::string script = delivery_script(event, payload);
  webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void LinuxApp::emit(std::string_view event, const Json& payload) {
  post([this, event = std::string(event), payload] {
    std::vector<std::string> labels;
    for (auto& [label, w] : windows_) labels.push_back(label);
    for (auto& label : labels) deliver(label, event, payload);
  });
}

void LinuxApp::emit_to(std::string_view label, std::string_view event, const Json& payload) {
  post([this, label = std::string(label), event = std::string(event), payload] {
    deliver(label, event, payload);
  });
}

void LinuxApp::post(std::function<void()> task) {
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
  if (application_) g_application_quit(G_APPLICATION(application_));
}

int LinuxApp::run(int argc, char** argv, std::function<void()> on_ready,
                  std::function<void(std::vector<std::string>)> on_remote_urls) {
  on_ready_ = std::move(on_ready);
  on_remote_urls_ = std::move(on_remote_urls);
  GApplicationFlags flags = G_APPLICATION_HANDLES_OPEN;
  // Tests drive their own instance; without a session bus there is no one to hand URLs to.
  if (options_.automation || !g_getenv("DBUS_SESSION_BUS_ADDRESS")) {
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
  auto* handlers = new Handlers{this, start};
  g_signal_connect(application_, "activate", G_CALLBACK(+[](GApplication*, gpointer p) {
                     auto* h = static_cast<Handlers*>(p);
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
                     bool first = h->start(h->self);
                     if (!first && h->self->on_remote_urls_) h->self->on_remote_urls_(urls);
                   }),
                   handlers);
  int status = g_application_run(G_APPLICATION(application_), argc, argv);
  // Windows and their views go before the process ends; nothing else is saved on the way out.
  g_object_unref(application_);
  application_ = nullptr;
  delete handlers;
  return exit_code_ ? exit_code_ : status;
}

}  // namespace tessary::platform
