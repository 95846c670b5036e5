/*
 * Reads and writes the pet window's saved coordinates as a tiny JSON file. parse_saved drives a
 * JsonScanner over the text, dispatching on the first token to scan_object or scan_array (both
 * built on scan_number), and then requires the end of input. saved_text writes the compact object
 * form. read_saved_position and write_saved_position wrap these with the file path, a finiteness
 * check and an atomic replace.
 */
#include "shell/pet_position.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/whole_file.h"
#include "settings/settings_json_scanner.h"

namespace tessary {
namespace {

// The file holds two numbers; anything nested deeper than this is not a position.
constexpr int kMaxDepth = 128;

std::optional<double> scan_number(JsonScanner& in) {
  // Only a number token is accepted; a string such as "12" is rejected, not converted.
  if (in.next() != JsonScanner::Kind::Number) return std::nullopt;
  auto n = in.number();
  if (!n) return std::nullopt;
  double value = 0;
  const char* end = n->text.data() + n->text.size();
  // from_chars must consume the whole token text. A value out of a double's range reports an error
  // code, so the read fails.
  auto [stop, ec] = std::from_chars(n->text.data(), end, value);
  if (ec != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<Saved> scan_object(JsonScanner& in) {
  std::optional<double> x, y;
  auto read = read_members(in, [&](const std::string& key) -> Result<void> {
    // Unknown keys have their value skipped so that a later x or y can still be found.
    if (key != "x" && key != "y") return in.skip();
    std::optional<double>& slot = key == "x" ? x : y;
    // Returning a failure stops read_members, so {"x":1,"x":2} yields none rather than either
    // value.
    if (slot) return fail(std::string("repeated coordinate"));
    slot = scan_number(in);
    if (!slot) return fail(std::string("not a number"));
    return {};
  });
  // Both coordinates are required: {"x":1} fails even though the object is well formed.
  if (!read || !in.close('}') || !x || !y) return std::nullopt;
  return Saved{*x, *y};
}

std::optional<Saved> scan_array(JsonScanner& in) {
  if (!in.open('[')) return std::nullopt;
  auto x = scan_number(in);
  if (!x) return std::nullopt;
  auto again = in.more(']');
  // more(']') reports whether another element follows; false after the first number means a
  // one-element array such as [5], which is rejected.
  if (!again || !*again) return std::nullopt;
  auto y = scan_number(in);
  if (!y) return std::nullopt;
  again = in.more(']');
  // After y the array must end: [1,2,3] sees a third element and fails.
  if (!again || *again || !in.close(']')) return std::nullopt;
  return Saved{*x, *y};
}

void append_number(std::string& out, double value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  // Without a precision argument, to_chars writes the shortest text that reads back as the same
  // double, for example 0.1 as "0.1". On an error, end is taken as buffer, so nothing is appended.
  out.append(buffer, ec == std::errc() ? end : buffer);
}

}  // namespace

std::filesystem::path pet_position_path(const std::filesystem::path& app_data_dir) {
  return app_data_dir / "pet-position.json";
}

std::optional<Saved> parse_saved(std::string_view text) {
  JsonScanner in(text, kMaxDepth);
  std::optional<Saved> saved;
  switch (in.next()) {
    case JsonScanner::Kind::Object:
      saved = scan_object(in);
      break;
    case JsonScanner::Kind::Array:
      saved = scan_array(in);
      break;
    default:
      return std::nullopt;
  }
  // Any token after the value, for example a second object, makes the whole text invalid.
  if (!saved || in.next() != JsonScanner::Kind::End) return std::nullopt;
  return saved;
}

std::string saved_text(const Saved& saved) {
  std::string out = "{\"x\":";
  append_number(out, saved.x);
  out += ",\"y\":";
  append_number(out, saved.y);
  out += '}';
  return out;
}

std::optional<Saved> read_saved_position(const std::filesystem::path& app_data_dir) {
  auto text = platform::read_whole_file(pet_position_path(app_data_dir));
  // A failed read and a read that produced no text both give none.
  if (!text || !*text) return std::nullopt;
  auto saved = parse_saved(**text);
  // Only finite coordinates are returned to callers.
  if (!saved || !std::isfinite(saved->x) || !std::isfinite(saved->y)) return std::nullopt;
  return saved;
}

platform::FileResult<void> write_saved_position(const std::filesystem::path& app_data_dir,
                                                const Saved& saved) {
  std::error_code ignored;
  // Folder creation errors are ignored here; write_file_atomically then reports any failure to
  // place the file.
  std::filesystem::create_directories(app_data_dir, ignored);
  return platform::write_file_atomically(pet_position_path(app_data_dir), saved_text(saved));
}

}  // namespace tessary
