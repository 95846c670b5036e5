#pragma once
// The state of WebDAV sync as the pages see it, its JSON form, and the "sync-status" event.
#include <optional>
#include <string>

#include "common/json.h"
#include "library/timestamp.h"

namespace tessary {

namespace platform {
class AppHandle;
}

struct SyncStatus {
  bool running = false;
  std::optional<std::string> lastSuccess;  // RFC 3339 in UTC with "+00:00"
  std::optional<std::string> error;
  bool operator==(const SyncStatus&) const = default;
};

// "YYYY-MM-DDTHH:MM:SS", a 3, 6 or 9 digit fraction only when it is not zero, then "+00:00".
std::string sync_time_text(Timestamp t);

// The status as a command's reply and the event's payload: {"running":…,"lastSuccess":…,"error":…},
// an absent text as null.
Json sync_status_reply(const SyncStatus& status);

// Sends "sync-status" with the status to every page. Callers hold `sync_status` while sending, so
// the events follow the order of the changes.
void emit_sync_status(platform::AppHandle& app, const SyncStatus& status);

}  // namespace tessary
