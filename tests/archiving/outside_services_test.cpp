// The comment and translation commands against fake services on 127.0.0.1, called as the pages
// call them.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "app/app_state.h"
#include "app/runtime.h"
#include "app/secrets.h"
#include "archiving/api_json.h"
#include "archiving/site_rules_files.h"
#include "archiving/translation.h"
#include "common/raw_json.h"
#include "library/library_files.h"
#include "library/library_store.h"
#include "platform/fake/fake_app.h"
#include "shell/setup_app.h"
#include "support/command_harness.h"
#include "support/site_server.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;

// Path of the note comments route; the first request's target must start with it.
constexpr std::string_view kCommentsPath = "/api/v1/xiaohongshu/app_v2/get_note_comments";
// Error text for a body that cannot be read: one that is not JSON, is nested too deep, exceeds
// kApiBodyCap, or is cut off after the head arrived.
constexpr std::string_view kUnreadable = "TikHub 返回的数据无法解析";
constexpr std::string_view kIphoneAgent =
    "Mozilla/5.0 (iPhone; CPU iPhone OS 18_0 like Mac OS X) AppleWebKit/605.1.15 Version/18.0 "
    "Mobile/15E148 Safari/604.1";
// Expected reply for an empty list. nextIndex is the request's index plus one, so 0 gives 1.
constexpr std::string_view kEmptyPage =
    R"({"comments":[],"nextCursor":"","nextIndex":1,"pageArea":"UNFOLDED","hasMore":false})";

// Each test gets a temporary root for the rules file and Library, a fake app whose credentials
// hold the keys, a runtime, and a local site server whose client the state uses for outside calls.
struct OutsideServices : ::testing::Test {
  TempDir root{"tessary-outside"};
  platform::FakeApp app;
  Runtime runtime{2};
  SiteServer server;
  std::shared_ptr<AppState> state;

  void SetUp() override {
    // The client talks to the fake server with a two-second ceiling, so held replies fail quickly.
    state = make_app_state(app, root / "rules.json", server.client(2s),
                           load_library(root / "Library"), merge_builtin_rules(std::nullopt));
  }
  // The runtime is joined here, before the server and state members are destroyed.
  void TearDown() override { runtime.join(); }

  void settings(bool comments, std::string endpoint = "", std::string model = "") {
    // Writes through the store's lock, held until the function returns. Endpoint and model are
    // stored as given, padding included.
    auto library = state->library_store->lock();
    library->settings.commentsEnabled = comments;
    library->settings.aiEndpoint = std::move(endpoint);
    library->settings.aiModel = std::move(model);
  }
  void key(std::string_view name, std::string value) {
    ASSERT_TRUE(write_secret(app.credentials(), name, value));
  }
  // Every path answers with the status and body.
  void answer(int status, std::string body, std::string type = "application/json") {
    // Captures status, body and type by value, so the handler keeps them after answer returns.
    const auto handler = [=](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_content(body, type);
    };
    server.get(".*", handler);
    server.post(".*", handler);
  }
  Result<Json> call(std::string name, Json args) {
    // The outer result tells whether the command exists; the inner Result<Json> is the command's
    // own outcome, which the tests check.
    auto reply = call_command(CommandContext{app, state, runtime}, std::move(name), args);
    EXPECT_TRUE(reply);
    return reply ? *reply : fail("unknown command");
  }
  Result<Json> comments(std::string url = "u") {
    // Asks for the first page: an empty cursor, index 0 and the unfolded area.
    return call("note_comments",
                {{"url", url}, {"cursor", ""}, {"index", 0}, {"pageArea", "UNFOLDED"}});
  }
  Result<Json> translate(Json args = {{"text", " 你好\n"}, {"target", "en"}}) {
    return call("translate", std::move(args));
  }
};

std::string reply_text(const Result<Json>& reply) {
  // Folds both outcomes into one string, with errors prefixed 'error: ', so the case tables
  // compare one value.
  if (!reply) return "error: " + reply.error();
  return json_reply_text(*reply);
}

