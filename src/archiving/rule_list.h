#pragma once
// The list of effective site rules that the pages show.
#include "archiving/rules.h"
#include "common/json.h"

namespace tessary {

// The name shown for a rule: its own "name", else the display name of a built-in id, else the id.
std::string rule_display_name(const SiteRule& site);

// [{"id", "name", "version", "imported", "hosts"}, ...] in effective order.
Json rule_list(const Rules& rules);

}  // namespace tessary
