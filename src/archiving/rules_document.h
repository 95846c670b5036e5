#pragma once
// Rules documents: {"version", "interstitialHosts", "sites"}, or one site object with an "id".
#include <string_view>

#include "archiving/rules.h"
#include "common/result.h"

namespace tessary {

// Reads a rules document. Errors: "不是有效的 JSON：{}", "JSON 中没有 sites 规则列表",
// "规则格式不正确：{}". The raw sites are copies of the "sites" elements; no imported ids.
Result<Rules> parse_rules_json(std::string_view text);

// Reads one site rule (object or array form); the error describes the first mismatch.
Result<SiteRule> read_site_rule(const SortedJson& value);

// Parses JSON text into a value whose objects keep byte order; the error names line and column.
Result<SortedJson> parse_sorted_json(std::string_view text);

}  // namespace tessary
