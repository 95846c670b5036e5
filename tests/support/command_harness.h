#pragma once
// Calls a command through the dispatcher as a page does and waits for its one reply, whether the
// command runs on the main thread (answered before the call returns) or as a task on the runtime.
#include <chrono>
#include <optional>
#include <string>

#include "app/context.h"
#include "common/json.h"
#include "common/result.h"

namespace tessary {

// Long enough for any command under the sanitizers on a busy machine; a reply that does not come
// within it fails the test instead of hanging it.
inline constexpr std::chrono::seconds kCommandReplyTimeout{30};

// The command's reply; none when the dispatcher does not know the name. A missing reply fails the
// running test and comes back as the error "no reply".
std::optional<Result<Json>> call_command(const CommandContext& ctx, std::string name,
                                         Json args = Json::object());

}  // namespace tessary
