/*
 * Reads front-matter lines one by one, trimming each and taking it as a list item, a key that
 * opens a list, an inline bracketed list or a scalar; every value passes through
 * unquote_yaml_value. The only state carried between lines is the open list key, which any keyed
 * line with a value closes.
 */
#include "export/front_matter.h"

#include "common/ascii.h"
#include "common/unicode_text.h"

namespace tessary {
namespace {

// Searching resumes after each match, so replaced text is never searched again: "''''" with "''"
// replaced by "'" gives "''". `from` must be non-empty, or the search never advances.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (;;) {
    const std::size_t found = text.find(from, at);
    if (found == std::string::npos) break;
    out.append(text, at, found - at);
    out.append(to);
    at = found + from.size();
  }
  out.append(text, at);
  text = std::move(out);
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = ascii_lower(c);
  }
  return out;
}

}  // namespace

std::string unquote_yaml_value(std::string_view raw) {
  const std::string_view text = trim_unicode(raw);
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
    std::string inner(text.substr(1, text.size() - 2));
    replace_all(inner, "''", "'");
    return inner;
  }
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    std::string inner(text.substr(1, text.size() - 2));
    // Because the doubled backslash is replaced last, the three characters \\n become a backslash
    // followed by a newline.
    replace_all(inner, "\\n", "\n");
    replace_all(inner, "\\r", "\r");
    replace_all(inner, "\\t", "\t");
    replace_all(inner, "\\\"", "\"");
    replace_all(inner, "\\\\", "\\");
    return inner;
  }
  // Only a '#' after a space starts a comment: "a#b" stays whole, and "x #y" gives "x".
  const std::size_t comment = text.find(" #");
  return std::string(comment == std::string_view::npos ? text : text.substr(0, comment));
}

std::vector<std::string> parse_inline_list(std::string_view inside) {
  std::vector<std::string> items;
  std::size_t at = 0;
  for (;;) {
    const std::size_t comma = inside.find(',', at);
    std::string item = unquote_yaml_value(
        inside.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
    if (!item.empty()) items.push_back(std::move(item));
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  return items;
}

FrontMatter parse_front_matter(const std::vector<std::string_view>& lines) {
  FrontMatter out;
  std::optional<std::string> list_key;
  for (std::string_view raw : lines) {
    const std::string_view line = trim_unicode(raw);
    if (line.empty()) continue;
    if (line.size() >= 2 && line.starts_with("- ") && list_key) {
      out.lists[*list_key].push_back(unquote_yaml_value(line.substr(2)));
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    // The split is at the first ':', so "time: 10:30" keeps "10:30" as its value.
    std::string key = lower_ascii(trim_unicode(line.substr(0, colon)));
    const std::string_view value = trim_unicode(line.substr(colon + 1));
    if (value.empty()) {
      out.lists[key];  // an existing list stays
      list_key = std::move(key);
    } else if (value.front() == '[' && value.back() == ']') {
      out.lists[key] = parse_inline_list(value.substr(1, value.size() - 2));
      list_key.reset();
    } else {
      out.scalars[key] = unquote_yaml_value(value);
      list_key.reset();
    }
  }
  return out;
}

// An empty list still counts, so "tags:" with no items differs from having no tags key.
std::optional<std::vector<std::string>> front_matter_tags(
    const std::map<std::string, std::vector<std::string>>& lists) {
  const auto found = lists.find("tags");
  if (found == lists.end()) return std::nullopt;
  return found->second;
}

}  // namespace tessary
