#pragma once
// The text of an HTML note: what a reader of the page would copy out of it, as plain lines.
#include <string>
#include <string_view>

namespace tessary {

// Every text node under the document's root element, in document order (script and style text
// included), joined with "\n". Any text parses: malformed markup is repaired as browsers do,
// within bounds on the tree builder's work (elements nested over 512 deep are flattened, a text
// node built from many pieces is split), so that a hostile page cannot make parsing quadratic.
std::string html_text(std::string_view html);

}  // namespace tessary