TEST_F(OutsideServices, CommentsNeedTheSettingBeforeTheKey) {
  // The comments setting is checked before the key, and neither check sends a request.
  settings(false);
  EXPECT_EQ(reply_text(comments()), "error: 请先在设置中开启小红书评论");
  settings(true);
  EXPECT_EQ(reply_text(comments()), "error: 请先在高级设置中填写 TikHub API 密钥");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(OutsideServices, CommentRequestsCarryTheQueryKeyAndAgent) {
  settings(true);
  key("tikhub-key", "secret-key");
  answer(200, R"({"code":200,"data":{"comments":[],"cursor":"","has_more":false}})");
  EXPECT_EQ(reply_text(comments()), kEmptyPage);
  // For replies, nextIndex is index plus one: -3 gives -2, so negative indexes pass through.
  EXPECT_EQ(
      reply_text(call("comment_replies", {{"url", "https://x.com/a b&c=中"},
                                          {"commentId", "c1"},
                                          {"cursor", "k+"},
                                          {"index", -3}})),
      R"({"comments":[],"nextCursor":"","nextIndex":-2,"pageArea":"UNFOLDED","hasMore":false})");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].scheme, "https");
  EXPECT_EQ(requests[0].host, "api.tikhub.io");
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, std::string(kCommentsPath) +
                                    "?share_text=u&cursor=&index=0&pageArea=UNFOLDED&sort_strategy="
                                    "latest_v2");
  EXPECT_EQ(requests[0].header("authorization"), "Bearer secret-key");
  EXPECT_EQ(requests[0].header("user-agent"), kIphoneAgent);
  // Query values are form-encoded. A space becomes '+', and ':', '/', '&', '=' and '+' are
  // percent-escaped. The Chinese character goes as its UTF-8 bytes. Only the note comments request
  // adds sort_strategy.
  EXPECT_EQ(requests[1].target,
            "/api/v1/xiaohongshu/app_v2/get_note_sub_comments?share_text=https%3A%2F%2Fx.com%2Fa+b%"
            "26c%3D%E4%B8%AD&comment_id=c1&cursor=k%2B&index=-3");
}

// Both comment commands give their page marked with each comment's place, for the shell to keep.
TEST_F(OutsideServices, CommentPagesComeMarkedWithEachCommentsPlace) {
  settings(true);
  key("tikhub-key", "k");
  // There are two comments, and the second holds brackets and a comma in its text; each span must
  // still cut out exactly one comment.
  answer(200, R"({"code":200,"data":{"comments":[{"id":"a"},{"id":"b","content":"],["}],)"
              R"("cursor":"n","has_more":true}})");
  for (auto reply :
       {comments(), call("comment_replies",
                         {{"url", "u"}, {"commentId", "c"}, {"cursor", ""}, {"index", 0}})}) {
    ASSERT_TRUE(reply) << reply.error();
    // The reply carries its raw page text, and under kJsonRowsKey a binary list of spans into that
    // text, one per comment.
    const std::string* text = raw_json_text(*reply);
    auto rows = reply->find(std::string(kJsonRowsKey));
    ASSERT_TRUE(text && rows != reply->end());
    const JsonRows marked(rows->get_binary());
    const Json page = Json::parse(*text);
    ASSERT_EQ(marked.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      const TextSpan span = marked[i];
      EXPECT_EQ(Json::parse(text->substr(span.begin, span.end - span.begin)), page["comments"][i]);
    }
  }
}

