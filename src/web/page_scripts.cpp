#include "web/page_scripts.h"

#include <fmt/format.h>

#include <random>

#include "web/call_layer.h"

namespace tessary {
namespace {

std::string script_value(const Json& value) {
  // JSON is a JavaScript expression; text that is not UTF-8 is replaced rather than refused.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string make_invoke_key() {
  std::random_device device;
  std::string key;
  for (int i = 0; i < 4; ++i) key += fmt::format("{:08x}", device());
  return key;
}

std::string page_bootstrap_script(std::string_view invoke_key, std::string_view window_label,
                                  std::string_view loopback_base, const Json& settings,
                                  const std::vector<std::string>& font_families) {
  Json info = Json::object();
  info["invokeKey"] = invoke_key;
  info["label"] = window_label;
  info["loopbackBase"] = loopback_base;
  if (!settings.is_null()) info["settings"] = settings;
  if (!font_families.empty()) info["fontFamilies"] = font_families;
  return fmt::format(
      "Object.defineProperty(window, \"__TESSARY__\", {{value: Object.freeze({}), "
      "writable: false, configurable: false}});",
      script_value(info));
}

std::string call_as_text_script() {
  // JSON.stringify gives up on values nested past its own stack with a RangeError; such a call is
  // posted as text nested past the call layer's bound, so that the call layer refuses it as it
  // refuses every call nested too deeply. The engine hands out the handler as a wrapper object
  // that it may collect and make anew, without the replaced postMessage, when nothing else holds
  // it: the window holds it for the page's life.
  return fmt::format(
      "(() => {{"
      "const handlers = window.webkit && window.webkit.messageHandlers;"
      "const handler = handlers && handlers.tessary;"
      "if (!handler) return;"
      "const post = handler.postMessage.bind(handler);"
      "const stringify = JSON.stringify;"
      "const tooDeep = \"[\".repeat({});"
      "const asText = (message) => {{"
      "try {{ return stringify(message); }}"
      "catch (error) {{ if (error instanceof RangeError) return tooDeep; throw error; }}"
      "}};"
      "Object.defineProperty(handler, \"postMessage\", {{"
      "value: (message) => post(asText(message)), writable: false, configurable: false}});"
      "Object.defineProperty(window, \"__TESSARY_HANDLER__\", {{value: handler}});"
      "}})();",
      kMaxArgumentNesting + 2);
}

std::string event_delivery_script(std::string_view event, const Json& payload) {
  Json message = Json::object();
  message["event"] = event;
  message["payload"] = payload;
  return fmt::format("window.__TESSARY_DELIVER__ && window.__TESSARY_DELIVER__({});",
                     script_value(message));
}

}  // namespace tessary
