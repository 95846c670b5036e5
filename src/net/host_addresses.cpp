/*
 * Resolves a host name to its address texts with getaddrinfo. It keeps each IPv4 and IPv6 address
 * once, in the resolver's order. A failure returns either the resolver's message or a fixed
 * message when no usable address came back.
 */
#include "net/host_addresses.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <memory>

namespace tessary {

Result<std::vector<std::string>> host_addresses(std::string_view name) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string host(name);
  if (int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found); rc != 0) {
    return fail(gai_strerror(rc));
  }
  // Frees the resolver's list on every return below.
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);
  std::vector<std::string> addresses;
  for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
    std::array<char, INET6_ADDRSTRLEN> text{};
    const void* raw = nullptr;
    if (entry->ai_family == AF_INET) {
      raw = &reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr;
    } else if (entry->ai_family == AF_INET6) {
      raw = &reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr;
    } else {
      // Entries of any other address family are skipped.
      continue;
    }
    if (!inet_ntop(entry->ai_family, raw, text.data(), text.size())) continue;
    std::string address(text.data());
    // The same address can appear in several entries; only its first appearance is kept, in its
    // place.
    if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) {
      addresses.push_back(std::move(address));
    }
  }
  if (addresses.empty()) return fail("no address for the host");
  return addresses;
}

}  // namespace tessary
