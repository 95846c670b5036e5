/*
 * Decides whether a host or a resolved numeric address is local by parsing its serialised text
 * back into numbers and testing them against fixed loopback, private and link-local ranges.
 * is_local_address wraps a bare address into a Host of the matching kind and reuses is_local_host,
 * so both share the same range tests.
 */
#include "url/local_host.h"

#include <string>
#include <string_view>

#include "common/ascii.h"

namespace tessary {
namespace {

bool is_local_ipv4(std::uint32_t address) {
  const unsigned a = address >> 24;
  const unsigned b = (address >> 16) & 0xFF;
  return a == 127 || a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168) ||
         (a == 169 && b == 254);
}

bool is_local_ipv6(const std::array<std::uint16_t, 8>& address) {
  const std::array<std::uint16_t, 8> loopback{0, 0, 0, 0, 0, 0, 0, 1};
  if (address == loopback) return true;
  // Masking the top seven bits covers both fc and fd prefixes: 0xfdab & 0xFE00 is 0xFC00.
  if ((address[0] & 0xFE00) == 0xFC00) return true;  // fc00::/7
  return (address[0] & 0xFFC0) == 0xFE80;            // fe80::/10
}

}  // namespace

bool is_local_host(const Host& host) {
  switch (host.kind) {
    case HostKind::Domain:
      return ascii_iequals(host.text, "localhost");
    case HostKind::IPv4: {
      auto address = parse_ipv4(host.text);
      return address && is_local_ipv4(*address);
    }
    case HostKind::IPv6: {
      std::string_view text = host.text;
      // IPv6 host text keeps the brackets that serialize_ipv6 writes, and they must be stripped
      // before parse_ipv6.
      if (text.size() < 2 || text.front() != '[' || text.back() != ']') return false;
      text = text.substr(1, text.size() - 2);
      std::u32string wide(text.begin(), text.end());
      auto address = parse_ipv6(wide);
      return address && is_local_ipv6(*address);
    }
    case HostKind::Opaque:
    case HostKind::Empty:
      return false;
  }
  return false;
}

bool is_local_address(std::string_view address) {
  // A colon marks IPv6; any other text is tried as IPv4, and a failed parse makes the result
  // false.
  if (address.find(':') != std::string_view::npos) {
    std::string bracketed = "[";
    bracketed += address;
    bracketed += ']';
    return is_local_host(Host{HostKind::IPv6, std::move(bracketed)});
  }
  return is_local_host(Host{HostKind::IPv4, std::string(address)});
}

}  // namespace tessary
