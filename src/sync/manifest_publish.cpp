/*
 * Builds this device's manifest from its journal entries and uploads it, skipping the upload when
 * the server already holds the same bytes.
 */
#include "sync/manifest_publish.h"

#include "sync/webdav_request.h"

namespace tessary {

std::string manifest_body(const DeviceState& own_state) {
  std::string body = R"({"version":1,"records":[)";
  bool first = true;
  for (const auto& [id, entry] : own_state.entries) {
    // A comma goes before every record but the first; with no entries the body is
    // {"version":1,"records":[]}.
    if (!first) body += ',';
    first = false;
    serialize_record(body, entry.record);
  }
  body += "]}";
  return body;
}

StepResult publish_manifest(SyncPass& pass, AppState&) {
  std::string body = manifest_body(pass.own_state);
  // The server holds these very bytes already (read earlier in this pass): nothing to write.
  if (pass.own_manifest == body) return StepEnd::Continue;
  auto request = webdav_request(pass.target, "PUT",
                                std::string(kSyncDevices) + "/" + pass.own_state.device + ".json");
  if (!request) return fail(request.error());
  request->headers.emplace_back("Content-Type", "application/json");
  request->body = std::move(body);
  // The response body is discarded.
  request->body_sink = [](std::string_view) { return true; };
  auto response = pass.target.http_client->send(*request);
  if (!response) return fail(response.error());
  // Any status outside 200 to 299 fails with the status text.
  if (response->status < 200 || response->status > 299) {
    return fail(webdav_status_error(response->status));
  }
  return StepEnd::Continue;
}

}  // namespace tessary
