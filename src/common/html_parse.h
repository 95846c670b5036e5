#pragma once
// Parsing HTML with Modest's tree builder so that parsing time grows with the page's size alone,
// whatever its markup: the builder's work per tag grows with the elements it holds open, and
// appending text to a text node copies the whole node, so while a page is parsed:
// - a start tag that comes while 512 elements are open (or 512 entries wait in the builder's list
//   of formatting elements) is read as a comment, as if it were not there, and so is the end tag
//   that would close it; the text inside stays, in the deepest element kept;
// - a formatting start tag (a, b, em, font, ...) that comes while 64 entries wait in that list is
//   read the same way;
// - a text node takes at most 16 appended pieces (text split by tags the builder ignores, such as
//   stray end tags); after that an empty comment ends it and the next piece starts a new node.
// Pages within these bounds parse as they would without them. The page's size is not capped here.
#include <string_view>

struct myhtml_tree;

namespace tessary {

// Parses UTF-8 HTML into a tree made and initialised by the caller (single-threaded mode).
void parse_html_bounded(myhtml_tree* tree, std::string_view html);

}  // namespace tessary
