/*
 * Converts HTML fragments and escaped script strings to plain text. html_to_text drives the path:
 * replace_in_order applies fixed script-escape and line-break substitutions, decode_entities runs
 * before and after tags_to_spaces, and normalize_lines tidies the result line by line through
 * append_collapsed_line. No state is shared, and each function returns a new string.
 */
#include "archiving/text_cleanup.h"

#include <array>

#include "common/unicode_text.h"

namespace tessary {
namespace {

// Each tag becomes one space; a "<" without a later ">" ends the work.
std::string tags_to_spaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (true) {
    // Example: "x<i>y<z" gives "x y<z": the closed tag becomes one space, and the unclosed "<z" is
    // copied as it stands.
    const std::size_t open = text.find('<', at);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('>', open + 1);
    if (close == std::string_view::npos) break;
    out.append(text.substr(at, open - at));
    out += ' ';
    at = close + 1;
  }
  out.append(text.substr(at));
  return out;
}

// Appends the pieces of one line between spaces, tabs and no-break spaces, joined by one space.
void append_collapsed_line(std::string& out, std::string_view line) {
  bool pending = false;
  bool any = false;
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t gap = 0;
    if (line[at] == ' ' || line[at] == '\t') {
      gap = 1;
    } else if (line.compare(at, 2, "\xC2\xA0") == 0) {
      gap = 2;
    }
    if (gap) {
      // A gap only sets a pending space once a piece has been written, so leading and trailing
      // gaps add nothing: " a\t\tb " gives "a b".
      pending = any;
      at += gap;
      continue;
    }
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' &&
           line.compare(end, 2, "\xC2\xA0") != 0) {
      ++end;
    }
    if (pending) out += ' ';
    out.append(line.substr(at, end - at));
    any = true;
    pending = false;
    at = end;
  }
}

}  // namespace

std::string replace_every(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t at = 0;
  std::size_t hit = text.find(from);
  // With no hit the text is returned as a copy; otherwise each search starts after the last
  // replacement, so inserted `to` text is never searched again.
  if (hit == std::string_view::npos) return std::string(text);
  out.reserve(text.size());
  while (hit != std::string_view::npos) {
    out.append(text.substr(at, hit - at));
    out.append(to);
    at = hit + from.size();
    hit = text.find(from, at);
  }
  out.append(text.substr(at));
  return out;
}

std::string replace_in_order(std::string_view text, std::span<const Replacement> replacements) {
  std::string current(text);
  for (const auto& [from, to] : replacements) {
    // The find test skips rebuilding the string for pairs that do not occur.
    if (current.find(from) != std::string::npos) current = replace_every(current, from, to);
  }
  return current;
}

std::string decode_entities(std::string_view text) {
  // Order matters: &amp; comes last, so "&amp;lt;" decodes once to "&lt;" and not on to "<".
  static constexpr std::array<Replacement, 7> kEntities{{
      {"&lt;", "<"},
      {"&gt;", ">"},
      {"&quot;", "\""},
      {"&#39;", "'"},
      {"&#x27;", "'"},
      {"&nbsp;", " "},
      {"&amp;", "&"},
  }};
  return replace_in_order(text, kEntities);
}

std::string html_to_text(std::string_view text) {
  static constexpr std::array<Replacement, 7> kEscapes{{
      {"\\x26", "&"},
      {"\\x0a", "\n"},
      {"\\n", "\n"},
      {"\\u002F", "/"},
      {"<br>", "\n"},
      {"<br/>", "\n"},
      {"&lt;br&gt;", "\n"},
  }};
  std::string current = decode_entities(replace_in_order(text, kEscapes));
  if (current.find('<') != std::string::npos) current = tags_to_spaces(current);
  // The first decode turns "&lt;b&gt;" into a tag that tags_to_spaces then blanks; this second
  // decode turns what the first produced, such as "&lt;" from "&amp;lt;", into text.
  current = decode_entities(current);
  return normalize_lines(current);
}

std::string normalize_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool last_kept_empty = false;
  bool first = true;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    const bool has_break = end != std::string_view::npos;
    if (!has_break) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (has_break && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string collapsed;
    append_collapsed_line(collapsed, line);
    const bool empty = collapsed.empty();
    // The first line is always kept; a later empty line is dropped when the line kept before it
    // was also empty, so "a\n\n\n b" gives "a\n\nb". A CR is removed only before an LF.
    if (!(empty && last_kept_empty && !first)) {
      if (!first) out += '\n';
      out += collapsed;
      first = false;
      last_kept_empty = empty;
    }
    at = has_break ? end + 1 : text.size();
  }
  return std::string(trim_unicode(out));
}

}  // namespace tessary
