/*
 * Parses the sync formats (a record, a manifest, a journal) from JSON bytes into their structs
 * with simdjson's on-demand parser, and reports any fault with its line and column. read_document
 * checks the root and what follows it, and hands the root to a type reader. Each type reader
 * builds a table of Fields whose lambdas write into the target struct. read_fields accepts the
 * value either as an object keyed by field name or as an array giving the fields in table order.
 * The Reader is passed by reference through every reader, and its doc pointer is set only once the
 * document is iterated, so faults raised before that are placed at the end of the text.
 */
#include "sync/sync_json_reader.h"

#include <fmt/format.h>
#include <simdjson.h>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>

#include "library/item_reader.h"

namespace tessary {
namespace {

namespace od = simdjson::ondemand;
using simdjson::SUCCESS;

// One read: the bytes and the document, to place a fault at its line and column.
struct Reader {
  std::string_view text;
  od::document* doc = nullptr;

  std::string located(std::string_view what) const {
    std::size_t offset = text.size();
    const char* at = nullptr;
    if (doc && doc->current_location().get(at) == SUCCESS && at >= text.data() &&
        at <= text.data() + text.size()) {
      offset = static_cast<std::size_t>(at - text.data());
    }
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    return fmt::format("{} at line {} column {}", what, line, column);
  }
  // Both overloads place the message; the second first turns a simdjson code into the library's
  // message for it.
  std::unexpected<std::string> fault(std::string_view what) const { return fail(located(what)); }
  std::unexpected<std::string> fault(simdjson::error_code error) const {
    return fault(simdjson::error_message(error));
  }
};

using FieldReader = std::function<Result<void>(od::value)>;

// `required` matters only in object form; in array form all N positions must be filled whatever it
// says.
struct Field {
  std::string_view name;
  bool required;
  FieldReader read;
};

// A value of one of the five types, in its object or its array form.
template <std::size_t N>
Result<void> read_fields(const Reader& r, od::value value, std::string_view type_name,
                         const std::array<Field, N>& fields) {
  od::json_type type;
  if (auto e = value.type().get(type)) return r.fault(e);
  // One flag per field: a second sight of a key is a duplicate fault, and an unset required flag
  // after the loop is a missing-field fault.
  std::array<bool, N> seen{};
  if (type == od::json_type::object) {
    od::object object;
    if (auto e = value.get_object().get(object)) return r.fault(e);
    for (auto field_result : object) {
      od::field field;
      if (auto e = std::move(field_result).get(field)) return r.fault(e);
      std::string_view key;
      if (auto e = field.unescaped_key().get(key)) return r.fault(e);
      for (std::size_t i = 0; i < N; ++i) {
        // A key naming no field is passed over without error.
        if (fields[i].name != key) continue;
        if (seen[i]) return r.fault(fmt::format("duplicate field `{}`", key));
        seen[i] = true;
        if (auto read = fields[i].read(field.value()); !read) return read;
        break;
      }
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (!seen[i] && fields[i].required) {
        return r.fault(fmt::format("missing field `{}`", fields[i].name));
      }
    }
    return {};
  }
  if (type == od::json_type::array) {
    od::array array;
    if (auto e = value.get_array().get(array)) return r.fault(e);
    std::size_t count = 0;
    for (auto element_result : array) {
      od::value element;
      if (auto e = std::move(element_result).get(element)) return r.fault(e);
      // An array longer than the table fails on its first extra element: a 7-element array for the
      // 6 fields of a Record reports length 7.
      if (count >= N) {
        return r.fault(fmt::format("invalid length {}, expected {} with {} elements", count + 1,
                                   type_name, N));
      }
      if (auto read = fields[count].read(element); !read) return read;
      ++count;
    }
    // A shorter array reports the count it had.
    if (count != N) {
      return r.fault(
          fmt::format("invalid length {}, expected {} with {} elements", count, type_name, N));
    }
    return {};
  }
  // Strings, numbers, booleans and null are refused here.
  return r.fault(fmt::format("invalid type, expected {}", type_name));
}

Result<void> read_text(const Reader& r, od::value value, std::string& out) {
  std::string_view text;
  // A non-string fails with simdjson's own type error.
  if (auto e = value.get_string().get(text)) return r.fault(e);
  out.assign(text);
  return {};
}

Result<void> read_optional_text(const Reader& r, od::value value, std::optional<std::string>& out) {
  bool null = false;
  if (auto e = value.is_null().get(null)) return r.fault(e);
  // null clears the optional; anything else must be a string.
  if (null) {
    out.reset();
    return {};
  }
  return read_text(r, value, out.emplace());
}

// The number's own token must be an integer: no fraction and no exponent.
Result<void> check_integer_token(const Reader& r, od::value& value) {
  // The raw token is tested, so 2.0 and 2e0 are refused even though their values are whole.
  const std::string_view token = value.raw_json_token();
  for (char c : token) {
    if (c == '.' || c == 'e' || c == 'E') return r.fault("invalid type: floating point number");
  }
  return {};
}

Result<void> read_i64(const Reader& r, od::value value, std::int64_t& out) {
  od::json_type type;
  if (auto e = value.type().get(type)) return r.fault(e);
  if (type != od::json_type::number) return r.fault("invalid type, expected i64");
  if (auto ok = check_integer_token(r, value); !ok) return ok;
  if (auto e = value.get_int64().get(out)) return r.fault(e);
  return {};
}

Result<void> read_u64(const Reader& r, od::value value, std::uint64_t& out) {
  od::json_type type;
  if (auto e = value.type().get(type)) return r.fault(e);
  if (type != od::json_type::number) return r.fault("invalid type, expected u64");
  if (auto ok = check_integer_token(r, value); !ok) return ok;
  // A leading minus is refused with its own message before conversion, so even -0 fails as u64.
  if (value.raw_json_token().starts_with('-')) return r.fault("invalid value, expected u64");
  if (auto e = value.get_uint64().get(out)) return r.fault(e);
  return {};
}

Result<void> read_bool(const Reader& r, od::value value, bool& out) {
  if (auto e = value.get_bool().get(out)) return r.fault(e);
  return {};
}

// A JSON object read as a map: a key given twice keeps its last value.
template <class T>
Result<void> read_map(const Reader& r, od::value value, std::map<std::string, T>& out,
                      const std::function<Result<void>(od::value, T&)>& read_value) {
  od::object object;
  // Any failure to get an object, whatever its cause, gives this one message.
  if (auto e = value.get_object().get(object)) return r.fault("invalid type, expected a map");
  for (auto field_result : object) {
    od::field field;
    if (auto e = std::move(field_result).get(field)) return r.fault(e);
    std::string_view key;
    if (auto e = field.unescaped_key().get(key)) return r.fault(e);
    T entry{};
    if (auto read = read_value(field.value(), entry); !read) return read;
    // Unlike read_fields, which refuses a repeated field, a repeated map key replaces the earlier
    // entry.
    out.insert_or_assign(std::string(key), std::move(entry));
  }
  return {};
}

Result<void> read_record(const Reader& r, od::value value, Record& record) {
  const std::array<Field, 6> fields = {
      Field{"id", true, [&](od::value v) { return read_text(r, v, record.id); }},
      Field{"revision", true, [&](od::value v) { return read_text(r, v, record.revision); }},
      Field{"mediaRevision", true,
            [&](od::value v) { return read_text(r, v, record.mediaRevision); }},
      Field{"modifiedAt", true, [&](od::value v) { return read_i64(r, v, record.modifiedAt); }},
      Field{"item", false,
            [&](od::value v) -> Result<void> {
              // The item is read by the item reader, whose plain error text gets the position
              // added here.
              auto item = read_optional_item(v);
              if (!item) return r.fault(item.error());
              record.item = std::move(*item);
              return {};
            }},
      Field{"files", true,
            [&](od::value v) {
              return read_map<std::uint64_t>(
                  r, v, record.files,
                  [&](od::value size, std::uint64_t& out) { return read_u64(r, size, out); });
            }},
  };
  return read_fields(r, value, "struct Record", fields);
}

Result<void> read_manifest(const Reader& r, od::value value, Manifest& manifest) {
  const std::array<Field, 2> fields = {
      Field{"version", true,
            [&](od::value v) -> Result<void> {
              std::uint64_t version = 0;
              if (auto read = read_u64(r, v, version); !read) return read;
              // The version is read as u64 and then bounded, so 4294967296 fails as u32 while
              // 4294967295 is kept.
              if (version > std::numeric_limits<std::uint32_t>::max()) {
                return r.fault("invalid value, expected u32");
              }
              manifest.version = static_cast<std::uint32_t>(version);
              return {};
            }},
      Field{"records", true,
            [&](od::value v) -> Result<void> {
              od::array array;
              if (v.get_array().get(array)) return r.fault("invalid type, expected a sequence");
              for (auto element_result : array) {
                od::value element;
                if (auto e = std::move(element_result).get(element)) return r.fault(e);
                // Each record is appended first and filled in place; a failure ends the whole
                // read, so the partly filled record is never returned.
                if (auto read = read_record(r, element, manifest.records.emplace_back()); !read) {
                  return read;
                }
              }
              return {};
            }},
  };
  return read_fields(r, value, "struct Manifest", fields);
}

// Both fingerprints may be absent or null, leaving them empty; record and media_dirty are
// required.
Result<void> read_entry(const Reader& r, od::value value, Entry& entry) {
  const std::array<Field, 4> fields = {
      Field{"record", true, [&](od::value v) { return read_record(r, v, entry.record); }},
      Field{"fingerprint", false,
            [&](od::value v) { return read_optional_text(r, v, entry.fingerprint); }},
      Field{"media_fingerprint", false,
            [&](od::value v) { return read_optional_text(r, v, entry.media_fingerprint); }},
      Field{"media_dirty", true, [&](od::value v) { return read_bool(r, v, entry.media_dirty); }},
  };
  return read_fields(r, value, "struct Entry", fields);
}

Result<void> read_device_state(const Reader& r, od::value value, DeviceState& state) {
  const std::array<Field, 2> fields = {
      Field{"device", true, [&](od::value v) { return read_text(r, v, state.device); }},
      Field{"entries", true,
            [&](od::value v) {
              return read_map<Entry>(r, v, state.entries, [&](od::value e, Entry& out) {
                return read_entry(r, e, out);
              });
            }},
  };
  return read_fields(r, value, "struct DeviceState", fields);
}

Result<void> read_journal(const Reader& r, od::value value, Journal& journal) {
  const std::array<Field, 1> fields = {
      Field{"accounts", true,
            [&](od::value v) {
              return read_map<DeviceState>(
                  r, v, journal.accounts,
                  [&](od::value s, DeviceState& out) { return read_device_state(r, s, out); });
            }},
  };
  return read_fields(r, value, "struct Journal", fields);
}

// Reads the whole text as one value of the type; white space may surround it, nothing else.
template <class T>
Result<T> read_document(std::string_view bytes, std::string_view type_name,
                        Result<void> (*read)(const Reader&, od::value, T&)) {
  Reader r{bytes, nullptr};
  // The reader below would pass over a byte order mark; the format has none.
  if (bytes.starts_with("\xEF\xBB\xBF")) return r.fault("expected value");
  // The padded copy gives simdjson the extra bytes it needs past the text's end.
  const simdjson::padded_string padded(bytes);
  od::parser parser;
  od::document doc;
  if (auto e = parser.iterate(padded).get(doc)) return r.fault(e);
  r.doc = &doc;
  od::json_type type;
  if (auto e = doc.type().get(type)) return r.fault(e);
  // Only an object or an array can hold a type's fields, so a scalar root fails at once, naming
  // the type.
  if (type != od::json_type::object && type != od::json_type::array) {
    return r.fault(fmt::format("invalid type, expected {}", type_name));
  }
  od::value root;
  if (auto e = doc.get_value().get(root)) return r.fault(e);
  T out{};
  // The error is passed on as it is, since the type reader already placed it.
  if (auto ok = read(r, root, out); !ok) return fail(ok.error());
  // Once the value is read, the position is out of bounds only when the iterator has reached the
  // end; any other answer means more tokens follow.
  if (doc.current_location().error() != simdjson::OUT_OF_BOUNDS) {
    return r.fault("trailing characters");
  }
  return out;
}

}  // namespace

// Each entry point names its type for fault messages, as in "invalid type, expected struct
// Record".
Result<Record> parse_record(std::string_view bytes) {
  return read_document<Record>(bytes, "struct Record", &read_record);
}

Result<Manifest> parse_manifest(std::string_view bytes) {
  return read_document<Manifest>(bytes, "struct Manifest", &read_manifest);
}

Result<Journal> parse_journal(std::string_view bytes) {
  return read_document<Journal>(bytes, "struct Journal", &read_journal);
}

}  // namespace tessary
