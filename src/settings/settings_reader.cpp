/*
 * Turns settings JSON into a Settings record in two ways: the scan functions read text through
 * JsonScanner, and the take functions read an already parsed Json value. Both start from the
 * defaults and fill fields by key through kSettingFields, or by position when the input is an
 * array. std::visit picks the reader for each member type, and fields the input leaves out keep
 * their defaults.
 */
#include "settings/settings_reader.h"

#include <fmt/format.h>
#include <bitset>
#include <charconv>
#include <cstdint>
#include <limits>

#include "common/json_type_error.h"
#include "settings/settings_fields.h"
#include "settings/settings_json_scanner.h"

namespace tessary {
namespace {

constexpr int kMaxDepth = 128;
// Upper bound for every u32 field, shared by both readers.
constexpr std::uint64_t kMaxMinutes = std::numeric_limits<std::uint32_t>::max();

std::string out_of_range(std::string_view integer) {
  return fmt::format("invalid value: integer `{}`, expected u32", integer);
}

// ---- the file reader ----

// The reason for a value of the wrong type (or the syntax error met while reading that value).
std::string wrong_type(JsonScanner& in, std::string_view expected) {
  // The wrong value is still consumed so that the message can name it; if that value is itself
  // malformed, its syntax error is returned instead.
  auto found = in.describe_and_skip();
  if (!found) return found.error();
  return fmt::format("invalid type: {}, expected {}", *found, expected);
}

Result<void> scan_into(JsonScanner& in, std::string& out) {
  if (in.next() != JsonScanner::Kind::String) return fail(wrong_type(in, "a string"));
  auto s = in.string();
  if (!s) return fail(s.error());
  out = std::move(*s);
  return {};
}

Result<void> scan_into(JsonScanner& in, bool& out) {
  const auto kind = in.next();
  if (kind != JsonScanner::Kind::True && kind != JsonScanner::Kind::False) {
    return fail(wrong_type(in, "a boolean"));
  }
  auto b = in.boolean();
  if (!b) return fail(b.error());
  out = *b;
  return {};
}

Result<void> scan_into(JsonScanner& in, std::uint32_t& out) {
  if (in.next() != JsonScanner::Kind::Number) return fail(wrong_type(in, "u32"));
  auto n = in.number();
  if (!n) return fail(n.error());
  // A fraction or exponent is refused even when the value is whole, so 30.0 and 3e1 fail as
  // floating point.
  if (!n->integral)
    return fail(fmt::format("invalid type: floating point `{}`, expected u32", n->text));
  // The sign is removed before parsing and checked afterwards, so -0 is accepted as 0 while -5
  // fails as out of range. 4294967296 parses but exceeds kMaxMinutes, and a number too large even
  // for 64 bits makes from_chars fail, which is also reported as out of range.
  std::string_view digits = n->text.substr(n->negative ? 1 : 0);
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || value > kMaxMinutes || (n->negative && value != 0)) {
    return fail(out_of_range(n->text));
  }
  out = static_cast<std::uint32_t>(value);
  return {};
}

Result<void> scan_into(JsonScanner& in, std::vector<std::string>& out) {
  if (in.next() != JsonScanner::Kind::Array) return fail(wrong_type(in, "a sequence"));
  if (auto r = in.open('['); !r) return r;
  std::vector<std::string> list;
  if (!in.peek_is(']')) {
    for (;;) {
      // Each element must be a string; the list is built separately and assigned only on success,
      // so a failure leaves the field unchanged.
      if (auto r = scan_into(in, list.emplace_back()); !r) return r;
      auto again = in.more(']');
      if (!again) return fail(again.error());
      if (!*again) break;
    }
  }
  if (auto r = in.close(']'); !r) return r;
  out = std::move(list);
  return {};
}

Result<void> scan_field(JsonScanner& in, Settings& s, const SettingField& field) {
  return std::visit([&](auto member) { return scan_into(in, s.*member); }, field.member);
}

Result<void> scan_object(JsonScanner& in, Settings& s) {
  // One bit per field marks keys already read, so a repeated known key fails, while repeated
  // unknown keys are simply skipped.
  std::bitset<kSettingFields.size()> seen;
  auto read = read_members(in, [&](const std::string& key) -> Result<void> {
    const int index = setting_index(key);
    // An unknown key's value is still parsed while it is skipped, so its syntax must be valid.
    if (index < 0) return in.skip();
    if (seen.test(index)) return fail(fmt::format("duplicate field `{}`", key));
    seen.set(index);
    return scan_field(in, s, kSettingFields[index]);
  });
  if (!read) return read;
  return in.close('}');
}

Result<void> scan_array(JsonScanner& in, Settings& s) {
  if (auto r = in.open('['); !r) return r;
  std::size_t count = 0;
  if (!in.peek_is(']')) {
    for (;;) {
      // Elements map to fields by position: a 37th element fails before it is read, and a shorter
      // array leaves the remaining fields at their defaults.
      if (count == kSettingFields.size()) {
        return fail(fmt::format("invalid length, expected at most {} elements in array",
                                kSettingFields.size()));
      }
      if (auto r = scan_field(in, s, kSettingFields[count++]); !r) return r;
      auto again = in.more(']');
      if (!again) return fail(again.error());
      if (!*again) break;
    }
  }
  return in.close(']');
}

Result<Settings> scan_settings(JsonScanner& in) {
  Settings s = default_settings();
  Result<void> read;
  switch (in.next()) {
    case JsonScanner::Kind::Object:
      read = scan_object(in, s);
      break;
    case JsonScanner::Kind::Array:
      read = scan_array(in, s);
      break;
    case JsonScanner::Kind::End:
      return fail(in.error("EOF while parsing a value"));
    case JsonScanner::Kind::Invalid:
      return fail(in.error("expected value"));
    default:
      // A top-level string, number, boolean or null is described, giving for example "invalid
      // type: null, expected struct Settings".
      return fail(wrong_type(in, "struct Settings"));
  }
  if (!read) return fail(read.error());
  return s;
}

// ---- the value reader ----

Result<void> take_into(const Json& v, std::string& out) {
  if (!v.is_string()) return fail(invalid_type(v, "a string"));
  out = v.get<std::string>();
  return {};
}

Result<void> take_into(const Json& v, bool& out) {
  if (!v.is_boolean()) return fail(invalid_type(v, "a boolean"));
  out = v.get<bool>();
  return {};
}

Result<void> take_into(const Json& v, std::uint32_t& out) {
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    // dump gives the number's JSON text for the message.
    if (n > kMaxMinutes) return fail(out_of_range(v.dump()));
    out = static_cast<std::uint32_t>(n);
    return {};
  }
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    // A signed integer is accepted only from 0 to 4294967295, so -1 fails as out of range.
    if (n < 0 || static_cast<std::uint64_t>(n) > kMaxMinutes) return fail(out_of_range(v.dump()));
    out = static_cast<std::uint32_t>(n);
    return {};
  }
  return fail(invalid_type(v, "u32"));
}

