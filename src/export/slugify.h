#pragma once
// The file-name slug of a title, shared by the picture copies and the note exports.
#include <string>
#include <string_view>

namespace tessary {

// Letters and digits of any script pass unchanged; a run of "-", "_", white space or "·" becomes
// one "-"; everything else is dropped; at most 40 characters; "-" and "_" trimmed from both ends;
// "item" when nothing is left. Never fails.
std::string slugify(std::string_view title);

}  // namespace tessary
