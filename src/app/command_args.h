#pragma once
// The argument readers of commands. A missing required key or a value of the wrong JSON type stops
// the command before its body with "invalid args `{key}` for command `{command}`: {cause}".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/json_type_error.h"
#include "common/result.h"

namespace tessary {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view cause);

class Args {
 public:
  Args(const Json& object, std::string_view command) : json_(object), command_(command) {}
  std::string_view command() const { return command_; }

  Result<std::string> text(std::string_view key) const;
  Result<std::optional<std::string>> optional_text(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  Result<double> number(std::string_view key) const;
  Result<std::int64_t> integer(std::string_view key) const;
  Result<std::vector<std::string>> texts(std::string_view key) const;  // an array of strings
  // The raw value under the key, for commands that read it with a reader of their own.
  Result<const Json*> value(std::string_view key) const;

 private:
  Result<const Json*> required(std::string_view key) const;
  const Json& json_;
  std::string_view command_;
};

}  // namespace tessary
