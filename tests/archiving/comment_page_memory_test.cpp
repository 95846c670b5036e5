// What reading a comments page costs the program at its peak, in a process of its own.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>

#include "app/secrets.h"
#include "archiving/comment_commands.h"
#include "archiving/comment_page.h"
#include "common/json.h"
#include "library/library_files.h"
#include "library/library_store.h"
#include "platform/fake/fake_app.h"
#include "support/fresh_process.h"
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

// A page of `count` comments (bare `{}` ones when `bare`), written as it is sent so that the server
// holds none of it; the bytes sent are counted in `sent`. A long page is cut off by the client.
void serve_page(httplib::Response& res, std::size_t count, bool bare,
                std::shared_ptr<std::size_t> sent) {
  res.set_chunked_content_provider(
      "application/json",
      [count, bare, sent, next = std::size_t(0)](std::size_t, httplib::DataSink& sink) mutable {
        std::string piece;
        if (next == 0) {
          piece = R"({"code":200,"message":"Request successful.","data":{"code":0,"success":true,)"
                  R"("data":{"cursor":"6650b1c2","has_more":true,"comments":[)";
        }
        for (const std::size_t end = std::min(count, next + 200); next < end; ++next) {
          if (next) piece += ',';
          piece += bare ? "{}" : api_comment(next);
        }
        if (next == count) piece += "]}}}";
        *sent += piece.size();
        if (!sink.write(piece.data(), piece.size())) return false;
        if (next == count) sink.done();
        return true;
      });
}

// A page at the caps is read, and hostile pages past them (a body of 40 MiB, 200,000 bare
// comments in a small body) are refused with their texts; none raises the program's peak by as
// much as twice the body cap. Only the cap's bytes are ever taken in, whatever the page's length.
TEST(CommentPageMemory, APageCostsUnderTwiceTheBodyCap) {
  struct Case {
    std::size_t count;
    bool bare;
    std::string_view expected;  // the page's end, or the error
  };
  const Case cases[] = {
      {kMaxPageComments, false,
       R"(,"nextCursor":"6650b1c2","nextIndex":1,"pageArea":"UNFOLDED","hasMore":true})"},
      {70'000, false, kCommentBodyCap.too_large},
      {200'000, true, "TikHub 返回的评论过多（一页超过 1000 条）"},
  };
  for (const auto& c : cases) {
    expect_in_fresh_process([&] {
      SiteServer server;
      auto sent = std::make_shared<std::size_t>(0);
      server.get(".*", [&, sent](const httplib::Request& req, httplib::Response& res) {
        if (req.get_param_value("cursor") == "warm") return serve_page(res, 2, false, sent);
        serve_page(res, c.count, c.bare, sent);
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
      const std::string got = page ? *page : page.error();
      EXPECT_TRUE(got.ends_with(c.expected)) << c.count << ": " << got.substr(0, 200);
      if (kPeakShowsWhatIsKept) {
        EXPECT_LT(std::size_t(rise_kib) * 1024, 2 * kCommentBodyCap.bytes)
            << c.count << " comments raised the peak by " << rise_kib << " KiB";
      }
    });
  }
}

}  // namespace
}  // namespace tessary
