/*
 * Reads JSON by moving pos_ forward through text_, skipping white space before each token. Callers
 * peek with next and then call the matching reader. Objects and arrays are entered with open and
 * left with close, which keep depth_ within max_depth_. skip and describe_and_skip walk a whole
 * value with the same readers. error turns pos_ into a line and column for every failure.
 */
#include "settings/settings_json_scanner.h"

#include <fmt/format.h>

#include "common/ascii.h"
#include "common/json_text.h"
#include "common/utf8.h"

namespace tessary {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

// Only the four JSON white-space bytes are skipped; anything else, such as a byte-order mark or a
// comment, stays in place for next to report as Invalid.
void JsonScanner::skip_space() {
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    ++pos_;
  }
}

// Looks at one byte without moving past it, so a 't' only predicts true; the whole word is checked
// later by literal.
JsonScanner::Kind JsonScanner::next() {
  skip_space();
  if (pos_ >= text_.size()) return Kind::End;
  switch (text_[pos_]) {
    case '{':
      return Kind::Object;
    case '[':
      return Kind::Array;
    case '"':
      return Kind::String;
    case 't':
      return Kind::True;
    case 'f':
      return Kind::False;
    case 'n':
      return Kind::Null;
    default:
      return text_[pos_] == '-' || is_digit(text_[pos_]) ? Kind::Number : Kind::Invalid;
  }
}

bool JsonScanner::take(char c) {
  skip_space();
  if (pos_ < text_.size() && text_[pos_] == c) {
    ++pos_;
    return true;
  }
  return false;
}

bool JsonScanner::peek_is(char c) {
  skip_space();
  return pos_ < text_.size() && text_[pos_] == c;
}

Result<void> JsonScanner::expect(char c) {
  if (take(c)) return {};
  // At the end of the text the message says EOF instead of naming the missing character.
  if (pos_ >= text_.size()) return fail(error("EOF while parsing"));
  return fail(error(fmt::format("expected `{}`", c)));
}

Result<void> JsonScanner::open(char bracket) {
  if (auto r = expect(bracket); !r) return r;
  // The depth is counted after the bracket is taken, so with max_depth_ 128 the 129th nested
  // opening fails with the position just after it.
  if (++depth_ > max_depth_) return fail(error("recursion limit exceeded"));
  return {};
}

Result<void> JsonScanner::close(char bracket) {
  if (auto r = expect(bracket); !r) return r;
  --depth_;
  return {};
}

Result<bool> JsonScanner::more(char closing) {
  if (take(',')) return true;
  // The closing bracket is only peeked, so the caller's close takes it and lowers the depth.
  if (peek_is(closing)) return false;
  if (pos_ >= text_.size()) return fail(error("EOF while parsing"));
  return fail(error(fmt::format("expected `,` or `{}`", closing)));
}

Result<unsigned> JsonScanner::hex4() {
  unsigned v = 0;
  for (int i = 0; i < 4; ++i) {
    if (pos_ >= text_.size()) return fail(error("EOF while parsing a string"));
    // pos_ moves past the byte before it is checked, so the error for a bad hex digit points just
    // after that digit.
    const int digit = hex_digit_value(text_[pos_++]);
    if (digit < 0) return fail(error("invalid escape"));
    v = (v << 4) | static_cast<unsigned>(digit);
  }
  return v;
}

// One multi-byte UTF-8 sequence, whole and well-formed.
Result<void> JsonScanner::utf8_sequence(std::string& out) {
  const Utf8Sequence seq = utf8_sequence_at(text_, pos_);
  // A zero length means the lead byte cannot start a sequence. The length check comes before
  // whole(), so a sequence cut off by the end of the text is reported as EOF rather than as a bad
  // code point.
  if (seq.length == 0) return fail(error("invalid unicode code point"));
  if (pos_ + seq.length > text_.size()) return fail(error("EOF while parsing a string"));
  if (!seq.whole()) return fail(error("invalid unicode code point"));
  out.append(text_.substr(pos_, seq.length));
  pos_ += seq.length;
  return {};
}

Result<std::string> JsonScanner::string() {
  if (auto r = expect('"'); !r) return fail(r.error());
  std::string out;
  for (;;) {
    if (pos_ >= text_.size()) return fail(error("EOF while parsing a string"));
    const char c = text_[pos_];
    const auto u = static_cast<unsigned char>(c);
    if (c == '"') {
      ++pos_;
      return out;
    }
    // Raw bytes below 0x20, tab and line feed included, must appear escaped inside a JSON string.
    if (u < 0x20) {
      return fail(error("control character (\\u0000-\\u001F) found while parsing a string"));
    }
    // A byte of 0x80 or more starts a multi-byte sequence, which is taken whole and copied as
    // written before the loop goes on.
    if (u >= 0x80) {
      if (auto r = utf8_sequence(out); !r) return fail(r.error());
      continue;
    }
    ++pos_;
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (pos_ >= text_.size()) return fail(error("EOF while parsing a string"));
    switch (text_[pos_++]) {
      case '"':
        out.push_back('"');
        break;
      case '\\':
        out.push_back('\\');
        break;
      case '/':
        out.push_back('/');
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'u': {
        auto cp = hex4();
        if (!cp) return fail(cp.error());
        // A trailing surrogate may only come right after a leading one, so on its own it is
        // refused.
        if (*cp >= 0xDC00 && *cp <= 0xDFFF) {
          return fail(error("lone trailing surrogate in hex escape"));
        }
        if (*cp >= 0xD800 && *cp <= 0xDBFF) {
          if (text_.substr(pos_, 2) != "\\u") {
            return fail(error("lone leading surrogate in hex escape"));
          }
          pos_ += 2;
          auto low = hex4();
          if (!low) return fail(low.error());
          if (*low < 0xDC00 || *low > 0xDFFF) {
            return fail(error("lone leading surrogate in hex escape"));
          }
          *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
        }
        append_utf8(out, *cp);
        break;
      }
      default:
        return fail(error("invalid escape"));
    }
  }
}

