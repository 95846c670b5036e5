#pragma once
// Bodies of the commands over the whole library: its overview, new folders and tags, clearing it.
#include "app/command_spec.h"

namespace tessary {

Result<Json> library_info_command(const CommandContext& ctx, const Args& args);
Result<Json> create_tag_command(const CommandContext& ctx, const Args& args);
Result<Json> create_folder_command(const CommandContext& ctx, const Args& args);
Result<Json> clear_library_command(const CommandContext& ctx, const Args& args);

}  // namespace tessary
