#pragma once
// The small front-matter reader of imported notes: "key: value" lines, "- item" lines under a key
// left empty, and inline "[a, b]" lists. Not a YAML parser: no nesting, no multi-line values.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

struct FrontMatter {
  std::map<std::string, std::string> scalars;             // lower-case key → value
  std::map<std::string, std::vector<std::string>> lists;  // lower-case key → items
};

// Reads the lines between the two "---" lines.
FrontMatter parse_front_matter(const std::vector<std::string_view>& lines);

// A scalar or list item: trimmed; '...' with two single quotes as one; "..." with the escapes
// \n, \r, \t, \" and a doubled backslash replaced in that order; otherwise the text before the
// first " #".
std::string unquote_yaml_value(std::string_view text);

// The pieces of an inline list's inside, split at every ",", unquoted, empty ones dropped.
std::vector<std::string> parse_inline_list(std::string_view inside);

// The list under "tags", when there is one.
std::optional<std::vector<std::string>> front_matter_tags(
    const std::map<std::string, std::vector<std::string>>& lists);

}  // namespace tessary
