#include "library/item_array_split.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "library/parallel_parts.h"

namespace tessary {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// One 64-byte block of the text as bit masks, bit i for byte i.
struct Block {
  std::uint64_t quote = 0;
  std::uint64_t backslash = 0;
  std::uint64_t open = 0;   // '{' or '['
  std::uint64_t close = 0;  // '}' or ']'
  std::uint64_t comma = 0;
};

Block classify(const char* p) {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i comma = _mm_set1_epi8(',');
  // '[' and ']' are '{' and '}' without the bit 0x20.
  const __m128i fold = _mm_set1_epi8(0x20);
  const __m128i open = _mm_set1_epi8('{');
  const __m128i close = _mm_set1_epi8('}');
  Block block;
  for (int i = 0; i < 4; ++i) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i folded = _mm_or_si128(bytes, fold);
    auto bits = [&](__m128i hits) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits))) << (16 * i);
    };
    block.quote |= bits(_mm_cmpeq_epi8(bytes, quote));
    block.backslash |= bits(_mm_cmpeq_epi8(bytes, backslash));
    block.comma |= bits(_mm_cmpeq_epi8(bytes, comma));
    block.open |= bits(_mm_cmpeq_epi8(folded, open));
    block.close |= bits(_mm_cmpeq_epi8(folded, close));
  }
  return block;
}

// The bytes escaped by a reverse solidus: the byte after every odd-length run of them.
// `escape_next` carries whether the first byte of the next block is escaped.
std::uint64_t escaped_bytes(std::uint64_t backslash, std::uint64_t& escape_next) {
  constexpr std::uint64_t kEven = 0x5555555555555555ULL;
  backslash &= ~escape_next;  // an escaped reverse solidus starts no escape
  const std::uint64_t follows = (backslash << 1) | escape_next;
  const std::uint64_t odd_starts = backslash & ~kEven & ~follows;
  std::uint64_t even_runs_end;
  escape_next = __builtin_add_overflow(odd_starts, backslash, &even_runs_end) ? 1 : 0;
  return (kEven ^ (even_runs_end << 1)) & follows;
}

// Bit i set when an odd number of the bits 0..i are set.
std::uint64_t prefix_xor(std::uint64_t bits) {
  bits ^= bits << 1;
  bits ^= bits << 2;
  bits ^= bits << 4;
  bits ^= bits << 8;
  bits ^= bits << 16;
  bits ^= bits << 32;
  return bits;
}

// A comma, or a closing bracket that took the depth lower than it had been in the piece: the only
// places where an element of the outer array can end.
struct Mark {
  std::size_t at;
  long depth;  // relative to the piece's start: at the comma, or after the bracket
  bool comma;
};

struct PieceScan {
  long depth = 0;  // the change of depth over the whole piece
  std::vector<Mark> marks;
};

// Scans [begin, end) of `text`, which starts outside any string. False when a string does not end
// inside the piece. Reads whole 64-byte blocks, up to 63 bytes past `end` (the text is padded).
bool scan_piece(std::string_view text, std::size_t begin, std::size_t end, PieceScan& scan) {
  long depth = 0;
  long low = 0;
  std::uint64_t escape_next = 0;
  std::uint64_t in_string = 0;  // all ones when the previous block ended inside a string
  for (std::size_t at = begin; at < end; at += 64) {
    const Block block = classify(text.data() + at);
    const std::uint64_t quotes = block.quote & ~escaped_bytes(block.backslash, escape_next);
    const std::uint64_t inside = prefix_xor(quotes) ^ in_string;
    in_string = static_cast<std::uint64_t>(static_cast<std::int64_t>(inside) >> 63);
    const std::size_t valid = std::min<std::size_t>(64, end - at);
    std::uint64_t marks = (block.open | block.close | block.comma) & ~inside;
    if (valid < 64) {
      marks &= (std::uint64_t{1} << valid) - 1;
      if (inside & (std::uint64_t{1} << (valid - 1))) return false;
    } else if (at + 64 == end && in_string) {
      return false;
    }
    for (; marks != 0; marks &= marks - 1) {
      const std::size_t i = static_cast<std::size_t>(__builtin_ctzll(marks));
      const std::uint64_t bit = std::uint64_t{1} << i;
      if (block.open & bit) {
        ++depth;
      } else if (block.close & bit) {
        if (--depth < low) {
          low = depth;
          scan.marks.push_back({at + i, depth, false});
        }
      } else if (depth <= low) {
        scan.marks.push_back({at + i, depth, true});
      }
    }
  }
  scan.depth = depth;
  return true;
}

}  // namespace

std::optional<std::vector<TextSpan>> split_json_array(simdjson::padded_string_view padded,
                                                      unsigned parts) {
  const std::string_view text(padded);
  std::size_t open = 0;
  while (open < text.size() && is_space(text[open])) ++open;
  if (open == text.size() || text[open] != '[') return std::nullopt;

  // Pieces start right after a line break near every parts-th of the text.
  std::vector<std::size_t> starts{open + 1};
  for (unsigned k = 1; k < parts; ++k) {
    const std::size_t target = std::max(text.size() / parts * k, starts.back());
    const std::size_t line_end = text.find('\n', target);
    if (line_end == std::string_view::npos) break;
    if (line_end + 1 > starts.back()) starts.push_back(line_end + 1);
  }
  const std::size_t pieces = starts.size();
  starts.push_back(text.size());

  std::vector<PieceScan> scans(pieces);
  const bool scanned = run_in_parts(static_cast<unsigned>(pieces), [&](unsigned k) {
    return scan_piece(text, starts[k], starts[k + 1], scans[k]);
  });
  if (!scanned) return std::nullopt;

  // Depth 1 is inside the outer array; its closing bracket takes the depth to 0.
  std::vector<std::size_t> separators{open};
  std::optional<std::size_t> close;
  long start_depth = 1;
  for (std::size_t k = 0; k < pieces && !close; ++k) {
    for (const Mark& mark : scans[k].marks) {
      const long depth = start_depth + mark.depth;
      if (mark.comma && depth == 1) separators.push_back(mark.at);
      if (!mark.comma && depth == 0) {
        close = mark.at;
        break;
      }
    }
    start_depth += scans[k].depth;
  }
  if (!close || text[*close] != ']') return std::nullopt;
  for (std::size_t i = *close + 1; i < text.size(); ++i) {
    if (!is_space(text[i])) return std::nullopt;
  }
  separators.push_back(*close);

  std::vector<TextSpan> spans;
  spans.reserve(separators.size() - 1);
  for (std::size_t i = 0; i + 1 < separators.size(); ++i) {
    TextSpan span{separators[i] + 1, separators[i + 1]};
    while (span.begin < span.end && is_space(text[span.begin])) ++span.begin;
    while (span.end > span.begin && is_space(text[span.end - 1])) --span.end;
    if (span.begin == span.end) {
      if (separators.size() == 2) return spans;  // "[ ]": no elements
      return std::nullopt;
    }
    spans.push_back(span);
  }
  return spans;
}

}  // namespace tessary
