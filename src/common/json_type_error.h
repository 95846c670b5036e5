#pragma once
// The readers' cause for a JSON value of the wrong type, e.g. "invalid type: null, expected a
// string".
#include <string>
#include <string_view>

#include "common/json.h"

namespace tessary {

std::string invalid_type(const Json& found, std::string_view expected);

}  // namespace tessary
