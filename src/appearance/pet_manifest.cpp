/*
 * Parses pet.json strictly through JsonScanner into a PetManifest. It accepts an object keyed by
 * the six field names or an array giving them in kFields order. Both readers go through
 * take_field, which maps a field index to its member: the first five must be strings, and creator
 * may also be null. read_object_or_array receives both readers and the depth limit.
 */
#include "appearance/pet_manifest.h"

#include <array>
#include <bitset>

#include "settings/settings_json_scanner.h"

namespace tessary {
namespace {

using Kind = JsonScanner::Kind;

// 128 levels of arrays or objects (the top one counting) make the document malformed.
constexpr int kMaxDepth = 127;

constexpr std::array<std::string_view, 6> kFields{
    "format", "id", "displayName", "description", "spritesheetPath", "creator"};
// kFields order matters: indexes 0 to 4 are the required fields and match required_field's cases,
// and creator must stay last at index 5.
constexpr std::size_t kRequiredCount = 5;  // all but creator

Result<void> wrong(JsonScanner& in, std::string_view what) {
  return fail(in.error(what));
}

std::string& required_field(PetManifest& m, std::size_t index) {
  switch (index) {
    case 0:
      return m.format;
    case 1:
      return m.id;
    case 2:
      return m.displayName;
    case 3:
      return m.description;
    default:
      return m.spritesheetPath;
  }
}

Result<void> take_field(JsonScanner& in, std::size_t index, PetManifest& m) {
  if (index < kRequiredCount) return read_string_value(in, required_field(m, index));
  if (in.next() == Kind::Null) {
    m.creator.reset();
    return in.null();
  }
  return read_string_value(in, m.creator.emplace());
}

Result<void> read_object(JsonScanner& in, PetManifest& m) {
  std::bitset<6> seen;
  auto read = read_members(in, [&](const std::string& key) -> Result<void> {
    auto index = member_index(kFields, key);
    if (!index) return in.skip();
    // A repeated known key is refused even when both values agree; unknown keys are skipped and
    // never recorded.
    if (seen.test(*index)) return wrong(in, "duplicate field");
    seen.set(*index);
    return take_field(in, *index, m);
  });
  if (!read) return read;
  for (std::size_t i = 0; i < kRequiredCount; ++i) {
    if (!seen.test(i)) return wrong(in, "missing field");
  }
  return in.close('}');
}

Result<void> read_array(JsonScanner& in, PetManifest& m) {
  if (auto r = in.open('['); !r) return r;
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    if (i > 0) {
      auto again = in.more(']');
      if (!again) return fail(again.error());
      if (!*again) {
        if (i < kRequiredCount) return wrong(in, "expected five or six elements");
        break;
      }
    }
    if (auto r = take_field(in, i, m); !r) return r;
  }
  // A comma still waiting after the elements means more follow, refused with the same message as
  // too few.
  if (in.take(',')) return wrong(in, "expected five or six elements");
  return in.close(']');
}

}  // namespace

Result<PetManifest> read_pet_manifest(std::string_view bytes) {
  return read_object_or_array<PetManifest>(bytes, kMaxDepth, read_object, read_array);
}

}  // namespace tessary
