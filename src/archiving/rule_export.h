#pragma once
// Writing one site rule, or the example rules document, to a file the user chose.
#include <filesystem>
#include <string_view>

#include "app/app_state.h"
#include "archiving/rules.h"
#include "common/result.h"

namespace tessary {

// The example rules document: twelve lines, each ended by a line feed.
std::string_view example_rules_document();

// The raw site of the first effective rule with the id, as an object with its "version" set (the
// rule's own, else the set's), written indented. Error: "找不到这条规则" or the write's failure.
Result<void> export_rule(const Rules& rules, std::string_view id,
                         const std::filesystem::path& dest);

Result<void> export_rule_example(const std::filesystem::path& dest);

// Writes the bytes to a uniquely named temporary file beside `dest`, syncs it and renames it over
// `dest`; on failure `dest` stays as it was. The error is the system's text.
Result<void> write_export_file(const std::filesystem::path& dest, std::string_view bytes);

}  // namespace tessary
