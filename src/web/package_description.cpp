/*
 * Parses and prints semantic versions, and builds the package description from the version text
 * fixed at build time. parse_version splits off build metadata at the first '+', then the
 * pre-release at the first '-', checking each dot-separated identifier. It then requires exactly
 * three numeric parts without leading zeros. version_text reassembles the same form.
 */
#include "web/package_description.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/version.h"

namespace tessary {
namespace {

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

bool parse_number(std::string_view s, std::uint64_t& out) {
  // Leading zeros are refused ("01") but a lone "0" is allowed. A value past 64 bits fails through
  // from_chars.
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// Always yields at least one part: "" gives one empty part and "a..b" gives an empty middle part,
// which the callers reject.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = s.find(sep);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

bool valid_identifiers(std::string_view s, bool numeric_without_leading_zero) {
  for (std::string_view id : split(s, '.')) {
    if (id.empty()) return false;
    for (char c : id)
      if (!is_identifier_char(c)) return false;
    // Numeric pre-release identifiers must not have a leading zero ("alpha.01" fails), while build
    // identifiers may ("build.007").
    if (numeric_without_leading_zero && all_digits(id) && id.size() > 1 && id[0] == '0')
      return false;
  }
  return true;
}

}  // namespace

std::string SemanticVersion::version_text() const {
  std::string text =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) text += "-" + pre_release;
  if (!build.empty()) text += "+" + build;
  return text;
}

Result<SemanticVersion> parse_version(std::string_view text) {
  const auto invalid = [&] { return fail("invalid version: " + std::string(text)); };
  SemanticVersion v;
  std::string_view rest = text;
  // Example: "1.2.3-rc.1+build.5" gives build "build.5", then pre-release "rc.1", then the numbers
  // 1, 2 and 3. A '-' inside the build part is never taken for a pre-release.
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    v.build = rest.substr(plus + 1);
    rest = rest.substr(0, plus);
    if (!valid_identifiers(v.build, false)) return invalid();
  }
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    v.pre_release = rest.substr(dash + 1);
    rest = rest.substr(0, dash);
    if (!valid_identifiers(v.pre_release, true)) return invalid();
  }
  const auto numbers = split(rest, '.');
  if (numbers.size() != 3 || !parse_number(numbers[0], v.major) ||
      !parse_number(numbers[1], v.minor) || !parse_number(numbers[2], v.patch))
    return invalid();
  return v;
}

PackageDescription package_description() {
  auto version = parse_version(kVersionText);
  // An invalid version prints its message and aborts, rather than returning a description without
  // a version.
  if (!version) {
    // The version text is fixed when the program is built; a test guards it.
    std::fprintf(stderr, "%s\n", version.error().c_str());
    std::abort();
  }
  return {"Tessary", *version, "", "Tessary for macOS and Windows", "tessary-desktop"};
}

}  // namespace tessary
