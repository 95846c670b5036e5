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

inline std::string with_cause(std::string_view text, std::string_view cause) {
  std::string out(text);
  out += "：";
  out += cause;
  return out;
}

}  // namespace tessary
