/*
 * Checks CallLayer, which receives calls from the app's pages, checks the call's key and the
 * calling page's address, and then acts. A granted shell operation runs against the platform app,
 * and any other name goes to a dispatch function. The fixture sets up a fake app with a main and a
 * pet window, resolved permissions, the key, start URLs and a dispatch function. call() captures
 * the reply through a ReplyChannel, so an empty optional means the call was dropped unanswered;
 * ok() and error() expect a success or a refusal. Calls arrive as PageCall values, as JSON objects
 * through handle_message, or as raw text through handle_message_text.
 */
#include "web/call_layer.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/fake/fake_app.h"

namespace tessary {
namespace {

// Calls must carry exactly this string as their key.
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";
// Page addresses the layer accepts as the app's own. The tests vary scheme, host and case to check
// that only these pass.
constexpr const char* kMainPage = "tessary-app://localhost/index.html";
constexpr const char* kPetPage = "tessary-app://localhost/pet.html";

struct CallLayerTest : ::testing::Test {
  CallLayerTest() {
    // Both windows are created so operations and listeners can address either one by label.
    EXPECT_TRUE(app.create({.label = "main", .page = "index.html", .title = "Tessary"}));
    EXPECT_TRUE(app.create({.label = "pet", .page = "pet.html", .title = "Tessary Pet"}));
  }

  platform::FakeApp app;
  Permissions permissions = resolved_permissions();
  std::vector<std::pair<std::string, std::string>> dispatched;  // command, window
  std::vector<std::string> start_urls{"tessary://capture?url=https%3A%2F%2Fx.com%2Fa"};
  // calls is declared last, so app, permissions, start_urls and the dispatched vector it reaches
  // through this are built before it. The dispatch function returns false for any command but
  // get_settings and clear_library, which the layer reports as not found. For those two it records
  // the command and window, then answers with the name and arguments.
  CallLayer calls{app, permissions, kKey, start_urls, [this](Invocation inv) {
                    if (inv.command != "get_settings" && inv.command != "clear_library")
                      return false;
                    dispatched.emplace_back(inv.command, inv.window_label);
                    inv.reply.send(Json{{"ran", inv.command}, {"args", inv.args}});
                    return true;
                  }};

