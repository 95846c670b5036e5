// What reading a very large comments page costs the program at its peak, in a process of its own.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>

#include "app/secrets.h"
#include "appearance/fresh_process.h"
#include "archiving/comment_commands.h"
#include "common/json.h"
#include "library/library_files.h"
#include "library/library_store.h"
#include "platform/fake/fake_app.h"
#include "support/peak_memory.h"
#include "support/site_server.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;

// One comment as the API writes it, about 600 bytes.
std::string api_comment(std::size_t n) {
  const std::string i = std::to_string(n);
  const Json user = {{"userid", "5e1f" + i},
                     {"nickname", "小红薯" + i},
                     {"image", "http://sns-avatar-qc.xhscdn.com/avatar/1040g2jo31" + i +
                                   "?imageView2/2/w/120/format/jpg"},
                     {"red_id", "9" + i}};
  return Json{
      {"id", "66" + std::to_string(5'000'000 + n) + "a1b2c3d4"},
      {"note_id", "6650a0b1000000001e03a1f2"},
      {"content", "第" + i + "条评论：这张照片拍得真好看，请问是在哪里拍的？[笑哭R] 求地址！"},
      {"like_count", std::to_string(n % 997)},
      {"liked", false},
      {"time", 1716563140000 + n * 1000},
      {"ip_location", "上海"},
      {"status", 0},
      {"sub_comment_count", std::to_string(n % 7)},
      {"sub_comment_cursor", ""},
      {"sub_comment_has_more", false},
      {"at_users", Json::array()},
      {"show_tags", {"is_author"}},
      {"user", user},
      {"sub_comments", Json::array()}}
      .dump();
}

// A page of `count` comments, written as it is sent so that the server holds none of it; the
// bytes sent are counted in `sent`.
void serve_page(httplib::Response& res, std::size_t count, std::shared_ptr<std::size_t> sent) {
  res.set_chunked_content_provider(
      "application/json",
      [count, sent, next = std::size_t(0)](std::size_t, httplib::DataSink& sink) mutable {
        std::string piece;
        if (next == 0) {
          piece = R"({"code":200,"message":"Request successful.","data":{"code":0,"success":true,)"
                  R"("data":{"cursor":"6650b1c2","has_more":true,"comments":[)";
        }
        for (const std::size_t end = std::min(count, next + 200); next < end; ++next) {
          if (next) piece += ',';
          piece += api_comment(next);
        }
        if (next == count) piece += "]}}}";
        *sent += piece.size();
        sink.write(piece.data(), piece.size());
        if (next == count) sink.done();
        return true;
      });
}

TEST(CommentPageMemory, ALargePageCostsUnderTwiceItsBody) {
  expect_in_fresh_process([] {
    SiteServer server;
    auto sent = std::make_shared<std::size_t>(0);
    server.get(".*", [sent](const httplib::Request& req, httplib::Response& res) {
      serve_page(res, req.get_param_value("cursor") == "warm" ? 2 : 30'000, sent);
    });
    TempDir dir("comment-page-memory");
    platform::FakeApp app;
    ASSERT_TRUE(write_secret(app.credentials(), "tikhub-key", "k"));
    LibraryStore store(load_library(dir / "Library"));
    store.lock()->settings.commentsEnabled = true;
    auto client = server.client(60s);
    // A first request sets up what every later one finds in place.
    ASSERT_TRUE(note_comments(store, *client, app.credentials(), {.url = "u", .cursor = "warm"}));
    *sent = 0;

    const long before = peak_resident_kib();
    auto page = note_comments(store, *client, app.credentials(), {.url = "u"});
    const long rise_kib = peak_resident_kib() - before;
    ASSERT_TRUE(page) << page.error();
    const std::size_t body = *sent;
    EXPECT_GT(body, 16u << 20);
    EXPECT_TRUE(page->text.ends_with(
        R"(,"nextCursor":"6650b1c2","nextIndex":1,"pageArea":"UNFOLDED","hasMore":true})"));
    if (kPeakShowsWhatIsKept) {
      EXPECT_LT(std::size_t(rise_kib) * 1024, 2 * body)
          << "a " << body / 1024 << " KiB body raised the peak by " << rise_kib << " KiB";
    }
  });
}

}  // namespace
}  // namespace tessary
