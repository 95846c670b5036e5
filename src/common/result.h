#pragma once
// Failures travel as values: a result or one user-facing error text. A cause is appended after a
// full-width colon, as in "无法保存到系统钥匙串：{cause}".
#include <expected>
#include <string>
#include <string_view>

namespace tessary {

template <class T>
using Result = std::expected<T, std::string>;

inline std::unexpected<std::string> fail(std::string text) {
  return std::unexpected(std::move(text));
}

// A failure that code branches on: a kind beside the text the user sees. The text stays the
// sentence the pages know; only the code looks at the kind.
template <class Kind>
struct Failure {
  Kind kind;
  std::string text;
};

template <class T, class Kind>
using KindResult = std::expected<T, Failure<Kind>>;

template <class Kind>
std::unexpected<Failure<Kind>> fail(Kind kind, std::string text) {
  return std::unexpected(Failure<Kind>{kind, std::move(text)});
}

inline std::string with_cause(std::string_view text, std::string_view cause) {
  std::string out(text);
  out += "：";
  out += cause;
  return out;
}

}  // namespace tessary