  // The answer of one call, or nothing when it was never answered.
  std::optional<Result<Json>> call(std::string cmd, Json args = Json::object(),
                                   std::string label = "main", std::string uri = kMainPage,
                                   std::string key = kKey) {
    // The reply lambda captures got by reference, so only a reply sent during handle is seen; an
    // unanswered call leaves got empty.
    std::optional<Result<Json>> got;
    calls.handle(PageCall{std::move(key), std::move(cmd), std::move(args), std::move(label),
                          std::move(uri),
                          ReplyChannel([&](Result<Json> r) { got = std::move(r); })});
    return got;
  }
  Json ok(std::string cmd, Json args = Json::object(), std::string label = "main") {
    // The page address follows the label, so each window calls from its own page.
    auto r = call(cmd, std::move(args), label, label == "pet" ? kPetPage : kMainPage);
    EXPECT_TRUE(r && *r) << cmd << ": " << (r && !*r ? r->error() : "unanswered");
    return r && *r ? **r : Json();
  }
  std::string error(std::string cmd, Json args = Json::object(), std::string label = "main",
                    std::string uri = kMainPage) {
    auto r = call(cmd, std::move(args), label, uri);
    EXPECT_TRUE(r && !*r) << cmd << " was not refused";
    return r && !*r ? r->error() : "";
  }
};

// The shell operations the permissions cover; the remote-page test expects each of them to be
// refused.
const char* const kShellOperations[] = {"plugin:event|listen",
                                        "plugin:event|unlisten",
                                        "plugin:deep-link|get_current",
                                        "plugin:window|set_theme",
                                        "plugin:window|start_dragging",
                                        "plugin:window|toggle_maximize",
                                        "plugin:window|outer_position",
                                        "plugin:window|set_position",
                                        "plugin:dialog|open",
                                        "plugin:dialog|save",
                                        "plugin:dialog|message",
                                        "plugin:opener|open_url",
                                        "plugin:opener|reveal_item_in_dir"};

// A wrong key gets no reply at all rather than an error, and each dropped call writes exactly one
// line to stderr. Neither the opener nor the dispatch function runs. The keys tried include one
// differing only in the case of its last character, and the first half of the right key.
TEST_F(CallLayerTest, WrongKeyDropsTheCallWithOneLineOnStderr) {
  for (const char* key : {"", "wrong", "0123456789abcdef0123456789abcdeF", "0123456789abcdef"}) {
    ::testing::internal::CaptureStderr();
    auto r =
        call("plugin:opener|open_url", {{"url", "https://example.com"}}, "main", kMainPage, key);
    auto c = call("clear_library", Json::object(), "main", kMainPage, key);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(r.has_value()) << key;
    EXPECT_FALSE(c.has_value()) << key;
    // Two calls were made, so two newline-terminated lines are expected.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  }
  EXPECT_TRUE(app.opened_urls.empty());
  EXPECT_TRUE(dispatched.empty());

  // The message form: no key at all is a wrong key too.
  std::optional<Result<Json>> got;
  ::testing::internal::CaptureStderr();
  // A message with no key field is dropped like a wrong key; its stderr line is captured and
  // discarded.
  calls.handle_message(Json{{"cmd", "get_settings"}}, "main", kMainPage,
                       ReplyChannel([&](Result<Json> r) { got = std::move(r); }));
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(got);
  // With the key, the message form reads cmd and args from the object and dispatches as the pet
  // window.
  calls.handle_message(Json{{"key", kKey}, {"cmd", "get_settings"}, {"args", {{"a", 1}}}}, "pet",
                       kPetPage, ReplyChannel([&](Result<Json> r) { got = std::move(r); }));
  ASSERT_TRUE(got && *got);
  EXPECT_EQ((**got)["args"], (Json{{"a", 1}}));
}

// Pages other than the app's own are refused every name, including application commands and names
// that do not exist. The addresses include a look-alike host, an upper-case host, a file URL and
// an empty address. The refusal text is the same not-allowed text for all of them, and afterwards
// nothing was opened, shown, dispatched or listened to.
TEST_F(CallLayerTest, RemotePagesAreRefusedEveryOperationAndEveryCommand) {
  app.next_open_answer = {"/tmp/x"};
  for (const char* uri : {"https://example.com/", "http://localhost:1420/", "about:blank",
                          "tessary-app://localhost.example.com/", "tessary-app://LOCALHOST/",
                          "file:///tmp/index.html", ""}) {
    for (const char* label : {"main", "pet"}) {
      std::vector<std::string> names(std::begin(kShellOperations), std::end(kShellOperations));
      names.insert(names.end(), {"get_settings", "clear_library", "no_such_command"});
      for (const std::string& name : names) {
        EXPECT_EQ(error(name, {{"event", "notice"}, {"url", "https://a.b"}}, label, uri),
                  not_allowed_text(name, label))
            << uri;
      }
    }
  }
  EXPECT_TRUE(dispatched.empty());
  EXPECT_TRUE(app.opened_urls.empty());
  EXPECT_TRUE(app.messages_shown.empty());
  EXPECT_FALSE(calls.listeners().listening("main", "notice"));
}

// The pet window is refused dialogs, the opener, deep links and themes, and the main window is
// refused set_position; both may drag and read their position.
TEST_F(CallLayerTest, EachWindowGetsItsOwnShellOperations) {
  for (const char* name : {"plugin:dialog|open", "plugin:dialog|save", "plugin:dialog|message",
                           "plugin:opener|open_url", "plugin:opener|reveal_item_in_dir",
                           "plugin:deep-link|get_current", "plugin:window|set_theme"}) {
    EXPECT_EQ(
        error(name, {{"message", "x"}, {"url", "https://a.b"}, {"path", "/tmp"}}, "pet", kPetPage),
        std::string(name) + " not allowed on window `pet`");
  }
  EXPECT_TRUE(app.opened_urls.empty() && app.revealed_paths.empty() && app.messages_shown.empty());
  EXPECT_EQ(error("plugin:window|set_position", {{"x", 1}, {"y", 2}}, "main"),
            "plugin:window|set_position not allowed on window `main`");

  for (const char* label : {"main", "pet"}) {
    ok("plugin:window|start_dragging", Json::object(), label);
    app.window_records[label].position = {120, -30};
    EXPECT_EQ(ok("plugin:window|outer_position", Json::object(), label),
              (Json{{"x", 120}, {"y", -30}}));
    // start_dragging was called once per window, so each record counts one drag.
    EXPECT_EQ(app.window_records[label].dragging, 1);
  }
  // Fractional coordinates are rounded to the nearest integer: 10.6 gives 11 and -4.4 gives -4.
  // Only the pet window moves.
  ok("plugin:window|set_position", {{"x", 10.6}, {"y", -4.4}}, "pet");
  EXPECT_EQ(app.window_records["pet"].position.x, 11);
  EXPECT_EQ(app.window_records["pet"].position.y, -4);
  EXPECT_EQ(app.window_records["main"].position.x, 120);

  // Application commands are every window's.
  EXPECT_EQ(ok("clear_library", Json::object(), "pet")["ran"], "clear_library");
  EXPECT_EQ(dispatched,
            (std::vector<std::pair<std::string, std::string>>{{"clear_library", "pet"}}));
}

// An application name that dispatch does not accept answers "Command X not found". Names are
// case-sensitive, so Get_Settings is unknown even though get_settings is accepted.
TEST_F(CallLayerTest, UnknownNames) {
  EXPECT_EQ(error("no_such_command"), "Command no_such_command not found");
  EXPECT_EQ(error("Get_Settings", Json::object(), "pet", kPetPage),
            "Command Get_Settings not found");
  // A shell operation no window is granted is refused, whether or not it exists.
  EXPECT_EQ(error("plugin:window|close"), "plugin:window|close not allowed on window `main`");
  EXPECT_EQ(error("plugin:global-shortcut|register", {{"shortcut", "Ctrl+S"}}),
            "plugin:global-shortcut|register not allowed on window `main`");
  EXPECT_EQ(error("plugin:nothing"), "plugin:nothing not allowed on window `main`");
  EXPECT_TRUE(dispatched.empty());
}

// Each listen returns an unsigned id, and the three ids are distinct even for the same event in
// the same window.
TEST_F(CallLayerTest, ListenAndUnlisten) {
  const Json a = ok("plugin:event|listen", {{"event", "library-changed"}});
  const Json b = ok("plugin:event|listen", {{"event", "library-changed"}});
  const Json c = ok("plugin:event|listen", {{"event", "pet-config-changed"}}, "pet");
  ASSERT_TRUE(a.is_number_unsigned() && b.is_number_unsigned() && c.is_number_unsigned());
  EXPECT_EQ((std::set<std::uint32_t>{a.get<std::uint32_t>(), b.get<std::uint32_t>(),
                                     c.get<std::uint32_t>()})
                .size(),
            3u);

  EventListeners& listeners = calls.listeners();
  EXPECT_TRUE(listeners.listening("main", "library-changed"));
  EXPECT_FALSE(listeners.listening("pet", "library-changed"));
  EXPECT_TRUE(listeners.listening("pet", "pet-config-changed"));

  // Another window's id, an unknown id: nothing changes.
  EXPECT_EQ(ok("plugin:event|unlisten", {{"event", "library-changed"}, {"id", c}}), Json(nullptr));
  EXPECT_EQ(ok("plugin:event|unlisten", {{"event", "library-changed"}, {"id", 999999}}),
            Json(nullptr));
  EXPECT_TRUE(listeners.listening("pet", "pet-config-changed"));

  // Two listeners exist for library-changed in main, so the event stays listened to until the
  // second id is removed too.
  ok("plugin:event|unlisten", {{"event", "library-changed"}, {"id", a}});
  EXPECT_TRUE(listeners.listening("main", "library-changed"));
  ok("plugin:event|unlisten", {{"event", "library-changed"}, {"id", b}});
  EXPECT_FALSE(listeners.listening("main", "library-changed"));

  // forget drops the window's listeners directly on the EventListeners object, without a call.
  listeners.forget("pet");
  EXPECT_FALSE(listeners.listening("pet", "pet-config-changed"));

  // A missing event is refused with a text naming the field. Event names that are empty or contain
  // a space, quotes and punctuation, or non-ASCII text are refused, as is an id given as a string.
  EXPECT_NE(error("plugin:event|listen", Json::object()).find("event"), std::string::npos);
  for (const char* bad : {"", "a b", "x');alert(1)//", "通知"})
    EXPECT_FALSE(error("plugin:event|listen", {{"event", bad}}).empty()) << bad;
  EXPECT_FALSE(error("plugin:event|unlisten", {{"event", "notice"}, {"id", "7"}}).empty());
}

// Without multiple, open answers the first chosen path; with multiple it answers all of them, and
// with no choice it answers null. filters must be an array and multiple a boolean.
TEST_F(CallLayerTest, DialogsAnswerWithTheUsersChoice) {
  const Json filters = Json::array({{{"name", "Tessary skin"}, {"extensions", {"tsskin", "zip"}}}});
  app.next_open_answer = {"/home/a/one.zip", "/home/a/two.zip"};
  EXPECT_EQ(ok("plugin:dialog|open", {{"title", "导入"}, {"filters", filters}}), "/home/a/one.zip");
  EXPECT_EQ(ok("plugin:dialog|open", {{"multiple", true}}),
            (Json{"/home/a/one.zip", "/home/a/two.zip"}));
  app.next_open_answer = {};
  EXPECT_EQ(ok("plugin:dialog|open", {{"directory", true}, {"multiple", true}}), Json(nullptr));
  EXPECT_FALSE(error("plugin:dialog|open", {{"filters", "zip"}}).empty());
  EXPECT_FALSE(error("plugin:dialog|open", {{"multiple", "yes"}}).empty());

  app.next_save_answer = "/home/a/export.zip";
  EXPECT_EQ(ok("plugin:dialog|save", {{"defaultPath", "export.zip"}, {"filters", filters}}),
            "/home/a/export.zip");
  // With no queued answer the save dialog counts as cancelled and answers null.
  app.next_save_answer.reset();
  EXPECT_EQ(ok("plugin:dialog|save"), Json(nullptr));

  app.next_message_answer = false;
  // The message options reach the platform unchanged, and the answer is the user's boolean choice.
  EXPECT_EQ(ok("plugin:dialog|message", {{"message", "清空资料库？"},
                                         {"title", "Tessary"},
                                         {"kind", "warning"},
                                         {"buttons", "OkCancel"},
                                         {"okLabel", "清空"},
                                         {"cancelLabel", "取消"}}),
            false);
  ASSERT_EQ(app.messages_shown.size(), 1u);
  const platform::MessageOptions& shown = app.messages_shown[0];
  EXPECT_EQ(shown.message, "清空资料库？");
  EXPECT_EQ(shown.title, "Tessary");
  EXPECT_EQ(shown.kind, platform::MessageKind::Warning);
  EXPECT_EQ(shown.buttons, platform::MessageButtons::OkCancel);
  EXPECT_EQ(shown.ok_label, "清空");
  EXPECT_EQ(shown.cancel_label, "取消");
  app.next_message_answer = true;
  EXPECT_EQ(ok("plugin:dialog|message", {{"message", "x"}}), true);
  // When kind and buttons are omitted they default to Info and Ok.
  EXPECT_EQ(app.messages_shown[1].kind, platform::MessageKind::Info);
  EXPECT_EQ(app.messages_shown[1].buttons, platform::MessageButtons::Ok);
  EXPECT_FALSE(error("plugin:dialog|message", {{"message", "x"}, {"kind", "fatal"}}).empty());
  EXPECT_FALSE(error("plugin:dialog|message", {{"message", "x"}, {"buttons", "Maybe"}}).empty());
  EXPECT_FALSE(error("plugin:dialog|message", Json::object()).empty());
  // An invalid kind or buttons value, or a missing message, is refused before any dialog is shown,
  // so only two were recorded.
  EXPECT_EQ(app.messages_shown.size(), 2u);
}

// URLs with lower-case http, https, mailto and tel schemes are opened in order. An upper-case
// scheme, a file URL and another app scheme are refused with a text that quotes the URL.
TEST_F(CallLayerTest, OpenerOpensOnlyUrlsInScope) {
  for (const char* url : {"https://example.com/x", "http://example.com", "mailto:a@b.c", "tel:123"})
    EXPECT_EQ(ok("plugin:opener|open_url", {{"url", url}}), Json(nullptr)) << url;
  for (const char* url : {"HTTPS://example.com", "file:///etc/passwd", "obsidian://open?vault=x"}) {
    const std::string text = error("plugin:opener|open_url", {{"url", url}});
    EXPECT_NE(text.find(url), std::string::npos) << text;
  }
  EXPECT_EQ(app.opened_urls,
            (std::vector<std::string>{"https://example.com/x", "http://example.com", "mailto:a@b.c",
                                      "tel:123"}));
  // reveal_item_in_dir passes the path on as given, ".." and spaces included.
  ok("plugin:opener|reveal_item_in_dir", {{"path", "/any/where/../file name.zip"}});
  EXPECT_EQ(app.revealed_paths, std::vector<std::string>{"/any/where/../file name.zip"});
}

TEST_F(CallLayerTest, WindowThemeAndDeepLinks) {
  ok("plugin:window|set_theme", {{"theme", "dark"}});
  EXPECT_EQ(app.window_records["main"].theme, platform::Theme::Dark);
  ok("plugin:window|set_theme", {{"theme", "light"}});
  EXPECT_EQ(app.window_records["main"].theme, platform::Theme::Light);
  // A null theme selects the system theme; an unknown name such as "blue" is refused.
  ok("plugin:window|set_theme", {{"theme", nullptr}});
  EXPECT_EQ(app.window_records["main"].theme, platform::Theme::System);
  EXPECT_FALSE(error("plugin:window|set_theme", {{"theme", "blue"}}).empty());
  ok("plugin:window|toggle_maximize");
  EXPECT_TRUE(app.window_records["main"].maximized);

  // get_current answers the start URLs as a JSON array. A layer built with none answers null, and
  // one built with a null dispatch function treats every application command as not found.
  EXPECT_EQ(ok("plugin:deep-link|get_current"), Json(start_urls));
  CallLayer without_links(app, permissions, kKey, {}, nullptr);
  std::optional<Result<Json>> got;
  without_links.handle({kKey, "plugin:deep-link|get_current", nullptr, "main", kMainPage,
                        ReplyChannel([&](Result<Json> r) { got = std::move(r); })});
  ASSERT_TRUE(got && *got);
  EXPECT_EQ(**got, Json(nullptr));
  // Without a dispatch function every command is unknown.
  without_links.handle({kKey, "get_settings", nullptr, "main", kMainPage,
                        ReplyChannel([&](Result<Json> r) { got = std::move(r); })});
  ASSERT_TRUE(got && !*got);
  EXPECT_EQ(got->error(), "Command get_settings not found");
}

// After the pet window is closed, the platform's failure comes back as the call's error text.
TEST_F(CallLayerTest, AFailingWindowOperationAnswersItsError) {
  ASSERT_TRUE(app.close("pet"));
  EXPECT_EQ(error("plugin:window|outer_position", Json::object(), "pet", kPetPage),
            "window not found: pet");
}

// A call message as JSON text whose arguments nest `levels` deep ({"x":[[...1...]]}).
std::string nested_message(std::size_t levels, std::string_view key = kKey) {
  // The args object counts as one level, so levels - 1 arrays wrap the 1. For example, levels = 3
  // gives {"x":[[1]]}.
  const std::size_t arrays = levels - 1;
  return std::string(R"({"key":")") + std::string(key) + R"(","cmd":"get_settings","args":{"x":)" +
         std::string(arrays, '[') + "1" + std::string(arrays, ']') + "}}";
}

// handle_message_text measures nesting before parsing. Exactly kMaxArgumentNesting levels is
// dispatched, and one level more is refused with argument_nesting_text().
TEST_F(CallLayerTest, MessageTextNestedTooDeeplyIsRefusedBeforeParsing) {
  auto send = [&](std::string_view text) {
    std::optional<Result<Json>> got;
    calls.handle_message_text(text, "main", kMainPage,
                              ReplyChannel([&](Result<Json> r) { got = std::move(r); }));
    return got;
  };
  auto at_bound = send(nested_message(kMaxArgumentNesting));
  ASSERT_TRUE(at_bound && *at_bound) << (at_bound ? at_bound->error() : "unanswered");
  EXPECT_EQ(dispatched.size(), 1u);

  // Past the bound, and far past it (a parser that recursed into it would run out of stack); a
  // wrong key is not looked at, since finding it would mean parsing the text.
  for (const std::string& text : {nested_message(kMaxArgumentNesting + 1), nested_message(100000),
                                  nested_message(kMaxArgumentNesting + 1, "wrong")}) {
    auto r = send(text);
    ASSERT_TRUE(r && !*r) << text.size();
    EXPECT_EQ(r->error(), argument_nesting_text());
  }
  // The refusal text names the bound, which is 512 levels.
  EXPECT_EQ(argument_nesting_text(), "call refused: its arguments nest deeper than 512 levels");
  EXPECT_EQ(dispatched.size(), 1u);

  // Brackets inside strings are text, not nesting.
  const std::string brackets(5000, '[');
  auto in_string = send(std::string(R"({"key":")") + kKey +
                        R"(","cmd":"get_settings","args":{"x":")" + brackets + R"("}})");
  ASSERT_TRUE(in_string && *in_string);
  // The 5000 brackets come back unchanged as the string value of x.
  EXPECT_EQ((**in_string)["args"]["x"], brackets);
}

// Empty text, truncated JSON, arrays, strings, null and an object with a missing value are each
// refused with kMalformedCall, and none is dispatched.
TEST_F(CallLayerTest, MessageTextThatIsNotAnObjectIsMalformed) {
  for (std::string_view text : {"", "{", "[1]", "\"text\"", "null", "{\"key\":}"}) {
    std::optional<Result<Json>> got;
    calls.handle_message_text(text, "main", kMainPage,
                              ReplyChannel([&](Result<Json> r) { got = std::move(r); }));
    ASSERT_TRUE(got && !*got) << text;
    EXPECT_EQ(got->error(), kMalformedCall) << text;
  }
  EXPECT_TRUE(dispatched.empty());
}

}  // namespace
}  // namespace tessary
