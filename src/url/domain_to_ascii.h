#pragma once
// The URL Standard's domain to ASCII (not strict): UTS #46 ToASCII, non-transitional, with bidi and
// joiner checks, without the hyphen, STD3 and DNS length rules.
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessary {

// A domain (UTF-8) in its ASCII form. Plain ASCII domains without an "xn--" label only lose their
// capitals; every other domain goes through ICU's UTS #46 processing.
Result<std::string> domain_to_ascii(std::string_view domain);

}  // namespace tessary
