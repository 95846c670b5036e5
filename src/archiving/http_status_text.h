#pragma once
// An answer's status as an archive failure names it: the code and its standard reason phrase.
#include <string>

namespace tessary {

// "404 Not Found"; "599 <unknown status code>" for a code without a standard phrase.
std::string http_status_text(long status);

}  // namespace tessary