Result<JsonScanner::Number> JsonScanner::number() {
  skip_space();
  const std::size_t start = pos_;
  Number n;
  const auto digits = [&] {
    std::size_t from = pos_;
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    return pos_ > from;
  };
  if (pos_ < text_.size() && text_[pos_] == '-') {
    n.negative = true;
    ++pos_;
  }
  // A leading 0 takes no more integer digits, so in "012" the number ends after the 0 and the 12
  // is left as the next token.
  if (pos_ < text_.size() && text_[pos_] == '0') {
    ++pos_;
  } else if (!digits()) {
    return fail(error("invalid number"));
  }
  // A fraction and an exponent each need at least one digit, so "1." and "1e" fail, while
  // "-0.5e+3" is read whole with integral false and negative true.
  n.integral = true;
  if (pos_ < text_.size() && text_[pos_] == '.') {
    ++pos_;
    n.integral = false;
    if (!digits()) return fail(error("invalid number"));
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    ++pos_;
    n.integral = false;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (!digits()) return fail(error("invalid number"));
  }
  // Only the text is kept, with its sign and form, so 30 and 30.0 stay distinguishable and no
  // conversion or size limit applies here.
  n.text = text_.substr(start, pos_ - start);
  return n;
}

Result<void> JsonScanner::literal(std::string_view word) {
  skip_space();
  if (text_.substr(pos_, word.size()) != word) return fail(error("expected value"));
  pos_ += word.size();
  return {};
}

Result<bool> JsonScanner::boolean() {
  // Relies on next having been checked: anything not starting with 't' is tried as false, so any
  // other value fails with "expected value".
  if (next() == Kind::True) {
    if (auto r = literal("true"); !r) return fail(r.error());
    return true;
  }
  if (auto r = literal("false"); !r) return fail(r.error());
  return false;
}

Result<void> JsonScanner::null() {
  return literal("null");
}

Result<void> JsonScanner::skip() {
  switch (next()) {
    case Kind::Object: {
      if (auto r = open('{'); !r) return r;
      if (!peek_is('}')) {
        for (;;) {
          if (next() != Kind::String) return fail(error("key must be a string"));
          if (auto k = string(); !k) return fail(k.error());
          if (auto r = expect(':'); !r) return r;
          if (auto r = skip(); !r) return r;
          auto again = more('}');
          if (!again) return fail(again.error());
          if (!*again) break;
        }
      }
      return close('}');
    }
    case Kind::Array: {
      if (auto r = open('['); !r) return r;
      if (!peek_is(']')) {
        for (;;) {
          if (auto r = skip(); !r) return r;
          auto again = more(']');
          if (!again) return fail(again.error());
          if (!*again) break;
        }
      }
      return close(']');
    }
    case Kind::String: {
      auto s = string();
      if (!s) return fail(s.error());
      return {};
    }
    case Kind::Number: {
      auto n = number();
      if (!n) return fail(n.error());
      return {};
    }
    case Kind::True:
      return literal("true");
    case Kind::False:
      return literal("false");
    case Kind::Null:
      return literal("null");
    case Kind::End:
      return fail(error("EOF while parsing a value"));
    case Kind::Invalid:
      break;
  }
  return fail(error("expected value"));
}

Result<std::string> JsonScanner::describe_and_skip() {
  switch (next()) {
    case Kind::String: {
      auto s = string();
      if (!s) return fail(s.error());
      return "string " + json_string(*s);
    }
    case Kind::Number: {
      auto n = number();
      if (!n) return fail(n.error());
      return fmt::format("{} `{}`", n->integral ? "integer" : "floating point", n->text);
    }
    case Kind::True:
    case Kind::False: {
      auto b = boolean();
      if (!b) return fail(b.error());
      return fmt::format("boolean `{}`", *b);
    }
    case Kind::Null: {
      if (auto r = null(); !r) return fail(r.error());
      return std::string("null");
    }
    case Kind::Array:
    case Kind::Object: {
      // next does not move pos_, so calling it again still sees the bracket that chose this case.
      const bool array = next() == Kind::Array;
      if (auto r = skip(); !r) return fail(r.error());
      return std::string(array ? "sequence" : "map");
    }
    case Kind::End:
      return fail(error("EOF while parsing a value"));
    case Kind::Invalid:
      break;
  }
  return fail(error("expected value"));
}

std::string JsonScanner::error(std::string_view what) const {
  std::size_t line = 1, column = 0;
  for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
    if (text_[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return fmt::format("{} at line {} column {}", what, line, column + 1);
}

}  // namespace tessary
