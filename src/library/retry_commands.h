#pragma once
// Bodies of the commands that archive items again.
#include "app/command_spec.h"

namespace tessary {

Result<Json> retry_item_command(const CommandContext& ctx, const Args& args);
Result<Json> retry_failures_command(const CommandContext& ctx, const Args& args);

}  // namespace tessary
