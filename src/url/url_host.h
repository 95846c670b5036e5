#pragma once
// The host of a URL: a domain (in its ASCII form), an IPv4 or IPv6 address, an opaque host of a
// non-special scheme, or the empty host of a file URL. Each is kept as its serialised text.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessary {

enum class HostKind { Domain, IPv4, IPv6, Opaque, Empty };

struct Host {
  HostKind kind = HostKind::Empty;
  std::string text;  // serialised: lower-case ASCII domain, dotted IPv4, "[...]" IPv6, opaque text
  bool operator==(const Host&) const = default;
};

// Parses a host as it stands between "//" (after any user info) and the port or path. `opaque` is
// set for non-special schemes.
Result<Host> parse_host(std::u32string_view input, bool opaque);

// The IPv4 forms a host may take: one to four numbers, each decimal, octal ("0" prefix) or
// hexadecimal ("0x" prefix), the last filling the remaining bytes.
Result<std::uint32_t> parse_ipv4(std::string_view input);
std::string serialize_ipv4(std::uint32_t address);

// The text between the brackets of an IPv6 host.
Result<std::array<std::uint16_t, 8>> parse_ipv6(std::u32string_view input);
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address);

}  // namespace tessary
