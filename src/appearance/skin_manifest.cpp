/*
 * Reads manifest.json with JsonScanner into a SkinManifest, in one of two shapes that
 * read_object_or_array chooses between: an object read by read_object, or a ten-element array read
 * by read_array. Both send each value through take_field, which uses the field's index in kFields
 * to pick its reader and to decide whether null is allowed. Only the JSON shape is enforced here.
 */
#include "appearance/skin_manifest.h"

#include <array>
#include <bitset>
#include <charconv>

#include "settings/settings_json_scanner.h"

namespace tessary {
namespace {

using Kind = JsonScanner::Kind;

// The scanner's nesting limit, as the settings reader keeps it.
constexpr int kMaxDepth = 128;

// A field's position here is also its bit in kRequired and its case in take_field, so all three
// must change together.
constexpr std::array<std::string_view, 10> kFields{
    "format",         "schemaVersion",         "id",         "name",    "description",
    "localizedNames", "localizedDescriptions", "appearance", "artwork", "colors"};
// format, schemaVersion, id, name, appearance, artwork, colors.
constexpr std::bitset<10> kRequired{0b1110001111};

Result<void> wrong(JsonScanner& in, std::string_view what) {
  return fail(in.error(what));
}

Result<void> take_int32(JsonScanner& in, std::int32_t& out) {
  if (in.next() != Kind::Number) return wrong(in, "expected an integer");
  auto number = in.number();
  if (!number) return fail(number.error());
  if (!number->integral) return wrong(in, "expected an integer");
  const auto text = number->text;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // from_chars refuses values outside int32, such as 3000000000, as well as any text it does not
  // consume in full.
  if (ec != std::errc() || end != text.data() + text.size()) return wrong(in, "out of range");
  return {};
}

Result<void> take_texts(JsonScanner& in, LocalizedTexts& out) {
  if (in.next() != Kind::Object) return wrong(in, "expected an object");
  auto read = read_members(in, [&](std::string key) -> Result<void> {
    std::string value;
    if (auto r = read_string_value(in, value); !r) return r;
    // A language key given twice keeps its last value.
    out.insert_or_assign(std::move(key), std::move(value));
    return {};
  });
  if (!read) return read;
  return in.close('}');
}

// A null of an optional field leaves it absent; a null of a required one is refused.
Result<void> take_field(JsonScanner& in, std::size_t index, SkinManifest& m, bool& present) {
  // present is set before reading, so a value whose reader then fails still counts as given; only
  // an allowed null clears it.
  present = true;
  const bool optional = !kRequired.test(index);
  if (in.next() == Kind::Null) {
    if (!optional) return wrong(in, "a required field is null");
    present = false;
    return in.null();
  }
  switch (index) {
    case 0:
      return read_string_value(in, m.format);
    case 1:
      return take_int32(in, m.schemaVersion);
    case 2:
      return read_string_value(in, m.id);
    case 3:
      return read_string_value(in, m.name);
    case 4:
      return read_string_value(in, m.description.emplace());
    case 5:
      return take_texts(in, m.localizedNames.emplace());
    case 6:
      return take_texts(in, m.localizedDescriptions.emplace());
    case 7:
      return read_string_value(in, m.appearance);
    case 8:
      return read_string_value(in, m.artwork);
    default: {
      auto palette = read_skin_palette(in);
      if (!palette) return fail(palette.error());
      m.colors = std::move(*palette);
      return {};
    }
  }
}

Result<void> read_object(JsonScanner& in, SkinManifest& m) {
  std::bitset<10> seen;
  std::bitset<10> present;
  auto read = read_members(in, [&](const std::string& key) -> Result<void> {
    auto index = member_index(kFields, key);
    if (!index) return in.skip();
    // seen is set before the value is read, so a key given twice is refused even when its first
    // value was null.
    if (seen.test(*index)) return wrong(in, "duplicate field");
    seen.set(*index);
    bool has = false;
    if (auto r = take_field(in, *index, m, has); !r) return r;
    present.set(*index, has);
    return {};
  });
  if (!read) return read;
  // Required fields are checked after all members are read, so their order in the object does not
  // matter.
  if ((present & kRequired) != kRequired) return wrong(in, "missing field");
  return in.close('}');
}

Result<void> read_array(JsonScanner& in, SkinManifest& m) {
  if (auto r = in.open('['); !r) return r;
  // Element i is field i of kFields; more(']') tells whether another element follows, so an array
  // with fewer than ten elements gets the same refusal as a comma after the tenth.
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    if (i > 0) {
      auto again = in.more(']');
      if (!again) return fail(again.error());
      if (!*again) return wrong(in, "expected ten elements");
    }
    bool has = false;
    if (auto r = take_field(in, i, m, has); !r) return r;
  }
  if (in.take(',')) return wrong(in, "expected ten elements");
  return in.close(']');
}

}  // namespace

Result<SkinManifest> read_skin_manifest(std::string_view bytes) {
  return read_object_or_array<SkinManifest>(bytes, kMaxDepth, read_object, read_array);
}

}  // namespace tessary
