#include "support/command_harness.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "platform/invocation.h"
#include "shell/dispatcher.h"

namespace tessary {

std::optional<Result<Json>> call_command(const CommandContext& ctx, std::string name, Json args) {
  // Owned by the channel alone: a reply after the wait gave up still has somewhere to go, and a
  // channel dropped unanswered breaks the promise at once instead of running out the wait.
  auto reply = std::make_shared<std::promise<Result<Json>>>();
  std::future<Result<Json>> answer = reply->get_future();
  const std::string label(ctx.window_label);
  Invocation invocation{
      name, std::move(args), label,
      ReplyChannel([reply = std::move(reply)](Result<Json> r) { reply->set_value(std::move(r)); })};
  if (!handle_invoke(ctx, std::move(invocation))) return std::nullopt;
  if (answer.wait_for(kCommandReplyTimeout) != std::future_status::ready) {
    ADD_FAILURE() << "command " << name << " gave no reply within " << kCommandReplyTimeout.count()
                  << " s";
    return fail("no reply");
  }
  try {
    return answer.get();
  } catch (const std::future_error&) {
    ADD_FAILURE() << "command " << name << " dropped its reply channel unanswered";
    return fail("no reply");
  }
}

}  // namespace tessary