TEST_F(OutsideServices, CommentArgumentsAreCheckedInOrder) {
  settings(true);
  // index 1.5 is rejected as an invalid argument before any request is sent.
  auto reply = call("note_comments", {{"url", "u"}, {"cursor", ""}, {"index", 1.5}});
  ASSERT_FALSE(reply);
  EXPECT_TRUE(reply.error().starts_with("invalid args `index` for command `note_comments`"))
      << reply.error();
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(OutsideServices, TikhubRepliesBecomeTheirTexts) {
  settings(true);
  key("tikhub-key", "k");
  struct Case {
    int status;
    std::string body;
    std::string expected;
  };
  const std::string list = R"("data":{"comments":[],"cursor":"","has_more":false})";
  // On an HTTP error, message_zh is shown; with no message, a generic failure is shown. A body
  // that is not JSON, nested too deep or over kApiBodyCap reads as unreadable. In an HTTP 200
  // body, a numeric code 401 shows its message or asks to check the key. A code given as the
  // string "401" or as 200.0 is not taken as an error. Code 200 without a comments list gives the
  // warning that the request may have been billed.
  const Case cases[] = {
      {401, R"({"detail":"no"})", "error: TikHub HTTP 401：请求失败"},
      {401, R"({"message":"bad","message_zh":"密钥无效"})", "error: TikHub HTTP 401：密钥无效"},
      {502, "<html><body>Bad Gateway</body></html>", "error: " + std::string(kUnreadable)},
      {200, "not json", "error: " + std::string(kUnreadable)},
      {200, R"({"code":401,"message":"Invalid key"})", "error: Invalid key"},
      {200, R"({"code":401})", "error: TikHub 请求失败，请检查密钥"},
      {200, R"({"code":"401",)" + list + "}", std::string(kEmptyPage)},
      {200, R"({"code":200.0,)" + list + "}", std::string(kEmptyPage)},
      {200, R"({"code":200,"data":{}})",
       "error: TikHub 已接受请求，但响应中没有评论列表。此次请求可能已计费；请先核对分享链接，"
       "应用不会自动重试。"},
      {200, std::string(100'000, '[') + std::string(100'000, ']'),
       "error: " + std::string(kUnreadable)},
      {200, "[\"" + std::string(kApiBodyCap, 'a') + "\"]", "error: " + std::string(kUnreadable)},
  };
  for (const auto& c : cases) {
    // One route per case. The bound leaves room for the server to send the largest reply on a busy
    // machine.
    SiteServer fresh;
    state = make_app_state(app, root / "rules.json", fresh.client(30s),
                           load_library(root / "Library"), merge_builtin_rules(std::nullopt));
    settings(true);
    // Captures c by reference; the handler serves only this iteration's server.
    fresh.get(".*", [&](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      res.set_content(c.body, "application/json");
    });
    EXPECT_EQ(reply_text(comments()), c.expected) << c.status << " " << c.body.substr(0, 60);
  }
}

TEST_F(OutsideServices, TheHeadDecidesBetweenNoConnectionAndAnUnreadableBody) {
  settings(true);
  key("tikhub-key", "k");
  // The sub-comments route is held on a gate, so it sends no head before the client gives up.
  auto before_head = server.gate();
  server.get("/api/v1/xiaohongshu/app_v2/get_note_sub_comments",
             hold(before_head, [](const httplib::Request&, httplib::Response&) {}));
  auto in_body = server.gate();
  server.get(std::string(kCommentsPath),
             [in_body](const httplib::Request&, httplib::Response& res) {
               res.set_chunked_content_provider("application/json",
                                                [in_body](std::size_t, httplib::DataSink& sink) {
                                                  // Sends the head and 8 bytes of body, then waits on
                                                  // its gate, so the client's time-out strikes inside
                                                  // the body.
                                                  sink.write("{\"data\":", 8);
                                                  in_body->wait();
                                                  return false;
                                                });
             });
  // The client's time-out ceiling (2 s) strikes in place of the 25 s of the request.
  EXPECT_EQ(reply_text(comments()), "error: " + std::string(kUnreadable));
  const std::string no_head = reply_text(
      call("comment_replies", {{"url", "u"}, {"commentId", "c"}, {"cursor", ""}, {"index", 0}}));
  // With no head at all, the reply is a connection error rather than the unreadable text.
  EXPECT_TRUE(no_head.starts_with("error: 无法连接 TikHub：")) << no_head;
}

TEST_F(OutsideServices, TranslationSendsTheExactBody) {
  // Endpoint and model are padded; the request still goes to ai.example with model gpt-mini, so
  // both are trimmed.
  settings(false, " https://ai.example/v1/ ", "  gpt-mini ");
  key("ai-key", "sk-1");
  answer(200, R"({"choices":[{"message":{"role":"assistant","content":"\n Hello \n"}}]})");
  // The assistant content is trimmed and returned as a JSON string.
  EXPECT_EQ(reply_text(translate()), "\"Hello\"");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].host, "ai.example");
  EXPECT_EQ(requests[0].target, "/v1/chat/completions");
  EXPECT_EQ(requests[0].header("authorization"), "Bearer sk-1");
  EXPECT_EQ(requests[0].header("content-type"), "application/json");
  // The body is serialized with sorted keys, so content comes before role and messages before
  // model. The user text goes unchanged, padding and line break included, and 'en' names the
  // target English.
  EXPECT_EQ(translation_body(" 你好\n", "English", "gpt-mini"),
            R"({"messages":[{"content":"Translate the user's text into English. Preserve meaning )"
            R"(and formatting. Output only the translation.","role":"system"},)"
            R"({"content":" 你好\n","role":"user"}],"model":"gpt-mini","temperature":0.2})");
}

