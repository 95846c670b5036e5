/*
 * Resolves dotted paths in a `SortedJson` value, one step per piece between dots. `json_path_get`
 * feeds each piece to `step_into`, which indexes arrays, looks up object members or takes the
 * first non-null member for "*". It stops at the first step that does not resolve.
 * `json_path_text` builds on it to give a non-blank string or a written number.
 */
#include "archiving/json_path.h"

#include <cstdint>
#include <limits>

#include "common/unicode_text.h"

namespace tessary {
namespace {

// "+3" gives 3, while "", "-1", "1a" and a value past the 64-bit range give none. The check is
// made before multiplying, so it never wraps.
std::optional<std::uint64_t> array_index(std::string_view step) {
  if (!step.empty() && step.front() == '+') step.remove_prefix(1);
  if (step.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : step) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

const SortedJson* step_into(const SortedJson& current, std::string_view step) {
  if (current.is_array()) {
    const auto index = array_index(step);
    if (!index || *index >= current.size()) return nullptr;
    return &current[static_cast<std::size_t>(*index)];
  }
  if (current.is_object()) {
    if (step == "*") {
      // "*" takes the first non-null member in the order `items()` gives.
      for (const auto& [name, member] : current.items()) {
        if (!member.is_null()) return &member;
      }
      return nullptr;
    }
    const auto it = current.find(std::string(step));
    return it == current.end() ? nullptr : &*it;
  }
  return nullptr;
}

}  // namespace

const SortedJson* json_path_get(const SortedJson& value, std::string_view path) {
  const SortedJson* current = &value;
  while (true) {
    const std::size_t dot = path.find('.');
    // A path without dots is a single step. An empty piece, as in "a..b", is looked up like any
    // other name.
    current = step_into(*current, path.substr(0, dot));
    if (!current) return nullptr;
    if (dot == std::string_view::npos) return current;
    path.remove_prefix(dot + 1);
  }
}

std::optional<std::string> json_path_text(const SortedJson& value, std::string_view path) {
  const SortedJson* found = json_path_get(value, path);
  if (!found) return std::nullopt;
  if (found->is_string()) {
    const auto& text = found->get_ref<const std::string&>();
    // A blank string gives none, though the text returned otherwise keeps its white space.
    if (trim_unicode(text).empty()) return std::nullopt;
    return text;
  }
  // A number comes back as the JSON writer writes it, so the value 3 gives "3".
  if (found->is_number()) return found->dump();
  return std::nullopt;
}

}  // namespace tessary
