#pragma once
// Whether a host names this machine or a private network: the hosts plain HTTP may reach.
#include <string_view>

#include "url/url_host.h"

namespace tessary {

// True for "localhost" (exactly, any case), 127/8, 10/8, 172.16/12, 192.168/16, 169.254/16, ::1,
// fc00::/7 and fe80::/10. Any other name or address is not local (also IPv4-mapped IPv6).
bool is_local_host(const Host& host);

// The same test for a numeric address as a resolver gives it ("192.168.1.5", "fe80::1"); false for
// anything that is not an IPv4 or IPv6 address.
bool is_local_address(std::string_view address);

}  // namespace tessary
