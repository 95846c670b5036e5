/*
 * Parses an absolute URL, with no base URL, through a state machine over code points, and writes a
 * Url back out in normal form. parse_url trims the input, drops tabs and newlines, then walks it
 * with one index p that states step back (--p) to hand the current code point to the next state,
 * or forward to skip one. Authority and host text collect raw in buffer and are re-read once their
 * end is known; path segments collect already percent-encoded in path_buffer and are pushed at
 * each separator. serialize writes the fields in a fixed order: scheme, userinfo, host, port,
 * path, query, fragment.
 */
#include "url/url.h"

#include "common/ascii.h"
#include "common/percent_encoding.h"

namespace tessary {
namespace {

// Returned for any position at or past the end; the loop ends only after a state has handled it at
// p >= size.
constexpr char32_t kEof = 0xFFFFFFFF;

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// In the parser these schemes treat a backslash like a slash, need a non-empty host and send hosts
// through domain and IP parsing instead of the opaque form.
bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

bool is_alpha(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char32_t c) {
  return c >= '0' && c <= '9';
}
// path_buffer holds encoded text, so encoded dots count in any case: ".%2E" and "%2e." both mean
// "..".
bool is_double_dot(std::string_view s) {
  return s == ".." || ascii_iequals(s, ".%2e") || ascii_iequals(s, "%2e.") ||
         ascii_iequals(s, "%2e%2e");
}
bool is_single_dot(std::string_view s) {
  return s == "." || ascii_iequals(s, "%2e");
}

// Either "C:" or "C|"; the Path state turns the bar into a colon in the first segment of a file
// path.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(static_cast<unsigned char>(s[0])) &&
         (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

enum class State {
  SchemeStart,
  Scheme,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  PathOrAuthority,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

void shorten_path(Url& url) {
  if (url.scheme == "file" && url.path.size() == 1 &&
      is_normalized_windows_drive_letter(url.path[0]))
    return;
  if (!url.path.empty()) url.path.pop_back();
}

}  // namespace

bool Url::special() const {
  return is_special_scheme(scheme);
}

std::string Url::host_text() const {
  return host ? host->text : std::string();
}

// User info appears only when either part is non-empty, and ':' only before a non-empty password,
// so an empty password with a username prints "user@".
std::string Url::serialize() const {
  std::string out = scheme;
  out.push_back(':');
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) {
        out.push_back(':');
        out += password;
      }
      out.push_back('@');
    }
    out += host->text;
    if (port) {
      out.push_back(':');
      out += std::to_string(*port);
    }
  }
  if (has_opaque_path) {
    if (!path.empty()) out += path[0];
  } else {
    // Without a host, a first empty segment would print as "//" and read back as an authority; the
    // "/." prefix keeps it a path: segments ["", "x"] give "scheme:/.//x".
    if (!host && path.size() > 1 && path[0].empty()) out += "/.";
    for (const auto& segment : path) {
      out.push_back('/');
      out += segment;
    }
  }
  if (query) {
    out.push_back('?');
    out += *query;
  }
  if (fragment) {
    out.push_back('#');
    out += *fragment;
  }
  return out;
}

