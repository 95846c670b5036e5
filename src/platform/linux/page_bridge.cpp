#include "platform/linux/page_bridge.h"

#include <memory>
#include <utility>
#include <vector>

namespace tessary::platform {
namespace {

constexpr const char* kBridgeName = "tessary";

// Answers one page promise at most once; a call dropped unanswered keeps its reply object so that
// the page's promise never settles.
struct PendingReply {
  LinuxApp* app;
  WebKitScriptMessageReply* reply;
  JSCContext* context;

  // A reply that was never answered keeps its references on purpose: releasing it would settle
  // the page's promise, and a dropped call must stay unanswered.

  void answer(PageReply answer) {
    auto* r = reply;
    auto* c = context;
    app->post([r, c, answer = std::move(answer)] {
      if (answer.form == PageReply::Form::Address) {
        // The page fetches the text from the address it gets as {stream: address}.
        JSCValue* value = jsc_value_new_object(c, nullptr, nullptr);
        JSCValue* address = jsc_value_new_string(c, answer.text.c_str());
        jsc_value_object_set_property(value, "stream", address);
        g_object_unref(address);
        webkit_script_message_reply_return_value(r, value);
        g_object_unref(value);
      } else if (answer.form == PageReply::Form::Text) {
        // The reply travels as JSON text, which the page parses: a JavaScript object handed
        // across the engine's process boundary does not keep its key order.
        JSCValue* value = jsc_value_new_string(c, answer.text.c_str());
        webkit_script_message_reply_return_value(r, value);
        g_object_unref(value);
      } else {
        webkit_script_message_reply_return_error_message(r, answer.text.c_str());
      }
      webkit_script_message_reply_unref(r);
      g_object_unref(c);
    });
  }
};

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* w = static_cast<LinuxApp::Window*>(data);
  // The program's pages post JSON text (call_as_text_script); any other value is turned into text
  // here.
  char* json_text =
      jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
  std::string text = json_text ? json_text : "";
  g_free(json_text);
  const char* uri = webkit_web_view_get_uri(w->view);

  webkit_script_message_reply_ref(reply);
  auto pending = std::make_shared<PendingReply>(
      PendingReply{w->app, reply, JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))});
  if (w->app->on_page_message) {
    w->app->on_page_message(PageMessage{w->label, uri ? uri : "", std::move(text),
                                        [pending](PageReply r) { pending->answer(std::move(r)); }});
  }
  return TRUE;
}

}  // namespace

void connect_page_bridge(LinuxApp::Window* w, const std::optional<std::string>& bootstrap) {
  webkit_user_content_manager_register_script_message_handler_with_reply(w->content, kBridgeName,
                                                                         nullptr);
  std::string signal = std::string("script-message-with-reply-received::") + kBridgeName;
  g_signal_connect(w->content, signal.c_str(), G_CALLBACK(on_script_message), w);
  if (bootstrap) {
    // Only the program's own pages get the bootstrap (and with it the invoke key); the check in
    // the script itself guards against a pattern the engine might read differently.
    std::string script =
        "if (location.protocol === 'tessary-app:' && location.host === 'localhost') {" +
        *bootstrap + "}";
    const char* allow[] = {"tessary-app://localhost/*", nullptr};
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(w->content, user_script);
    webkit_user_script_unref(user_script);
  }
}

void PageEvents::deliver(const std::string& label, const std::string& event, const Json& payload) {
  LinuxApp::Window* w = app_.find(label);
  if (!w) return;
  if (app_.is_listening && !app_.is_listening(label, event)) return;
  if (!app_.delivery_script) return;
  std::string script = app_.delivery_script(event, payload);
  webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void PageEvents::emit(std::string_view event, const Json& payload) {
  app_.post([this, event = std::string(event), payload] {
    for (const std::string& label : app_.labels()) deliver(label, event, payload);
  });
}

void PageEvents::emit_to(std::string_view label, std::string_view event, const Json& payload) {
  app_.post([this, label = std::string(label), event = std::string(event), payload] {
    deliver(label, event, payload);
  });
}

}  // namespace tessary::platform
