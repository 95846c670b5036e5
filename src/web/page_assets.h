#pragma once
// How the shell answers a web view's request for a page file under its own origin
// (tessary-app://localhost/...): the exact file, else the page of that name, else the main page.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "web/asset_table.h"

namespace tessary {

struct PageResponse {
  int status = 200;  // 200, or 500 when not even the main page is in the table
  std::string path;  // the entry served, e.g. "/pet.html"; empty on status 500
  std::string content_type;
  std::vector<std::uint8_t> body;  // the file, or the failure text on status 500
};

// `request_path` is the request URI's path, still percent-encoded ("/assets/main-x.js", "/pet",
// "").
PageResponse resolve_page_asset(const AssetTable& table, std::string_view request_path);

}  // namespace tessary
