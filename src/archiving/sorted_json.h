#pragma once
// Untyped JSON held as a value (raw site rules, rules documents, page state): objects keep their
// members ordered by the bytes of the member names, whatever order the source text had, and are
// written in that order. nlohmann::json keeps objects in a std::map<std::string, ...>, whose
// std::less compares through char_traits<char>, that is byte by byte as unsigned values.
#include <nlohmann/json.hpp>

namespace tessary {

using SortedJson = nlohmann::json;

}  // namespace tessary
