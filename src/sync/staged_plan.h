#pragma once
// The plan file of work on the library that a killed process must leave finishable or undoable
// by the next start: one JSON object whose "stage" member names how far the work has come,
// replaced whole through the atomic writer at each step, so that a start reads either the plan
// before a step or the one after it.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "common/json.h"
#include "common/result.h"

namespace tessary {

// The names a plan's stages are written under.
template <class Stage, std::size_t N>
class StageNames {
 public:
  constexpr explicit StageNames(std::array<std::pair<Stage, std::string_view>, N> names)
      : names_(names) {}

  constexpr std::string_view name(Stage stage) const {
    for (const auto& [each, name] : names_) {
      if (each == stage) return name;
    }
    return names_.front().second;
  }
  // The stage the plan's "stage" member names; none when it names none of them.
  std::optional<Stage> of(const Json& plan) const;

 private:
  std::array<std::pair<Stage, std::string_view>, N> names_;
};

// The plan's member of that type, or `fallback` when it has no such member or one of another type:
// a plan is read from disk, and nothing it holds makes the reading throw.
template <class T>
T plan_member(const Json& plan, const char* key, T fallback) {
  if (!plan.is_object()) return fallback;
  const auto member = plan.find(key);
  if (member == plan.end()) return fallback;
  bool typed = false;
  if constexpr (std::is_same_v<T, std::string>) {
    typed = member->is_string();
  } else if constexpr (std::is_same_v<T, bool>) {
    typed = member->is_boolean();
  } else {
    static_assert(std::is_integral_v<T>);
    typed = member->is_number_integer();
  }
  return typed ? member->get<T>() : fallback;
}

template <class Stage, std::size_t N>
std::optional<Stage> StageNames<Stage, N>::of(const Json& plan) const {
  const std::string named = plan_member(plan, "stage", std::string());
  for (const auto& [stage, name] : names_) {
    if (name == named) return stage;
  }
  return std::nullopt;
}

// Replaces the plan file with the plan, synced; fails with the system's text.
Result<void> write_plan_file(const std::filesystem::path& path, const Json& plan);

// The plan file as JSON (a discarded value when its bytes are not JSON); none when there is no
// such file; the system's text when it cannot be read.
Result<std::optional<Json>> read_plan_file(const std::filesystem::path& path);

}  // namespace tessary
