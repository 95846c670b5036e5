#pragma once
// The shell's own operations that the pages call ("plugin:{facility}|{operation}"), each run for
// the calling window through the platform facilities. The caller has already checked the grant.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "platform/app_handle.h"
#include "web/event_listeners.h"
#include "web/permissions.h"

namespace tessary {

struct ShellOperationContext {
  platform::AppHandle& app;
  EventListeners& listeners;
  const UrlScope& opener_scope;
  std::vector<std::string>& start_urls;  // the start deep links not yet handed to a page
  std::string_view window_label;         // the calling window
};

// The operation's reply or error text; nothing when no operation has that name.
std::optional<Result<Json>> run_shell_operation(const ShellOperationContext& ctx,
                                                std::string_view name, const Json& args);

}  // namespace tessary
