#pragma once
#include <optional>
#include <string>

namespace tessary {

struct AppState;

// The id of a uniformly chosen ready item, or none when no item is ready.
std::optional<std::string> pick_random_ready_item(AppState& state);

}  // namespace tessary
