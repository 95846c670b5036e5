/*
 * Writes a Settings record in two forms by walking kSettingFields, where each entry pairs a key
 * with a pointer to the member it names. std::visit recovers the member's type, so one overloaded
 * append_value per type (or a Json assignment) writes the value. Both outputs follow the table's
 * order, so a field added to the table appears in both.
 */
#include "settings/settings_writer.h"

#include <variant>

#include "common/json_text.h"
#include "settings/settings_fields.h"

namespace tessary {
namespace {

void append_value(std::string& out, const std::string& text) {
  append_json_string(out, text);
}
void append_value(std::string& out, bool flag) {
  out += flag ? "true" : "false";
}
void append_value(std::string& out, std::uint32_t n) {
  out += std::to_string(n);
}
void append_value(std::string& out, const std::vector<std::string>& list) {
  if (list.empty()) {
    out += "[]";
    return;
  }
  out += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The first element opens a new line with no comma and each later one is preceded by ",\n
    // ", so ["a","b"] becomes [\n    "a",\n    "b"\n  ].
    out += i ? ",\n    " : "\n    ";
    append_json_string(out, list[i]);
  }
  out += "\n  ]";
}

}  // namespace

std::string settings_file_text(const Settings& s) {
  std::string out = "{";
  for (std::size_t i = 0; i < kSettingFields.size(); ++i) {
    const SettingField& field = kSettingFields[i];
    // Same separator scheme one level up: no comma before the first key, one before each later
    // key.
    out += i ? ",\n  " : "\n  ";
    append_json_string(out, field.key);
    out += ": ";
    std::visit([&](auto member) { append_value(out, s.*member); }, field.member);
  }
  out += "\n}";
  return out;
}

Json settings_json(const Settings& s) {
  Json out = Json::object();
  for (const SettingField& field : kSettingFields) {
    std::visit([&](auto member) { out[std::string(field.key)] = s.*member; }, field.member);
  }
  return out;
}

}  // namespace tessary
