/*
 * Turns timestamps and the sync status into the text and JSON the pages get, and emits the status
 * as an event.
 */
#include "sync/sync_status.h"

#include "platform/app_handle.h"

namespace tessary {

std::string sync_time_text(Timestamp t) {
  std::string out = format_rfc3339_utc(t);
  // A trailing "Z" gives way to "+00:00", so "…T08:00:00Z" becomes "…T08:00:00+00:00".
  if (out.ends_with('Z')) out.pop_back();
  out += "+00:00";
  return out;
}

Json sync_status_reply(const SyncStatus& status) {
  Json j = Json::object();
  j["running"] = status.running;
  j["lastSuccess"] = status.lastSuccess ? Json(*status.lastSuccess) : Json(nullptr);
  j["error"] = status.error ? Json(*status.error) : Json(nullptr);
  return j;
}

void emit_sync_status(platform::AppHandle& app, const SyncStatus& status) {
  app.events().emit("sync-status", sync_status_reply(status));
}

}  // namespace tessary
