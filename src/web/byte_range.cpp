/*
 * Turns a Range header into the status, offset, length and headers for a file of known size. The
 * helpers trim blanks, match the "bytes" unit case-insensitively and read digit runs.
 * parse_single_range yields a Spec that answer_byte_range then clamps against the size.
 */
#include "web/byte_range.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

namespace tessary {
namespace {

// Marks an open end. It is also what parse_digits returns for a number beyond 64 bits, so such a
// start lies past any size.
constexpr std::uint64_t kNoEnd = std::numeric_limits<std::uint64_t>::max();

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool starts_with_ignoring_case(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// A run of decimal digits; a number too large for 64 bits saturates (it still lies past any end).
std::optional<std::uint64_t> parse_digits(std::string_view s) {
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec == std::errc::result_out_of_range) return kNoEnd;
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// The first and last byte asked for (last kNoEnd when open), or the suffix length (first
// kNoEnd); nothing when the text is not one range.
struct Spec {
  std::uint64_t first = 0;
  std::uint64_t last = kNoEnd;
  std::optional<std::uint64_t> suffix;
};

std::optional<Spec> parse_single_range(std::string_view header) {
  header = trim(header);
  // Only the header's letters are folded to lower case, so the prefix must be written in lower
  // case.
  if (!starts_with_ignoring_case(header, "bytes")) return std::nullopt;
  header = trim(header.substr(5));
  if (!header.starts_with('=')) return std::nullopt;
  header = trim(header.substr(1));
  // A comma means several ranges, which give no Spec; the caller then answers with the whole file.
  if (header.find(',') != std::string_view::npos) return std::nullopt;
  const std::size_t dash = header.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view from = trim(header.substr(0, dash));
  const std::string_view to = trim(header.substr(dash + 1));
  Spec spec;
  // An empty start is the suffix form "-n": only the last n bytes are asked for.
  if (from.empty()) {
    spec.suffix = parse_digits(to);
    if (!spec.suffix) return std::nullopt;
    return spec;
  }
  const auto first = parse_digits(from);
  if (!first) return std::nullopt;
  spec.first = *first;
  if (!to.empty()) {
    const auto last = parse_digits(to);
    // A last byte before the first makes the header malformed rather than unsatisfiable:
    // "bytes=5-3" gives the whole file with 200.
    if (!last || *last < *first) return std::nullopt;
    spec.last = *last;
  }
  return spec;
}

}  // namespace

ByteRangeAnswer answer_byte_range(std::string_view range_header, std::uint64_t size) {
  ByteRangeAnswer answer;
  answer.headers.emplace_back("Accept-Ranges", "bytes");
  const std::optional<Spec> spec = parse_single_range(range_header);
  // A missing or malformed header sends the whole file with status 200 and adds no Content-Length.
  if (!spec) {
    answer.length = size;
    return answer;
  }
  std::uint64_t first = spec->first;
  std::uint64_t last = spec->last;
  if (spec->suffix) {
    // Suffix example for size 1000: "-200" gives first 800 and last 999. "-5000" is capped to the
    // size and gives first 0, the whole file as 206. "-0", or any suffix on an empty file, sets
    // first to size, which leads to 416.
    if (*spec->suffix == 0 || size == 0)
      first = size;  // nothing to take from the end
    else
      first = size - std::min(*spec->suffix, size);
    last = kNoEnd;
  }
  if (first >= size) {
    answer.status = 416;
    answer.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
    return answer;
  }
  // A last byte past the end is clamped: size 100 with "bytes=10-500" gives "bytes 10-99/100" and
  // length 90.
  last = std::min(last, size - 1);
  answer.status = 206;
  answer.offset = first;
  answer.length = last - first + 1;
  answer.headers.emplace_back(
      "Content-Range",
      "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size));
  answer.headers.emplace_back("Content-Length", std::to_string(answer.length));
  return answer;
}

}  // namespace tessary
