#pragma once
// The command dispatcher and the command table (every subsystem's list): routes a page's call by
// its exact name to the command's body, on the main thread or as a task on the runtime, and answers
// the call once.
#include <cstdint>

#include "app/command_spec.h"
#include "platform/invocation.h"

namespace tessary {

// True when the name is in the table (the call will be answered); false leaves the call unanswered.
bool handle_invoke(const CommandContext& ctx, Invocation invocation);

// The reply of count commands: an unsigned decimal number, or the error text unchanged.
void reply_count(ReplyChannel& reply, Result<std::uint64_t> count);

}  // namespace tessary
