#pragma once
// Reading texts out of a parsed page by CSS selectors and meta tags.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archiving/html_document.h"

namespace tessary {

// The first non-empty text of the elements matched by the selectors, tried in order: an element's
// "content" attribute when it has one, else its text nodes joined by line breaks, both through
// `normalize_lines`. Selectors that do not parse are skipped.
std::optional<std::string> select_first_text(const HtmlDocument& document,
                                             const std::vector<std::string>& selectors);

// The trimmed, non-empty "content" of the first meta element whose property or name attribute is
// the name.
std::optional<std::string> meta_content(const HtmlDocument& document, std::string_view name);

}  // namespace tessary
