#include "sync/device_manifests.h"

#include <string>

#include "sync/multistatus.h"
#include "sync/sync_json_reader.h"
#include "sync/webdav_request.h"

namespace tessary {
namespace {

// The text the client gives for a body it cannot decode as what was expected.
constexpr std::string_view kUndecodableBody = "error decoding response body";
constexpr std::string_view kManifestInvalid = "同步清单无效";
constexpr std::string_view kVersionMismatch = "同步格式版本不兼容，请更新 Tessary";
// A manifest of well over 100,000 records fits.
constexpr BodyCap kManifestCap{std::uint64_t{256} << 20, "同步清单过大（超过 256 MB）"};

std::string devices_path() {
  return std::string(kSyncDevices) + "/";
}

Result<DeviceListing> list_devices(const WebDavTarget& target) {
  auto request = webdav_request(target, "PROPFIND", devices_path());
  if (!request) return fail(request.error());
  HttpRequest propfind = propfind_body(std::move(*request));
  propfind.headers.emplace_back("Depth", "1");
  propfind.headers.emplace_back("Content-Type", "application/xml; charset=utf-8");
  MultistatusReader listing;
  propfind.body_sink = [&](std::string_view piece) {
    listing.add(piece);
    return true;
  };
  auto response = webdav_send_capped(target, std::move(propfind), kListingCap);
  if (!response) return fail(std::move(response.error().text));
  if (response->status < 200 || response->status > 299) {
    return fail(webdav_status_error(response->status));
  }
  return listing.finish();
}

// The manifest `name`; its bytes are left in `body`.
Result<Manifest> fetch_manifest(const WebDavTarget& target, const std::string& name,
                                std::string& body) {
  // Room for the largest manifest taken in, from the start: the pages are only used as the body
  // fills them, and a growing body is never copied (which would hold it twice).
  body.clear();
  body.reserve(kManifestCap.bytes);
  bool body_started = false;
  auto response = webdav_get(
      target, devices_path() + name,
      [&](std::string_view piece) {
        body_started = true;
        body.append(piece);
        return true;
      },
      kManifestCap);
  if (!response) {
    // Once the body has begun, the manifest is what could not be read.
    if (body_started && response.error() != kManifestCap.too_large) {
      return fail(with_cause(kManifestInvalid, response.error()));
    }
    return fail(std::move(response.error()));
  }
  auto manifest = parse_manifest(body);
  if (!manifest) return fail(with_cause(kManifestInvalid, kUndecodableBody));
  if (manifest->version != 1) return fail(std::string(kVersionMismatch));
  return manifest;
}

}  // namespace

StepResult read_device_manifests(SyncPass& pass, AppState&) {
  auto listing = list_devices(pass.target);
  if (!listing) return fail(std::move(listing.error()));
  const std::string own_name = pass.own_state.device + ".json";
  for (const std::string& name : *listing) {
    std::string body;
    auto manifest = fetch_manifest(pass.target, name, body);
    if (!manifest) return fail(std::move(manifest.error()));
    if (name == own_name) pass.own_manifest = std::move(body);
    for (Record& record : manifest->records) {
      if (auto valid = validate_record(record); !valid) return fail(std::move(valid.error()));
      pass.remote_records.push_back(std::move(record));
    }
  }
  return StepEnd::Continue;
}

}  // namespace tessary