Result<void> take_into(const Json& v, std::vector<std::string>& out) {
  if (!v.is_array()) return fail(invalid_type(v, "a sequence"));
  std::vector<std::string> list;
  list.reserve(v.size());
  for (const Json& element : v) {
    if (auto r = take_into(element, list.emplace_back()); !r) return r;
  }
  out = std::move(list);
  return {};
}

Result<void> take_field(const Json& v, Settings& s, const SettingField& field) {
  return std::visit([&](auto member) { return take_into(v, s.*member); }, field.member);
}

}  // namespace

// Unlike settings_from_file_text, this stops after the first value and does not check for trailing
// characters.
Result<Settings> parse_settings(std::string_view bytes) {
  JsonScanner in(bytes, kMaxDepth);
  return scan_settings(in);
}

Result<Settings> settings_from_file_text(std::string_view text) {
  JsonScanner in(text, kMaxDepth);
  auto s = scan_settings(in);
  if (!s) return s;
  // Only white space may follow the record, so "{}x" fails with trailing characters.
  if (in.next() != JsonScanner::Kind::End) return fail(in.error("trailing characters"));
  return s;
}

Result<Settings> settings_from_value(const Json& value) {
  Settings s = default_settings();
  if (value.is_object()) {
    // No duplicate-key check is made here, unlike scan_object, and unknown keys are passed over
    // without being looked at.
    for (const auto& [key, member] : value.items()) {
      const int index = setting_index(key);
      if (index < 0) continue;
      if (auto r = take_field(member, s, kSettingFields[index]); !r) return fail(r.error());
    }
    return s;
  }
  if (value.is_array()) {
    // An array longer than 36 fails before any field is read; a shorter one fills the first fields
    // in table order.
    if (value.size() > kSettingFields.size()) {
      return fail(fmt::format("invalid length {}, expected at most {} elements in array",
                              value.size(), kSettingFields.size()));
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (auto r = take_field(value[i], s, kSettingFields[i]); !r) return fail(r.error());
    }
    return s;
  }
  return fail(invalid_type(value, "struct Settings"));
}

}  // namespace tessary
