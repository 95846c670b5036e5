#pragma once
// Untyped JSON values keep their members in insertion order; records are written in declared order.
#include <nlohmann/json.hpp>

namespace tessary {
using Json = nlohmann::ordered_json;
}
