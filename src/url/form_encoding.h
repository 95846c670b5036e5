#pragma once
// The application/x-www-form-urlencoded serialiser of names and values in query pairs.
#include <string>
#include <string_view>

namespace tessary {

// A-Z, a-z, 0-9 and "*-._" stay, a space becomes "+", every other byte "%XX" (upper-case hex).
std::string form_urlencode(std::string_view bytes);

}  // namespace tessary
