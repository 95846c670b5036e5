/*
 * Resolves both folders through GLib: the data folder is the user data directory joined with the
 * identifier, and the pictures folder falls back to a guess under the home folder.
 */
#include "platform/linux/xdg_paths.h"

#include <glib.h>

namespace tessary::platform {

Result<std::filesystem::path> XdgPaths::app_data_dir() const {
  const char* base = g_get_user_data_dir();
  if (!base || !*base) return fail("unknown path: the user data folder cannot be resolved");
  return std::filesystem::path(base) / identifier_;
}

Result<std::filesystem::path> XdgPaths::pictures_dir() const {
  if (const char* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
      pictures && *pictures) {
    return std::filesystem::path(pictures);
  }
  // Without a configured Pictures folder the result is home/"Pictures", so only a missing or empty
  // home folder fails.
  const char* home = g_get_home_dir();
  if (!home || !*home) return fail("unknown path: the Pictures folder cannot be resolved");
  return std::filesystem::path(home) / "Pictures";
}

}  // namespace tessary::platform
