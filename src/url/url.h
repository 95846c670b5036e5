#pragma once
// Absolute URLs as web browsers read and write them: the parser takes a text without a base URL and
// the serialiser writes the one normal form (scheme and host in lower case, IDNA hosts in ASCII,
// the default port dropped, dot segments resolved, characters outside the URL code points
// percent-encoded).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "url/url_host.h"

namespace tessary {

struct Url {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<Host> host;
  std::optional<std::uint16_t> port;
  bool has_opaque_path = false;
  std::vector<std::string> path;  // segments; one entry holding the whole path when opaque
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool special() const;
  // The host's serialised text, or the empty text when there is none.
  std::string host_text() const;
  std::string serialize() const;
};

// Parses `input` (UTF-8) as an absolute URL; fails when it is not one.
Result<Url> parse_url(std::string_view input);

}  // namespace tessary