Result<Url> parse_url(std::string_view text) {
  std::u32string all = utf8_to_code_points(text);
  // Leading and trailing C0 controls and spaces go, and so does every tab and newline.
  std::size_t begin = 0, end = all.size();
  while (begin < end && all[begin] <= 0x20) ++begin;
  while (end > begin && all[end - 1] <= 0x20) --end;
  std::u32string input;
  input.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i)
    if (all[i] != 0x09 && all[i] != 0x0A && all[i] != 0x0D) input.push_back(all[i]);

  Url url;
  State state = State::SchemeStart;
  std::u32string buffer;    // raw code points (authority, host, port, query)
  std::string path_buffer;  // percent-encoded (path segments)
  // at_sign_seen marks an earlier '@' in the authority, inside_brackets keeps ':' inside an IPv6
  // literal from ending the host, and password_token_seen records the first ':' of the user info,
  // after which text goes to the password.
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
  const auto invalid = [] { return fail("invalid URL"); };

  // Signed because states subtract from p to re-read code points, as far back as the start of a
  // buffered host.
  const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(input.size());
  for (std::ptrdiff_t p = 0;; ++p) {
    const char32_t c = p < size ? input[static_cast<std::size_t>(p)] : kEof;
    // Looks ahead without moving p, giving kEof past the end.
    const auto remaining = [&](std::size_t offset) -> char32_t {
      std::ptrdiff_t i = p + static_cast<std::ptrdiff_t>(offset);
      return i < size ? input[static_cast<std::size_t>(i)] : kEof;
    };
    // Recomputed each step because the scheme is still growing while the Scheme state reads it.
    const bool special = url.special();
    switch (state) {
      case State::SchemeStart:
        if (is_alpha(c)) {
          url.scheme.push_back(ascii_lower(static_cast<char>(c)));
          state = State::Scheme;
        } else {
          return invalid();  // no scheme, and there is no base URL to take one from
        }
        break;
      case State::Scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          url.scheme.push_back(ascii_lower(static_cast<char>(c)));
        } else if (c == ':') {
          // After the colon: file and other special schemes have their own states; a non-special
          // scheme followed by '/' may carry an authority, and anything else, such as "mailto:x",
          // is an opaque path.
          if (url.scheme == "file") {
            state = State::File;
          } else if (url.special()) {
            state = State::SpecialAuthoritySlashes;
          } else if (remaining(1) == '/') {
            state = State::PathOrAuthority;
            // Skips the '/' just seen, so PathOrAuthority tests the code point after it:
            // "foo:/bar" becomes the path ["bar"].
            ++p;
          } else {
            url.has_opaque_path = true;
            url.path.assign(1, std::string());
            state = State::OpaquePath;
          }
        } else {
          return invalid();
        }
        break;
      case State::SpecialAuthoritySlashes:
        // Both slashes of "//" are skipped; otherwise --p lets the next state see c again, so
        // "http:example.com" still reaches Authority with 'e'.
        if (c == '/' && remaining(1) == '/') {
          state = State::SpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::SpecialAuthorityIgnoreSlashes;
          --p;
        }
        break;
      case State::SpecialAuthorityIgnoreSlashes:
        // Any run of '/' and '\\' is skipped, and the first other code point is handed back to
        // Authority.
        if (c != '/' && c != '\\') {
          state = State::Authority;
          --p;
        }
        break;
      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
        } else {
          state = State::Path;
          --p;
        }
        break;
      case State::Authority:
        if (c == '@') {
          // A second '@' means the first belonged to the user info, so "%40" is put in front of
          // the buffered text before it is appended.
          if (at_sign_seen) buffer.insert(0, U"%40");
          at_sign_seen = true;
          for (char32_t b : buffer) {
            // Only the first ':' splits username from password; later colons are encoded into the
            // password.
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_percent_encoded(password_token_seen ? url.password : url.username, b,
                                   EncodeSet::Userinfo);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return invalid();
          p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::Host;
        } else {
          buffer.push_back(c);
        }
        break;
      case State::Host:
        // ':' outside brackets ends the host and starts the port; in "[::1]:80" the inner colons
        // stay because '[' set inside_brackets.
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return invalid();
          // !special picks the opaque host form for non-special schemes.
          auto host = parse_host(buffer, !special);
          if (!host) return invalid();
          url.host = std::move(*host);
          buffer.clear();
          state = State::Port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          --p;
          if (special && buffer.empty()) return invalid();
          if (buffer.empty()) {
            url.host = Host{HostKind::Empty, ""};
          } else {
            auto host = parse_host(buffer, !special);
            if (!host) return invalid();
            url.host = std::move(*host);
          }
          buffer.clear();
          state = State::PathStart;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer.push_back(c);
        }
        break;
      case State::Port:
        if (is_digit(c)) {
          buffer.push_back(c);
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          if (!buffer.empty()) {
            std::uint32_t port = 0;
            // Tested after each digit, so a long digit run fails before it can overflow: "65536"
            // fails at its last digit, and "0080" gives 80.
            for (char32_t d : buffer) {
              port = port * 10 + static_cast<std::uint32_t>(d - '0');
              if (port > 65535) return invalid();
            }
            if (default_port(url.scheme) == port) {
              url.port.reset();
            } else {
              url.port = static_cast<std::uint16_t>(port);
            }
            buffer.clear();
          }
          state = State::PathStart;
          --p;
        } else {
          return invalid();
        }
        break;
      case State::File:
        // File URLs start with the empty host; FileHost may later replace it with a real one.
        url.host = Host{HostKind::Empty, ""};
        if (c == '/' || c == '\\') {
          state = State::FileSlash;
        } else {
          state = State::Path;
          --p;
        }
        break;
      case State::FileSlash:
        if (c == '/' || c == '\\') {
          state = State::FileHost;
        } else {
          state = State::Path;
          --p;
        }
        break;
      case State::FileHost:
        // A backslash always ends a file host, since file is a special scheme.
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          std::string raw;
          for (char32_t b : buffer) append_utf8(raw, b);
          if (is_windows_drive_letter(raw)) {
            // The drive letter stays in the buffer and becomes the first path segment.
            path_buffer = raw;
            buffer.clear();
            state = State::Path;
          } else if (buffer.empty()) {
            url.host = Host{HostKind::Empty, ""};
            state = State::PathStart;
          } else {
            auto host = parse_host(buffer, false);
            if (!host) return invalid();
            if (host->text == "localhost") host = Host{HostKind::Empty, ""};
            url.host = std::move(*host);
            buffer.clear();
            state = State::PathStart;
          }
        } else {
          buffer.push_back(c);
        }
        break;
      case State::PathStart:
        if (special) {
          state = State::Path;
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          url.query.emplace();
          state = State::Query;
        } else if (c == '#') {
          url.fragment.emplace();
          state = State::Fragment;
        } else if (c != kEof) {
          state = State::Path;
          if (c != '/') --p;
        }
        break;
      case State::Path:
        if (c == kEof || c == '/' || (special && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (special && c == '\\');
          // ".." pops the last segment and, at the end of the path, adds an empty one: "/a/b/.."
          // becomes "/a/". A final "." likewise adds an empty segment, and a "." followed by a
          // slash adds nothing.
          if (is_double_dot(path_buffer)) {
            shorten_path(url);
            if (!slash) url.path.emplace_back();
          } else if (is_single_dot(path_buffer) && !slash) {
            url.path.emplace_back();
          } else if (!is_single_dot(path_buffer)) {
            // Only the first segment of a file path is normalised, from "C|" to "C:".
            if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(path_buffer))
              path_buffer[1] = ':';
            url.path.push_back(path_buffer);
          }
          path_buffer.clear();
          if (c == '?') {
            url.query.emplace();
            state = State::Query;
          } else if (c == '#') {
            url.fragment.emplace();
            state = State::Fragment;
          }
        } else {
          // Each code point is encoded as it arrives, which is why the dot tests above compare
          // encoded text.
          append_percent_encoded(path_buffer, c, EncodeSet::Path);
        }
        break;
      case State::OpaquePath:
        if (c == '?') {
          url.query.emplace();
          state = State::Query;
        } else if (c == '#') {
          url.fragment.emplace();
          state = State::Fragment;
        } else if (c != kEof) {
          // An opaque path stays one segment, encoded with only the C0 control set.
          append_percent_encoded(url.path[0], c, EncodeSet::C0Control);
        }
        break;
      case State::Query:
        // The query is buffered raw and encoded once at its end, using the special-query set for
        // special schemes.
        if (c == '#' || c == kEof) {
          *url.query +=
              percent_encode(buffer, special ? EncodeSet::SpecialQuery : EncodeSet::Query);
          buffer.clear();
          if (c == '#') {
            url.fragment.emplace();
            state = State::Fragment;
          }
        } else {
          buffer.push_back(c);
        }
        break;
      case State::Fragment:
        if (c != kEof) append_percent_encoded(*url.fragment, c, EncodeSet::Fragment);
        break;
    }
    // A state that backs p up at kEof, such as PathStart, gets one more step, because the loop's
    // ++p brings p back to kEof.
    if (c == kEof && p >= size) break;
  }
  return url;
}

}  // namespace tessary
