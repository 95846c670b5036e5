#pragma once
// A parsed HTML page and CSS selector queries over it, on Modest (myhtml builds the tree the way
// browsers do, mycss reads selector lists, the finder matches them). The only place that knows
// Modest: everything else sees elements, attributes and text nodes.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct myhtml_tree_node;

namespace tessary {

class HtmlElement {
 public:
  explicit HtmlElement(myhtml_tree_node* node) : node_(node) {}
  // The attribute's value ("" when present without one), none when absent.
  std::optional<std::string_view> attribute(std::string_view name) const;
  // Every text node below the element, in document order.
  std::vector<std::string_view> text_nodes() const;

 private:
  myhtml_tree_node* node_;
};

// Pages are parsed with the bounds of parse_html_bounded (common/html_parse.h): parsing time grows
// with the page's size alone, whatever its markup.
class HtmlDocument {
 public:
  // Any text parses: malformed markup is repaired as browsers do.
  explicit HtmlDocument(std::string_view html);
  ~HtmlDocument();
  HtmlDocument(const HtmlDocument&) = delete;
  HtmlDocument& operator=(const HtmlDocument&) = delete;

  // The elements that match the selector list, in document order, each once; none when the
  // selector list does not parse.
  std::optional<std::vector<HtmlElement>> select(std::string_view selectors) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whether the selector list parses, with the same parser and checks as `HtmlDocument::select`.
bool selector_list_parses(std::string_view selectors);

}  // namespace tessary
