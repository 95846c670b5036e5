#pragma once
// Whether a host names this machine or a private network: the hosts plain HTTP may reach.
#include "url/url_host.h"

namespace tessary {

// True for "localhost" (exactly, any case), 127/8, 10/8, 172.16/12, 192.168/16, 169.254/16, ::1,
// fc00::/7 and fe80::/10. Any other name or address is not local (also IPv4-mapped IPv6).
bool is_local_host(const Host& host);

}  // namespace tessary
