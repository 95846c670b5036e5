#pragma once
// UTF-8 code point helpers and the percent-encoding of URL components: each component has its own
// set of code points that are written as "%XX" bytes of their UTF-8 form. (Decoding is
// common/percent_decoding.h.)
#include <cstdint>
#include <string>
#include <string_view>

#include "common/utf8.h"

namespace tessary {

enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

// Decodes UTF-8; every ill-formed sequence becomes U+FFFD.
std::u32string utf8_to_code_points(std::string_view text);

bool in_encode_set(char32_t c, EncodeSet set);
// Appends `c`, percent-encoding its UTF-8 bytes when it is in the set.
void append_percent_encoded(std::string& out, char32_t c, EncodeSet set);
std::string percent_encode(std::u32string_view text, EncodeSet set);

}  // namespace tessary
