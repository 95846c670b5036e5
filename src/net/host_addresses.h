#pragma once
// The addresses a host name resolves to, through the system's resolver (hosts file, DNS, mDNS).
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tessary {

// The numeric addresses of the name in the resolver's order, each once ("192.168.1.5", "fd00::1";
// IPv6 without brackets or zone). Fails with the resolver's text when the name has none.
Result<std::vector<std::string>> host_addresses(std::string_view name);

}  // namespace tessary
