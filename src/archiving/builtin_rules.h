#pragma once
// The rules document built into the program (version 12): X, Instagram, Xiaohongshu, WeChat
// Official Account articles and Weibo, and the hosts of Weibo's login pages.
#include <string_view>

namespace tessary {

std::string_view builtin_rules_json();

}  // namespace tessary
