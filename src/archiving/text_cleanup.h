#pragma once
// Turning page markup and escaped script strings into plain text with tidy lines.
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tessary {

// Every occurrence of `from` replaced by `to`, in one pass.
std::string replace_every(std::string_view text, std::string_view from, std::string_view to);

// Each pair's first text replaced by its second, pair after pair, each on the result of the one
// before.
using Replacement = std::pair<std::string_view, std::string_view>;
std::string replace_in_order(std::string_view text, std::span<const Replacement> replacements);

// The seven entities &lt; &gt; &quot; &#39; &#x27; &nbsp; &amp;, one after the other.
std::string decode_entities(std::string_view text);

// An HTML fragment or escaped script string as plain text: script escapes, line-break tags,
// entities, other tags as spaces, then `normalize_lines`.
std::string html_to_text(std::string_view text);

// Lines split at LF (CRLF too); spaces, tabs and no-break spaces inside a line collapsed to one
// space; runs of empty lines made one; the whole trimmed.
std::string normalize_lines(std::string_view text);

}  // namespace tessary
