#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

// Each tag trimmed and stripped of every leading "#"; empty ones dropped; order and repeats kept.
std::vector<std::string> normalize_tags(const std::vector<std::string>& tags);

// The name `create_tag` files: trimmed, leading "#" removed, trimmed again.
std::string tag_name(std::string_view name);

}  // namespace tessary
