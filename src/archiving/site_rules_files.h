#pragma once
// The user's rules file (parser-rules.json) and the merge with the built-in rules into the
// effective set that the program runs with.
#include <filesystem>
#include <optional>
#include <vector>

#include "archiving/rules.h"
#include "common/result.h"

namespace tessary {

// The rules of the file, or none when it cannot be read or is no valid rules document.
std::optional<Rules> load_user_rules(const std::filesystem::path& path);

// Writes {"sites": raw sites, "version": 1} as indented JSON, or removes the file for an empty
// list. The text goes to a temporary file that is then renamed over the old one, so a failed
// write leaves the old file whole. An existing file that is no valid rules document is not
// overwritten or deleted: it is renamed aside first (to "<name>.invalid", "<name>.invalid-2"...).
// The error is the system's text of the input/output failure. `file_known_valid`: the caller has
// just read the file as a valid rules document, so it is not read again to decide.
Result<void> save_user_rules(const std::filesystem::path& path,
                             const std::vector<SortedJson>& raw_sites,
                             bool file_known_valid = false);

// The effective set: the user's sites first (the file's last entry first), each replacing the
// built-in site of its id, then the built-in sites in document order; the built-in version and
// interstitial hosts.
Rules merge_builtin_rules(std::optional<Rules> user_rules);

}  // namespace tessary
