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

// Parsing time grows with the page's size alone, whatever its markup: the tree builder's work per
// tag grows with the elements it holds open, and appending text to a text node copies the whole
// node, so while a page is parsed:
// - a start tag that comes while 512 elements are open (or 512 entries wait in the builder's list
//   of formatting elements) is read as a comment, as if it were not there, and so is the end tag
//   that would close it; the text inside stays, in the deepest element kept;
// - a formatting start tag (a, b, em, font, ...) that comes while 64 entries wait in that list is
//   read the same way;
// - a text node takes at most 16 appended pieces (text split by tags the builder ignores, such as
//   stray end tags); after that an empty comment ends it and the next piece starts a new node.
// Pages within these bounds parse as they would without them. The page's size is not capped here.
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

}  // namespace tessary
