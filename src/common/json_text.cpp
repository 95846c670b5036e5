/*
 * Writes a quoted JSON string by copying each run of bytes that needs no escape in one append, and
 * writing an escape for each byte that ends a run.
 */
#include "common/json_text.h"

namespace tessary {
namespace {

constexpr bool needs_escape(unsigned char c) {
  return c < 0x20 || c == '"' || c == '\\';
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;  // start of the bytes not yet written, copied in one piece
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cast keeps bytes of 0x80 and up out of the control range: as plain char they could be
    // negative and so below 0x20.
    const auto u = static_cast<unsigned char>(text[i]);
    if (!needs_escape(u)) continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (u) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out.push_back(kHex[u >> 4]);
        out.push_back(kHex[u & 0xf]);
    }
  }
  out.append(text.data() + run, text.size() - run);
  out.push_back('"');
}

std::string json_string(std::string_view text) {
  std::string out;
  // Two more than the text, for the quotes; escapes may grow it further.
  out.reserve(text.size() + 2);
  append_json_string(out, text);
  return out;
}

}  // namespace tessary
