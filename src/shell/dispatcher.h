#pragma once
// The command dispatcher and the command table (every subsystem's list): routes a page's call by
// its exact name to the command's body, on the main thread or as a task on the runtime, and answers
// the call once.
#include "app/command_spec.h"
#include "platform/invocation.h"

namespace tessary {

// True when the name is in the table (the call will be answered); false leaves the call unanswered.
bool handle_invoke(const CommandContext& ctx, Invocation invocation);

}  // namespace tessary
