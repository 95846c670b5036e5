#pragma once
#include <optional>
#include <string>

#include "common/json.h"

namespace tessary {

// The state of WebDAV sync as the pages see it.
struct SyncStatus {
  bool running = false;
  std::optional<std::string> lastSuccess;  // RFC 3339
  std::optional<std::string> error;
  bool operator==(const SyncStatus&) const = default;
};

inline Json sync_status_reply(const SyncStatus& s) {
  Json j = Json::object();
  j["running"] = s.running;
  j["lastSuccess"] = s.lastSuccess ? Json(*s.lastSuccess) : Json(nullptr);
  j["error"] = s.error ? Json(*s.error) : Json(nullptr);
  return j;
}

}  // namespace tessary
