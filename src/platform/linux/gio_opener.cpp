/*
 * Opens URLs and reveals files on the Linux desktop through GIO. Both paths end in launch, which
 * hands a URI to its default handler. reveal first asks the session's file-manager D-Bus service
 * to show the item, and falls back to opening the folder that holds it.
 */
#include "platform/linux/gio_opener.h"

#include <gio/gio.h>

#include <filesystem>

namespace tessary::platform {
namespace {

Result<void> launch(const char* uri) {
  GError* error = nullptr;
  // GLib's message is kept when it sets one; the GError is cleared so that only its text travels
  // in the result.
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
    std::string text = error ? error->message : "cannot open";
    g_clear_error(&error);
    return fail(text);
  }
  return {};
}

}  // namespace

Result<void> GioOpener::open_url(const std::string& url) {
  return launch(url.c_str());
}

Result<void> GioOpener::reveal(const std::string& path) {
  GError* error = nullptr;
  // g_filename_to_uri accepts only absolute paths, so a relative path fails here.
  char* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (!uri) {
    std::string text = error ? error->message : "invalid path";
    g_clear_error(&error);
    return fail(text);
  }
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  bool shown = false;
  if (bus) {
    const char* uris[] = {uri, nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr);
    // Any reply counts as shown. A missing service, an error reply or the 3000 ms timeout falls
    // through to opening the parent folder.
    if (reply) {
      shown = true;
      g_variant_unref(reply);
    }
    g_object_unref(bus);
  }
  g_free(uri);
  if (shown) return {};
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  char* folder_uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
  if (!folder_uri) return fail("invalid path");
  auto result = launch(folder_uri);
  g_free(folder_uri);
  return result;
}

}  // namespace tessary::platform
