/*
 * Finds value boundaries in JSON text by byte offsets, assuming the text is valid JSON.
 * `json_value_end` skips a string to its closing quote, a scalar to the next delimiter, and an
 * object or array by counting brackets outside strings. `for_each_value` walks a container's
 * members or elements with it, and the two public functions adapt that walk to member and element
 * callbacks.
 */
#include "archiving/json_spans.h"

namespace tessary {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skip_space(std::string_view text, std::size_t at) {
  while (at < text.size() && is_space(text[at])) ++at;
  return at;
}

// One past the closing quote of the string whose opening quote is at `at`.
std::size_t string_end(std::string_view text, std::size_t at) {
  // A backslash skips itself and the next byte, so in "a\"b" the escaped quote does not end the
  // string. An unclosed string ends at the text's end.
  for (++at; at < text.size();) {
    at = text.find_first_of("\"\\", at);
    if (at == std::string_view::npos) return text.size();
    if (text[at] == '"') return at + 1;
    at += 2;
  }
  return text.size();
}

// Calls `each` with each value of the object or array whose bracket is at `open`, the value's
// start past the name and colon for an object; returns nothing.
template <typename Each>
void for_each_value(std::string_view text, std::size_t open, Each&& each) {
  const bool object = text[open] == '{';
  std::size_t at = skip_space(text, open + 1);
  // An empty container, "{}" or "[ ]", calls `each` zero times.
  if (at >= text.size() || text[at] == '}' || text[at] == ']') return;
  while (at < text.size()) {
    TextSpan name;
    if (object) {
      name = {at, string_end(text, at)};
      // The +1 steps over the colon, which valid JSON puts next, after any white space.
      at = skip_space(text, name.end) + 1;  // the colon
      at = skip_space(text, at);
    }
    const TextSpan value{at, json_value_end(text, at)};
    each(name, value);
    at = skip_space(text, value.end);
    if (at >= text.size() || text[at] != ',') return;
    at = skip_space(text, at + 1);
  }
}

}  // namespace

std::size_t json_value_end(std::string_view text, std::size_t at) {
  if (at >= text.size()) return text.size();
  const char first = text[at];
  if (first == '"') return string_end(text, at);
  // A number, true, false or null ends at white space, a comma or a closing bracket. So in "12]"
  // the value 12 ends at the ']'.
  if (first != '{' && first != '[') {
    while (at < text.size() && !is_space(text[at]) && text[at] != ',' && text[at] != ']' &&
           text[at] != '}') {
      ++at;
    }
    return at;
  }
  // Brackets are counted only outside strings, because a string is skipped whole. Traced on
  // "[1,[2]]": depth goes 1, 2, 1, then 0 at the last ']', and the end is 7.
  std::size_t depth = 0;
  while (at < text.size()) {
    at = text.find_first_of("\"{}[]", at);
    if (at == std::string_view::npos) return text.size();
    switch (text[at]) {
      case '"':
        at = string_end(text, at);
        continue;
      case '{':
      case '[':
        ++depth;
        break;
      default:
        if (--depth == 0) return at + 1;
    }
    ++at;
  }
  return text.size();
}

void for_each_json_member(std::string_view text, std::size_t open,
                          const std::function<void(TextSpan name, TextSpan value)>& each) {
  for_each_value(text, open, each);
}

void for_each_json_element(std::string_view text, std::size_t open,
                           const std::function<void(TextSpan element)>& each) {
  // Arrays go through the same walk, and the empty name is dropped.
  for_each_value(text, open, [&](TextSpan, TextSpan value) { each(value); });
}

}  // namespace tessary
