// A bare WebKitGTK window: the least a program of this kind does before its page paints. One
// 1000x660 window, one web view, one tiny page served from a custom scheme the way the program
// serves its own pages, and WebDriver automation (--automation) so that bench/startup.mjs can read
// its paint entries and its load exactly as it reads the program's.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

namespace {

constexpr char kScheme[] = "bare-app";
constexpr char kPage[] =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
    "<title>Bare window</title></head><body><p>Bare window</p></body></html>";

GtkWidget* g_view = nullptr;

void on_scheme_request(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, std::strlen(kPage), nullptr);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(std::strlen(kPage)));
  webkit_uri_scheme_response_set_content_type(response, "text/html; charset=utf-8");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

GtkWidget* on_automation_create_view(WebKitAutomationSession*, gpointer) { return g_view; }

// WebDriver's session takes the one view there is, and names the program from `info`.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer info) {
  webkit_automation_session_set_application_info(session, static_cast<WebKitApplicationInfo*>(info));
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  bool automation = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) automation = true;
  }
  // As the program: X11 wherever an X display is there.
  if (const char* display = g_getenv("DISPLAY"); display && *display) {
    gdk_set_allowed_backends("x11,*");
  }
  gtk_init(&argc, &argv);

  const std::string id = "com.tolvereen.tessary.bare-window";
  const std::string data_dir = std::string(g_get_user_data_dir()) + "/" + id + "/WebView";
  const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + id;
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_register_uri_scheme(context, kScheme, on_scheme_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "BareWindow");
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), info);
  }

  g_view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                   "is-controlled-by-automation", automation, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare window");
  gtk_window_set_default_size(GTK_WINDOW(window), 1000, 660);
  gtk_container_add(GTK_CONTAINER(window), g_view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  // WebDriver closes the window through the view.
  g_signal_connect_swapped(g_view, "close", G_CALLBACK(gtk_widget_destroy), window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(g_view), "bare-app://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  g_object_unref(context);
  webkit_application_info_unref(info);
  return 0;
}
