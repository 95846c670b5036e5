/*
 * Reads typed values out of a command's JSON arguments. Every reader except optional_text goes
 * through required, which looks the key up in an object and returns a pointer into it; the reader
 * then checks the JSON type. Each failure is built with invalid_args, so every error carries the
 * same prefix naming the key and the command.
 */
#include "app/command_args.h"

#include <fmt/format.h>
#include <cmath>

#include "common/json_type_error.h"

namespace tessary {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view cause) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, cause);
}

Result<const Json*> Args::required(std::string_view key) const {
  // A payload that is not an object is treated like a missing key, so an array or null payload
  // fails every required read.
  if (json_.is_object()) {
    auto it = json_.find(key);
    if (it != json_.end()) return &*it;
  }
  // The cause repeats the command name: key "url" absent from command "save" gives "invalid args
  // `url` for command `save`: command save missing required key url".
  return fail(invalid_args(key, command_,
                           fmt::format("command {} missing required key {}", command_, key)));
}

Result<const Json*> Args::value(std::string_view key) const {
  return required(key);
}

Result<std::string> Args::text(std::string_view key) const {
  auto v = required(key);
  if (!v) return fail(v.error());
  if (!(*v)->is_string()) return fail(invalid_args(key, command_, invalid_type(**v, "a string")));
  return (*v)->get<std::string>();
}

Result<std::optional<std::string>> Args::optional_text(std::string_view key) const {
  // Unlike the required readers, a missing key, a JSON null or a non-object payload all give an
  // empty optional; only a present value that is not a string fails.
  if (!json_.is_object()) return std::optional<std::string>{};
  auto it = json_.find(key);
  if (it == json_.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return fail(invalid_args(key, command_, invalid_type(*it, "a string")));
  return std::optional<std::string>(it->get<std::string>());
}

Result<bool> Args::boolean(std::string_view key) const {
  auto v = required(key);
  if (!v) return fail(v.error());
  if (!(*v)->is_boolean()) return fail(invalid_args(key, command_, invalid_type(**v, "a boolean")));
  return (*v)->get<bool>();
}

Result<double> Args::number(std::string_view key) const {
  auto v = required(key);
  if (!v) return fail(v.error());
  if (!(*v)->is_number()) return fail(invalid_args(key, command_, invalid_type(**v, "f64")));
  return (*v)->get<double>();
}

Result<std::int64_t> Args::integer(std::string_view key) const {
  auto v = required(key);
  if (!v) return fail(v.error());
  const Json& j = **v;
  // An integer may be held as signed or unsigned. A signed one converts directly; an unsigned one
  // is range-checked first. Example: 9223372036854775808 fails with the "invalid value" cause,
  // while 1.5 or "5" fails as the wrong type.
  if (j.is_number_integer() && !j.is_number_unsigned()) return j.get<std::int64_t>();
  if (j.is_number_unsigned() && j.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
    return static_cast<std::int64_t>(j.get<std::uint64_t>());
  }
  if (j.is_number_unsigned()) {
    return fail(invalid_args(key, command_,
                             fmt::format("invalid value: integer `{}`, expected i64", j.dump())));
  }
  return fail(invalid_args(key, command_, invalid_type(j, "i64")));
}

Result<std::vector<std::string>> Args::texts(std::string_view key) const {
  auto v = required(key);
  if (!v) return fail(v.error());
  if (!(*v)->is_array()) return fail(invalid_args(key, command_, invalid_type(**v, "a sequence")));
  std::vector<std::string> out;
  out.reserve((*v)->size());
  // The first element that is not a string fails the whole read, and no partial list is returned.
  for (const Json& element : **v) {
    if (!element.is_string()) {
      return fail(invalid_args(key, command_, invalid_type(element, "a string")));
    }
    out.push_back(element.get<std::string>());
  }
  return out;
}

}  // namespace tessary
