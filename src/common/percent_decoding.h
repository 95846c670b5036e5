#pragma once
// Percent-decoding of URL paths.
#include <string>
#include <string_view>

namespace tessary {

// Decodes every "%XX" (hexadecimal digits of either case) into its byte; a "%" not followed by two
// hexadecimal digits stays as it is. The result is raw bytes, not necessarily UTF-8.
std::string percent_decode(std::string_view text);

// The bytes as UTF-8, each ill-formed sequence (its longest valid-looking start, or one byte)
// replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace tessary
