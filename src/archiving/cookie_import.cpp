/*
 * Turns what the user pastes or picks into a site's stored cookie string. `import_cookies` gets
 * the input text, looks up the site, and reads it first as Netscape cookies.txt lines kept only
 * for the site's domains and not yet expired. When no line gives a cookie and the site accepts a
 * Cookie header, it splits the text as a header instead. The pairs are joined and written as the
 * site's secret. The `CookiePair` and header views point into the input text, so they are copied
 * into strings before that text goes away.
 */
#include "archiving/cookie_import.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>

#include "app/secrets.h"
#include "common/ascii.h"
#include "common/unicode_text.h"
#include "library/platform_name.h"
#include "platform/file_error.h"
#include "platform/whole_file.h"

namespace tessary {
namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";
constexpr std::string_view kHeaderPrefix = "Cookie:";

// A signed decimal with at most one leading sign and digits only; anything else reads as 0.
std::int64_t read_expiry(std::string_view field) {
  // `from_chars` does not accept a leading '+', so one is stripped here. A "+-5" would otherwise
  // reach it as "-5" and read as negative, so that case is 0. For example, "+1700000000" gives
  // 1700000000, while "12abc" stops before the end and gives 0.
  if (field.starts_with('+')) {
    field.remove_prefix(1);
    if (field.starts_with('-')) return 0;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc{} || end != field.data() + field.size()) return 0;
  return value;
}

// With an empty `domains` no host matches, so no cookie passes.
bool matches_any(std::string_view host, std::span<const std::string_view> domains) {
  return std::any_of(domains.begin(), domains.end(),
                     [&](std::string_view domain) { return host_matches(host, domain); });
}

// Control characters cannot travel in a request header; a piece that spans lines holds one.
bool has_control_character(std::string_view text) {
  // Tab (0x09) counts as a control character here, and so does DEL (0x7F).
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

std::int64_t unix_seconds_now() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// The pasted text when it is not blank, else the file's content as UTF-8 text.
Result<std::string> cookie_input(const std::optional<std::string>& text,
                                 const std::optional<std::string>& path) {
  // A paste of only white space falls through to the file, so a blank text box with a chosen file
  // still imports.
  if (text && !trim_unicode(*text).empty()) return *text;
  if (!path) return fail("请粘贴或选择 Cookies");
  auto content = platform::read_whole_file(*path);
  if (!content) return fail(with_cause("无法读取文件", content.error().reason()));
  // The read succeeded but gave no content, which is reported with the reason of a missing file
  // (ENOENT).
  if (!*content) {
    return fail(with_cause("无法读取文件", platform::FileError{*path, ENOENT}.reason()));
  }
  // Bytes that are not valid UTF-8 are reported with the reason of an illegal byte sequence
  // (EILSEQ).
  if (!is_valid_utf8(**content)) {
    return fail(with_cause("无法读取文件", platform::FileError{*path, EILSEQ}.reason()));
  }
  return std::move(**content);
}

}  // namespace

std::vector<CookiePair> read_netscape_cookies(std::string_view text,
                                              std::span<const std::string_view> domains,
                                              std::int64_t now) {
  std::vector<CookiePair> cookies;
  std::vector<std::string_view> fields;
  std::string host;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Each line is trimmed before the prefix and comment checks, so indented lines and CRLF
    // endings read the same.
    std::string_view line = trim_unicode(text.substr(0, end));
    // The last line needs no trailing newline. After it `text` becomes empty and the loop ends.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // The HttpOnly marker is stripped before the '#' test, so such lines are kept as cookies and
    // not skipped as comments.
    if (line.starts_with(kHttpOnlyPrefix)) line.remove_prefix(kHttpOnlyPrefix.size());
    if (line.empty() || line.starts_with('#')) continue;
    fields.clear();
    // The line is split at every TAB, so two TABs in a row give an empty field. When no TAB is
    // left, `tab - at` is huge and `substr` takes the rest of the line.
    for (std::size_t at = 0;;) {
      const std::size_t tab = line.find('\t', at);
      fields.push_back(line.substr(at, tab - at));
      if (tab == std::string_view::npos) break;
      at = tab + 1;
    }
    // Lines with fewer than seven fields are skipped. Fields past the seventh are ignored.
    if (fields.size() < 7) continue;
    std::string_view domain = fields[0];
    while (domain.starts_with('.')) domain.remove_prefix(1);
    host.assign(domain);
    std::transform(host.begin(), host.end(), host.begin(), ascii_lower);
    const std::int64_t expiry = read_expiry(fields[4]);
    // An expiry equal to `now` counts as expired. With now 1000, an expiry of 1000 is dropped,
    // 1001 is kept and 0 is kept.
    if (!matches_any(host, domains) || (expiry != 0 && expiry <= now)) continue;
    cookies.push_back({fields[5], fields[6]});
  }
  return cookies;
}

// Empty pieces, pieces without '=' and pieces starting with '=' are skipped. So "a=1; flag; =x; ;
// b=2" gives "a=1", then "b=2", then none.
std::optional<std::string_view> next_cookie_pair(std::string_view& rest) {
  while (!rest.empty()) {
    const std::size_t end = rest.find(';');
    const std::string_view piece = trim_unicode(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (piece.find('=') != std::string_view::npos && !piece.starts_with('=')) return piece;
  }
  return std::nullopt;
}

std::vector<std::string_view> parse_cookie_header(std::string_view header) {
  std::vector<std::string_view> pairs;
  while (const auto pair = next_cookie_pair(header)) pairs.push_back(*pair);
  return pairs;
}

Result<std::size_t> import_cookies(platform::CredentialStore& store, std::string_view site,
                                   const std::optional<std::string>& text,
                                   const std::optional<std::string>& path) {
  // The input is read before the site is checked, so a missing paste and file is reported even for
  // an unknown site.
  auto input = cookie_input(text, path);
  if (!input) return fail(std::move(input.error()));
  const CookieSite* entry = find_cookie_site(site);
  if (!entry) return fail("不支持的网站");

  std::vector<std::string> cookies;
  for (const CookiePair& cookie :
       read_netscape_cookies(*input, entry->domains, unix_seconds_now())) {
    // A cookie with a control character is dropped rather than failing the import.
    if (has_control_character(cookie.name) || has_control_character(cookie.value)) continue;
    std::string pair(cookie.name);
    pair += '=';
    pair.append(cookie.value);
    cookies.push_back(std::move(pair));
  }
  // The header reading is only a fallback: any usable cookies.txt line means the text is not read
  // as a header.
  if (cookies.empty() && entry->reads_header) {
    std::string_view header = trim_unicode(*input);
    while (header.starts_with(kHeaderPrefix)) header.remove_prefix(kHeaderPrefix.size());
    for (std::string_view pair : parse_cookie_header(trim_unicode(header))) {
      if (!has_control_character(pair)) cookies.emplace_back(pair);
    }
  }
  if (cookies.empty()) return fail("没有找到可用的 Cookies，请确认内容来自对应网站且未过期");

  // The pairs are joined with "; ", for example "a=1; b=2". The count returned is the number of
  // pairs, not bytes.
  std::string joined;
  for (std::size_t i = 0; i < cookies.size(); ++i) {
    if (i > 0) joined += "; ";
    joined += cookies[i];
  }
  auto written = write_secret(store, entry->secret, joined);
  if (!written) return fail(std::move(written.error()));
  return cookies.size();
}

}  // namespace tessary
