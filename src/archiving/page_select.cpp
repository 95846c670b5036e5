/*
 * Reads text out of a parsed HTML document by selector. select_first_text tries its selectors in
 * order and, within each, the matched elements in order, giving the first text that is not empty.
 * meta_content reads the content attribute of a meta tag matched by property or by name.
 */
#include "archiving/page_select.h"

#include "archiving/text_cleanup.h"
#include "common/unicode_text.h"

namespace tessary {

std::optional<std::string> select_first_text(const HtmlDocument& document,
                                             const std::vector<std::string>& selectors) {
  for (const std::string& selector : selectors) {
    const auto elements = document.select(selector);
    if (!elements) continue;
    for (const HtmlElement& element : *elements) {
      std::string candidate;
      // An element with a content attribute gives that attribute, otherwise its text nodes joined
      // by newlines. Both go through normalize_lines, and an empty result moves on to the next
      // element.
      if (const auto content = element.attribute("content")) {
        candidate = normalize_lines(*content);
      } else {
        std::string joined;
        bool first = true;
        for (std::string_view text : element.text_nodes()) {
          if (!first) joined += '\n';
          joined.append(text);
          first = false;
        }
        candidate = normalize_lines(joined);
      }
      if (!candidate.empty()) return candidate;
    }
  }
  return std::nullopt;
}

std::optional<std::string> meta_content(const HtmlDocument& document, std::string_view name) {
  // For "og:title" this builds meta[property="og:title"], meta[name="og:title"], so either
  // attribute matches.
  std::string selector = "meta[property=\"";
  selector.append(name);
  selector += "\"], meta[name=\"";
  selector.append(name);
  selector += "\"]";
  const auto elements = document.select(selector);
  if (!elements) return std::nullopt;
  for (const HtmlElement& element : *elements) {
    const auto content = element.attribute("content");
    if (!content) continue;
    // Content made only of white space counts as absent, and the next match is tried.
    const std::string_view trimmed = trim_unicode(*content);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return std::nullopt;
}

}  // namespace tessary
