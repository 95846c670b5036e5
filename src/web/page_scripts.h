#pragma once
// The scripts the shell runs in its own pages, matching the page-side event module
// (web/shared/event.ts).
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace tessary {

// A new random invoke key for this run (32 hexadecimal digits).
std::string make_invoke_key();

// Injected at document start into the shell's own pages only:
// `window.__TESSARY__ = {invokeKey, label, loopbackBase, settings, fontFamilies}`.
// `loopback_base` is the loopback server's base address, from which the pages read video ("" when
// the server did not start); `settings` the settings as `get_settings` answers them when the window
// was made (null when they were not known), which the page applies at once instead of asking
// first; `font_families` the font families installed here (left out when empty), from which the
// page trims the families its font lists name but this machine does not have.
std::string page_bootstrap_script(std::string_view invoke_key, std::string_view window_label,
                                  std::string_view loopback_base = "",
                                  const Json& settings = Json(),
                                  const std::vector<std::string>& font_families = {});

// Injected at document start with the bootstrap: the page's message handler "tessary" posts each
// call as JSON text (JSON.stringify walks any depth without recursing) instead of handing the
// object itself to the engine, whose conversion recurses and ends the page's process on deeply
// nested values. The call layer measures and parses that text.
std::string call_as_text_script();

// Evaluated in a page to deliver one event to its listeners: `window.__TESSARY_DELIVER__(...)`.
std::string event_delivery_script(std::string_view event, const Json& payload);

}  // namespace tessary