TEST_F(OutsideServices, TranslationAddressesAndTargets) {
  // The endpoint is trimmed and its trailing slashes dropped. /chat/completions is appended unless
  // the path already ends with it, in any letter case. An endpoint with no scheme, or with nothing
  // left, is refused.
  const std::pair<const char*, const char*> urls[] = {
      {"https://a.example/v1", "https://a.example/v1/chat/completions"},
      {"https://a.example/v1///", "https://a.example/v1/chat/completions"},
      {"  https://a.example/V1/Chat/Completions/ ", "https://a.example/V1/Chat/Completions"},
      {"https://a.example/openai?ver=2", "https://a.example/openai?ver=2/chat/completions"},
      {"https://a.example", "https://a.example/chat/completions"},
      {"a.example/v1", nullptr},
      {" / // ", nullptr},
      {"", nullptr},
  };
  for (const auto& [endpoint, expected] : urls) {
    auto url = chat_completions_url(endpoint);
    if (expected) {
      ASSERT_TRUE(url) << endpoint;
      EXPECT_EQ(url->serialize(), expected) << endpoint;
    } else {
      ASSERT_FALSE(url) << endpoint;
      EXPECT_EQ(url.error(), "API 地址无效，请填写服务商的 API 基础地址。");
    }
  }
  // Only the exact code 'en' picks English; anything else, including 'EN', 'en-US' and empty,
  // gives Simplified Chinese.
  const std::pair<const char*, const char*> targets[] = {{"en", "English"},
                                                         {"zh", "Simplified Chinese"},
                                                         {"EN", "Simplified Chinese"},
                                                         {"en-US", "Simplified Chinese"},
                                                         {"", "Simplified Chinese"}};
  for (const auto& [target, language] : targets) EXPECT_EQ(target_language(target), language);

  // A key may go over HTTPS to any host. Over plain HTTP it may go only to localhost, a private
  // address, a single-label name or a .local name. Public names or addresses over HTTP, and other
  // schemes, are refused.
  const std::pair<const char*, bool> keys_allowed[] = {
      {"https://api.example.com/v1", true}, {"http://localhost:11434/v1", true},
      {"http://192.168.1.5:8080/v1", true}, {"http://ollama/v1", true},
      {"http://gpu-box.local/v1", true},    {"http://api.example.com/v1", false},
      {"http://8.8.8.8/v1", false},         {"ftp://a.example/v1", false},
  };
  for (const auto& [text, allowed] : keys_allowed) {
    EXPECT_EQ(may_send_key(*parse_url(text)), allowed) << text;
  }
}

