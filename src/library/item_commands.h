#pragma once
// Bodies of the commands that read or change single items.
#include <string_view>

#include "app/command_spec.h"
#include "library/library_data.h"

namespace tessary {

inline constexpr std::string_view kNoSuchItem = "找不到这条收藏";

// The item with the id, or null.
Item* find_item(LibraryData& library, std::string_view id);

Result<Json> list_items_command(const CommandContext& ctx, const Args& args);
// `ids` (array of strings) → the items of those ids, as `list_items` lists them; unknown ids are
// left out.
Result<Json> get_items_command(const CommandContext& ctx, const Args& args);
Result<Json> update_item_command(const CommandContext& ctx, const Args& args);
Result<Json> delete_item_command(const CommandContext& ctx, const Args& args);
Result<Json> strip_item_hashtags_command(const CommandContext& ctx, const Args& args);
Result<Json> random_item_command(const CommandContext& ctx, const Args& args);

}  // namespace tessary
