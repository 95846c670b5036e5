/*
 * Checks and routes each call a page posts. Message text is first measured for nesting, then
 * parsed and unpacked into a PageCall. handle checks the invoke key and decides the page origin.
 * Names without "plugin:" go to the dispatch function, for local pages only; "plugin:" names go
 * through the window's grant and run_shell_operation. Every path except a wrong key either answers
 * through the reply channel or hands that channel to the dispatch function.
 */
#include "web/call_layer.h"

#include <fmt/format.h>
#include <cstdio>
#include <exception>

#include "app/command_args.h"
#include "web/json_nesting.h"
#include "web/shell_operations.h"

namespace tessary {
namespace {

constexpr std::string_view kShellPrefix = "plugin:";

// Compares without stopping at the first difference, so that timing tells nothing of the key.
bool same_key(std::string_view given, std::string_view expected) {
  // An empty expected key never matches, so a layer built with an empty key drops every call.
  if (expected.empty() || given.size() != expected.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < given.size(); ++i)
    diff |= static_cast<unsigned char>(given[i] ^ expected[i]);
  return diff == 0;
}

}  // namespace

std::string command_not_found(std::string_view name) {
  return fmt::format("Command {} not found", name);
}

std::string argument_nesting_text() {
  return fmt::format("call refused: its arguments nest deeper than {} levels", kMaxArgumentNesting);
}

bool is_local_page(std::string_view page_uri) {
  return page_uri.starts_with(kLocalPagePrefix);
}

CallLayer::CallLayer(platform::AppHandle& app, const Permissions& permissions,
                     std::string invoke_key, std::vector<std::string> start_urls,
                     CommandDispatch dispatch)
    : app_(app),
      permissions_(permissions),
      invoke_key_(std::move(invoke_key)),
      start_urls_(std::move(start_urls)),
      dispatch_(std::move(dispatch)) {}

void CallLayer::handle(PageCall call) {
  if (!same_key(call.key, invoke_key_)) {
    std::fprintf(stderr,
                 "tessary: dropped a call of `%s` from window `%s` with a wrong invoke key\n",
                 call.cmd.c_str(), call.window_label.c_str());
    return;
  }
  const PageOrigin origin = is_local_page(call.page_uri) ? PageOrigin::Local : PageOrigin::Remote;
  // An explicit null for args is treated as an empty map.
  if (call.args.is_null()) call.args = Json::object();

  if (!call.cmd.starts_with(kShellPrefix)) {
    if (origin != PageOrigin::Local) {
      call.reply.send(fail(not_allowed_text(call.cmd, call.window_label)));
      return;
    }
    // The reply channel and the name are copied before the move into Invocation, because the layer
    // must still answer when the dispatch function returns false.
    ReplyChannel reply = call.reply;
    const std::string name = call.cmd;
    if (!dispatch_ || !dispatch_(Invocation{std::move(call.cmd), std::move(call.args),
                                            std::move(call.window_label), std::move(call.reply)})) {
      reply.send(fail(command_not_found(name)));
    }
    return;
  }

  // The grant depends on the command name, the window label and the origin, so the same name can
  // be allowed in one window and refused in another.
  if (!permissions_.granted(call.cmd, call.window_label, origin)) {
    call.reply.send(fail(not_allowed_text(call.cmd, call.window_label)));
    return;
  }
  // Shell operations take only a map: args such as [1, 2] are refused with "expected a map".
  if (!call.args.is_object()) {
    call.reply.send(fail(invalid_args("args", call.cmd, "expected a map")));
    return;
  }
  const ShellOperationContext ctx{app_, listeners_, permissions_.opener_scope(), start_urls_,
                                  call.window_label};
  // An empty result is answered as "Command {name} not found". An exception becomes an error reply
  // with its text, so a throwing operation still answers the page.
  std::optional<Result<Json>> result;
  try {
    result = run_shell_operation(ctx, call.cmd, call.args);
  } catch (const std::exception& e) {
    result = fail(std::string(e.what()));
  }
  call.reply.send(result ? std::move(*result) : fail(command_not_found(call.cmd)));
}

void CallLayer::handle_message(const Json& message, std::string window_label, std::string page_uri,
                               ReplyChannel reply) {
  PageCall call;
  call.window_label = std::move(window_label);
  call.page_uri = std::move(page_uri);
  call.reply = std::move(reply);
  // Fields of the wrong type stay empty. An empty key then fails the key check, so such a message
  // is dropped unanswered.
  if (message.is_object()) {
    if (auto key = message.find("key"); key != message.end() && key->is_string())
      call.key = key->get<std::string>();
    if (auto cmd = message.find("cmd"); cmd != message.end() && cmd->is_string())
      call.cmd = cmd->get<std::string>();
    if (auto args = message.find("args"); args != message.end()) call.args = *args;
  }
  handle(std::move(call));
}

void CallLayer::handle_message_text(std::string_view text, std::string window_label,
                                    std::string page_uri, ReplyChannel reply) {
  // The message object is one level above its arguments.
  constexpr std::size_t kMaxMessageNesting = kMaxArgumentNesting + 1;
  // The limit is kMaxArgumentNesting + 1 = 513. A message whose args open 512 levels measures 513
  // and passes; one level more measures 514 and is refused.
  if (json_nesting_depth(text, kMaxMessageNesting) > kMaxMessageNesting) {
    reply.send(fail(argument_nesting_text()));
    return;
  }
  // Parses with exceptions turned off; invalid text comes back as a discarded value instead of
  // throwing.
  Json message = Json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) {
    reply.send(fail(std::string(kMalformedCall)));
    return;
  }
  handle_message(message, std::move(window_label), std::move(page_uri), std::move(reply));
}

}  // namespace tessary
