#pragma once
// A strict reader of JSON text, one value at a time, for the settings.json reader: unlike a tree
// parser it lets the caller see every member of an object (a repeated key included), classifies a
// number by how it is written (30 and 30.0 differ), limits nesting, and rejects every departure
// from the JSON grammar (a byte-order mark, a comment, a lone surrogate, ill-formed UTF-8 ...).
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessary {

class JsonScanner {
 public:
  enum class Kind { End, Object, Array, String, Number, True, False, Null, Invalid };

  struct Number {
    std::string_view text;  // as written
    bool integral = false;  // no fraction and no exponent
    bool negative = false;
  };

  JsonScanner(std::string_view text, int max_depth) : text_(text), max_depth_(max_depth) {}

  // Skips white space (space, tab, line feed, carriage return) and tells what comes next.
  Kind next();
  // Skips white space and takes `c` when it comes next.
  bool take(char c);
  // Skips white space and tells whether `c` comes next, without taking it.
  bool peek_is(char c);
  Result<void> expect(char c);
  // Opening and closing of an object or array; the opening counts one level of nesting.
  Result<void> open(char bracket);
  Result<void> close(char bracket);
  // After a member or element: true when another follows (a comma was taken), false when `closing`
  // comes next (not taken).
  Result<bool> more(char closing);

  Result<std::string> string();
  Result<Number> number();
  Result<bool> boolean();
  Result<void> null();
  // Reads any well-formed value and drops it.
  Result<void> skip();
  // Describes the value that comes next and skips it, for a wrong-type reason such as
  // "invalid type: null, expected a string".
  Result<std::string> describe_and_skip();

  std::size_t offset() const { return pos_; }
  // A syntax error at the current position, "{what} at line {} column {}".
  std::string error(std::string_view what) const;

 private:
  void skip_space();
  Result<void> literal(std::string_view word);
  Result<void> utf8_sequence(std::string& out);
  Result<unsigned> hex4();

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  int max_depth_;
};

// Opens an object and reads its members up to its closing brace, which is left for the caller's
// close: `member` gets each key after its colon and reads (or skips) the value.
template <class Member>
Result<void> read_members(JsonScanner& in, Member member) {
  if (auto r = in.open('{'); !r) return r;
  if (in.peek_is('}')) return {};
  for (;;) {
    if (in.next() != JsonScanner::Kind::String) return fail(in.error("key must be a string"));
    auto key = in.string();
    if (!key) return fail(key.error());
    if (auto r = in.expect(':'); !r) return r;
    if (auto r = member(std::move(*key)); !r) return r;
    auto again = in.more('}');
    if (!again) return fail(again.error());
    if (!*again) return {};
  }
}

// Reads a string value into `out`; "expected a string" for any other value.
inline Result<void> read_string_value(JsonScanner& in, std::string& out) {
  if (in.next() != JsonScanner::Kind::String) return fail(in.error("expected a string"));
  auto text = in.string();
  if (!text) return fail(text.error());
  out = std::move(*text);
  return {};
}

// The position of `key` among an object's known member names; none for an unknown key.
template <std::size_t N>
std::optional<std::size_t> member_index(const std::array<std::string_view, N>& names,
                                        std::string_view key) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == key) return i;
  }
  return std::nullopt;
}

// A whole document that is one object or one array, each form read by the caller's function;
// "expected an object or an array" for anything else, "trailing characters" after the value.
template <class T, class ObjectReader, class ArrayReader>
Result<T> read_object_or_array(std::string_view text, int max_depth, ObjectReader read_object,
                               ArrayReader read_array) {
  JsonScanner in(text, max_depth);
  T value;
  Result<void> read;
  switch (in.next()) {
    case JsonScanner::Kind::Object:
      read = read_object(in, value);
      break;
    case JsonScanner::Kind::Array:
      read = read_array(in, value);
      break;
    default:
      return fail(in.error("expected an object or an array"));
  }
  if (!read) return fail(read.error());
  if (in.next() != JsonScanner::Kind::End) return fail(in.error("trailing characters"));
  return value;
}

}  // namespace tessary