TEST_F(OutsideServices, TranslationChecksStopBeforeSending) {
  struct Case {
    bool with_key;
    const char* endpoint;
    const char* model;
    const char* error;
  };
  // The checks run in order: key, endpoint, model, then the HTTPS rule. Each row fails at its own
  // step, and none sends a request.
  const Case cases[] = {
      {false, "", "", "尚未配置 API 密钥。"},
      {true, " /// ", "m", "API 地址无效，请填写服务商的 API 基础地址。"},
      {true, "no scheme", "m", "API 地址无效，请填写服务商的 API 基础地址。"},
      {true, "https://a.example", "  ", "模型名称不能为空。"},
      {true, "http://api.example.com/v1", "m",
       "API 地址需要使用 HTTPS；本机或私有 IP 的局域网服务可使用 HTTP"},
  };
  for (const auto& c : cases) {
    // Once written, the key stays in the fake credentials for the later rows.
    if (c.with_key) key("ai-key", "sk");
    settings(false, c.endpoint, c.model);
    EXPECT_EQ(reply_text(translate()), "error: " + std::string(c.error)) << c.endpoint;
  }
  EXPECT_TRUE(server.requests().empty());
  // A missing target is rejected as an invalid argument.
  auto missing = translate({{"text", "a"}});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("invalid args `target`")) << missing.error();
}

TEST_F(OutsideServices, TranslationRepliesBecomeTheirTexts) {
  key("ai-key", "sk");
  const std::string long_detail(300, 'x');
  std::string chinese;
  for (int i = 0; i < 300; ++i) chinese += "错";
  std::string chinese_240;
  for (int i = 0; i < 240; ++i) chinese_240 += "错";
  struct Case {
    int status;
    std::string body;
    std::string expected;
  };
  const std::string no_result = "error: API 已响应，但没有返回 Chat Completions 格式的翻译结果。";
  // On an HTTP error the reply shows error.message if present, else the whole body as sorted JSON,
  // or null for a body that is not JSON. The shown text is cut at 240 characters, so 300 '错' give
  // 240. An HTTP 200 with no non-blank choices[0].message.content, or a body that is not JSON,
  // gives no_result. A multi-line translation is kept whole.
  const Case cases[] = {
      {401, R"({"error":{"message":"Incorrect API key","type":"auth"}})",
       "error: API 返回 HTTP 401：Incorrect API key"},
      {502, "<html>Bad Gateway</html>", "error: API 返回 HTTP 502：null"},
      {500, R"({"z":1,"error":"text","a":[true]})",
       R"(error: API 返回 HTTP 500：{"a":[true],"error":"text","z":1})"},
      {400, R"({"error":{"message":")" + chinese + R"("}})",
       "error: API 返回 HTTP 400：" + chinese_240},
      {400, R"({"detail":")" + long_detail + R"("})",
       "error: API 返回 HTTP 400：" + (R"({"detail":")" + long_detail).substr(0, 240)},
      {200, R"({"choices":[{"message":{"content":"  \n "}}]})", no_result},
      {200, R"({"choices":[]})", no_result},
      {200, R"({"choices":[{"message":{"content":null}}]})", no_result},
      {200, "not json", no_result},
      {200, R"({"choices":[{"message":{"content":"第一行\n第二行"}}]})", "\"第一行\\n第二行\""},
  };
  for (const auto& c : cases) {
    SiteServer fresh;
    state = make_app_state(app, root / "rules.json", fresh.client(2s),
                           load_library(root / "Library"), merge_builtin_rules(std::nullopt));
    settings(false, "http://127.0.0.1:" + std::to_string(fresh.http_port()), "m");
    fresh.post("/chat/completions", [&](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      res.set_content(c.body, "application/json");
    });
    EXPECT_EQ(reply_text(translate()), c.expected) << c.status << " " << c.body.substr(0, 60);
  }
}

}  // namespace
}  // namespace tessary
