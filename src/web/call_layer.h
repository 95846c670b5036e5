#pragma once
// The call layer between the pages and the program: every call a page posts passes through here.
//
// Usage (GTK side, main thread):
//   AppContext& ctx = ...;  // build_app_context(AssetTable::embedded())
//   const std::string key = make_invoke_key();
//   CallLayer calls(app, ctx.permissions, key, start_urls, [&](Invocation inv) {
//     return handle_invoke(command_ctx, std::move(inv));
//   });
// - Inject page_bootstrap_script(key, label) + call_as_text_script() at document start into the
//   shell's own pages only
//   (user script allow list "tessary-app://localhost/*").
// - On "script-message-with-reply-received::tessary", convert the message to JSON text and call
//   calls.handle_message_text(text, label, webkit_web_view_get_uri(view), ReplyChannel(sink)),
//   where the sink returns the value (as JSON text, which the page module parses) or the error
//   text to WebKit. A channel may be answered later and from another thread (async commands):
//   hop back to the main thread before touching WebKit.
// - To deliver an event to a window: when calls.listeners().listening(label, event), evaluate
//   event_delivery_script(event, payload) in its view.
// - When a window's page goes away (new load committed, window destroyed):
//   calls.listeners().forget(label).
//
// Order of checks for one call: the nesting of the message text (arguments nested deeper than
// kMaxArgumentNesting are refused before anything parses them, so before the key is known); the
// message's form (a JSON object, else "malformed call"); the invoke key (a wrong key: one line on
// stderr, the call is dropped and never answered); the origin (local = the page URI begins with
// "tessary-app://localhost/"); for "plugin:" names the window's grant, then the operation itself;
// for application commands from a local page the dispatch function (false: "Command {name} not
// found"); application commands from other pages are refused.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "platform/app_handle.h"
#include "platform/invocation.h"
#include "web/event_listeners.h"
#include "web/permissions.h"

namespace tessary {

// One call as a page posted it, with where it came from and how to answer it.
struct PageCall {
  std::string key;
  std::string cmd;
  Json args = Json::object();
  std::string window_label;
  std::string page_uri;
  ReplyChannel reply;
};

// Hands an application command on; false when no command has that name (the call is then still
// unanswered and the call layer answers it).
using CommandDispatch = std::function<bool(Invocation)>;

inline constexpr std::string_view kLocalPagePrefix = "tessary-app://localhost/";

// The deepest nesting of arrays and objects a call's arguments may have (the arguments object
// itself is level 1). Deeper ones would exhaust the stack of the parser or of the engine that
// reads them back.
inline constexpr std::size_t kMaxArgumentNesting = 512;

// The text answered for a call whose arguments nest deeper than kMaxArgumentNesting.
std::string argument_nesting_text();
// The text answered for a message that is not a JSON object.
inline constexpr std::string_view kMalformedCall = "malformed call";

// The text answered for a name that no command table knows.
std::string command_not_found(std::string_view name);

// True for the shell's own pages.
bool is_local_page(std::string_view page_uri);

class CallLayer {
 public:
  CallLayer(platform::AppHandle& app, const Permissions& permissions, std::string invoke_key,
            std::vector<std::string> start_urls, CommandDispatch dispatch);

  // Runs one call on the main thread; answers it through its reply channel (now or later), or
  // drops it when its key is wrong.
  void handle(PageCall call);
  // The same for the message object the page module posts: {key, cmd, args}.
  void handle_message(const Json& message, std::string window_label, std::string page_uri,
                      ReplyChannel reply);
  // The same for the message as JSON text: refuses it when its arguments nest deeper than
  // kMaxArgumentNesting, or when it is not a JSON object, before anything else.
  void handle_message_text(std::string_view text, std::string window_label, std::string page_uri,
                           ReplyChannel reply);

  EventListeners& listeners() { return listeners_; }

 private:
  platform::AppHandle& app_;
  const Permissions& permissions_;
  const std::string invoke_key_;
  std::vector<std::string> start_urls_;
  CommandDispatch dispatch_;
  EventListeners listeners_;
};

}  // namespace tessary
