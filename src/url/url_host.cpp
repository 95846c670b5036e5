/*
 * Turns the raw host text of a URL into a kind plus its serialised text. parse_host chooses a
 * bracketed IPv6 literal, an opaque host for non-special schemes, or a domain. A domain is
 * percent-decoded, checked for forbidden code points, converted to ASCII, checked again, and
 * parsed as IPv4 when its last label looks numeric. The IPv4 and IPv6 parsers yield numbers and
 * the serialisers write the text stored in Host, which is_local_host in local_host.cpp parses
 * back.
 */
#include "url/url_host.h"

#include <cstdlib>
#include <optional>
#include <vector>

#include "common/ascii.h"
#include "common/percent_decoding.h"
#include "common/percent_encoding.h"
#include "url/domain_to_ascii.h"

namespace tessary {
namespace {

bool is_ascii_digit(char32_t c) {
  return c >= '0' && c <= '9';
}
bool is_ascii_hex(char32_t c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// The value of a code point that `is_ascii_hex` accepted.
int hex_digit(char32_t c) {
  return hex_digit_value(static_cast<char>(c));
}

// These structure a URL, so no host, opaque or not, may hold them.
bool is_forbidden_host_code_point(char32_t c) {
  switch (c) {
    case 0x00:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(char32_t c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// Always returns at least one part, and a trailing dot gives an empty last part: "1.2." splits to
// "1", "2" and "".
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

// One IPv4 number: its value (saturated far above 2^32), or none when it is not a number.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  // "0x" means hex and a lone leading "0" octal: "0x1F" is 31, "017" is 15, and "0x" alone is 0;
  // "08" fails as octal.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  if (input.empty()) return 0;
  // Clamping at 2^40 prevents overflow on long digit runs while staying above every limit
  // parse_ipv4 tests.
  constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;
  std::uint64_t value = 0;
  for (char c : input) {
    int digit;
    if (radix == 16 && is_ascii_hex(static_cast<unsigned char>(c))) {
      digit = hex_digit(static_cast<unsigned char>(c));
    } else if (c >= '0' && c <= '9' && c - '0' < radix) {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    if (value > kSaturated) value = kSaturated;
  }
  return value;
}

// Decides whether a domain must be parsed as IPv4: its last label, ignoring one trailing empty
// label, is all digits or a hex or octal number. "example.com." tests "com" and is false;
// "1.2.3.4." tests "4".
bool ends_in_a_number(std::string_view domain) {
  auto parts = split_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  // The all-digits shortcut also accepts "09", which is not valid octal, so "1.09" goes to
  // parse_ipv4 and fails there instead of staying a domain.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

}  // namespace

Result<std::uint32_t> parse_ipv4(std::string_view input) {
  auto parts = split_dots(input);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return fail("invalid IPv4 address");
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) return fail("invalid IPv4 address");
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return fail("invalid IPv4 address");
  std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return fail("invalid IPv4 address");
  std::uint64_t ipv4 = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) ipv4 += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(ipv4);
}

// Most significant byte first, in decimal without padding.
std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift) out.push_back('.');
  }
  return out;
}

// piece counts filled pieces, and compress holds the piece index set aside for "::", whose zero
// run is moved into place at the end.
Result<std::array<std::uint16_t, 8>> parse_ipv6(std::u32string_view input) {
  std::array<std::uint16_t, 8> address{};
  int piece = 0;
  std::optional<int> compress;
  std::size_t p = 0;
  const auto at = [&](std::size_t i) -> char32_t {
    return i < input.size() ? input[i] : 0xFFFFFFFF;
  };
  constexpr char32_t kEof = 0xFFFFFFFF;
  const auto bad = [] { return fail("invalid IPv6 address"); };
  // A leading ':' must be the start of "::".
  if (at(p) == ':') {
    if (at(p + 1) != ':') return bad();
    p += 2;
    compress = ++piece;
  }
  while (at(p) != kEof) {
    if (piece == 8) return bad();
    // A ':' where a piece should begin is the second half of "::", which is allowed only once.
    if (at(p) == ':') {
      if (compress) return bad();
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    // At most four hex digits per piece; a fifth digit reaches the checks below and fails.
    while (length < 4 && is_ascii_hex(at(p))) {
      value = value * 16 + static_cast<unsigned>(hex_digit(at(p)));
      ++p;
      ++length;
    }
    // A '.' after the digits starts an embedded IPv4 address: p moves back over those digits to
    // reread them as decimal, and the address must fit pieces 6 and 7.
    if (at(p) == '.') {
      if (length == 0) return bad();
      p -= static_cast<std::size_t>(length);
      if (piece > 6) return bad();
      int numbers_seen = 0;
      while (at(p) != kEof) {
        std::optional<unsigned> v4;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return bad();
          }
        }
        if (!is_ascii_digit(at(p))) return bad();
        while (is_ascii_digit(at(p))) {
          unsigned number = static_cast<unsigned>(at(p) - '0');
          if (!v4) {
            v4 = number;
          } else if (*v4 == 0) {
            return bad();
          } else {
            *v4 = *v4 * 10 + number;
          }
          if (*v4 > 255) return bad();
          ++p;
        }
        // Two dotted numbers pack into one piece: "1.2" gives 0x0102.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *v4);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return bad();
      break;
    } else if (at(p) == ':') {
      ++p;
      // A single trailing ':' fails.
      if (at(p) == kEof) return bad();
    } else if (at(p) != kEof) {
      return bad();
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  // Pieces read after "::" move to the end and the gap becomes zeros: "1::2" stores 1 at piece 0
  // and 2 at piece 2 with compress 2, and the swap moves the 2 to piece 7, giving 1:0:0:0:0:0:0:2.
  // Without "::", all eight pieces must be read.
  if (compress) {
    int swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return bad();
  }
  return address;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
  // The first longest run of two or more zero pieces is written "::".
  int compress = -1, best = 1;
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best) {
      best = j - i;
      compress = i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      // The ':' after the previous piece is already written, so one more makes "::":
      // [1,0,0,0,0,0,0,2] gives "[1::2]".
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    std::string piece;
    unsigned v = address[i];
    // Lower-case hex without leading zeros: 0x00ab is written "ab".
    do {
      piece.insert(piece.begin(), kHex[v & 0xF]);
      v >>= 4;
    } while (v);
    out += piece;
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return out;
}

Result<Host> parse_host(std::u32string_view input, bool opaque) {
  if (!input.empty() && input.front() == '[') {
    // A host starting with '[' must be one whole IPv6 literal, and it is re-serialised, so
    // "[0:0::1]" is stored as "[::1]".
    if (input.back() != ']' || input.size() < 2) return fail("invalid IPv6 address");
    auto v6 = parse_ipv6(input.substr(1, input.size() - 2));
    if (!v6) return fail(v6.error());
    return Host{HostKind::IPv6, serialize_ipv6(*v6)};
  }
  if (opaque) {
    for (char32_t c : input)
      if (is_forbidden_host_code_point(c)) return fail("forbidden host code point");
    // Opaque hosts are neither decoded nor lower-cased, only encoded with the C0 control set.
    return Host{HostKind::Opaque, percent_encode(input, EncodeSet::C0Control)};
  }
  std::string raw;
  for (char32_t c : input) append_utf8(raw, c);
  // Decoded bytes that are not UTF-8 become U+FFFD, which no domain may hold.
  std::u32string domain = utf8_to_code_points(percent_decode(raw));
  // Tested on the decoded text, so "%2F", which decodes to '/', is refused too.
  for (char32_t c : domain)
    if (is_forbidden_domain_code_point(c)) return fail("forbidden domain code point");
  std::string utf8;
  for (char32_t c : domain) append_utf8(utf8, c);
  auto ascii = domain_to_ascii(utf8);
  if (!ascii) return fail(ascii.error());
  // Tested again, since the ASCII form from UTS #46 processing can differ from the input it
  // checked.
  for (unsigned char c : *ascii)
    if (is_forbidden_domain_code_point(c)) return fail("forbidden domain code point");
  if (ends_in_a_number(*ascii)) {
    auto v4 = parse_ipv4(*ascii);
    if (!v4) return fail(v4.error());
    return Host{HostKind::IPv4, serialize_ipv4(*v4)};
  }
  return Host{HostKind::Domain, std::move(*ascii)};
}

}  // namespace tessary
