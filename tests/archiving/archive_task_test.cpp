/*
 * Tests the archive task end to end against a local site server. cookie_secret_for_host and
 * is_counts_host choose secrets by host, and http_status_text formats status lines. archive_item
 * and the retry_item command fetch a page, read it, download media into the item's folder and
 * store the outcome in memory and in items.json. ArchiveFixture builds the app state over a fake
 * app, a Runtime and a temporary library, and its helpers add items, edit settings, read items
 * back and inspect what the server received. The later tests use the server's gate to hold answers
 * while deletion, repeated starts and bursts on the archive lane are checked.
 */
#include "archiving/archive_task.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "app/app_state.h"
#include "app/runtime.h"
#include "archiving/cookie_choice.h"
#include "archiving/http_status_text.h"
#include "archiving/site_rules_files.h"
#include "library/archive_start.h"
#include "library/item_commands.h"
#include "library/library_files.h"
#include "library/library_store.h"
#include "library/new_item.h"
#include "platform/fake/fake_app.h"
#include "shell/setup_app.h"
#include "support/command_harness.h"
#include "support/file_text.h"
#include "support/site_server.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;

// A host matches a domain when it equals it or sits under it: mobile.x.com matches x.com, while
// notx.com and x.com.evil.test do not. Several domains can share one secret.
TEST(CookieChoice, ByTheLinksHost) {
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"x.com", "x-cookies"},
      {"mobile.x.com", "x-cookies"},
      {"twitter.com", "x-cookies"},
      {"www.instagram.com", "instagram-cookies"},
      {"xiaohongshu.com", "xiaohongshu-cookies"},
      {"www.xiaohongshu.com", "xiaohongshu-cookies"},
      {"xhslink.cn", "xiaohongshu-cookies"},
      {"a.xhslink.com", "xiaohongshu-cookies"},
      {"notx.com", std::nullopt},  // ends with the letters, not under the domain
      {"x.com.evil.test", std::nullopt},
      {"weibo.com", std::nullopt},
  };
  for (const auto& [host, secret] : cases) {
    EXPECT_EQ(cookie_secret_for_host(host), secret) << host;
  }
  // Only the note site's hosts, short-link hosts included, count as counts hosts.
  EXPECT_TRUE(is_counts_host("xhslink.com"));
  EXPECT_TRUE(is_counts_host("www.xiaohongshu.com"));
  EXPECT_FALSE(is_counts_host("x.com"));
}

TEST(HttpStatusText, CodeAndReasonPhrase) {
  EXPECT_EQ(http_status_text(403), "403 Forbidden");
  EXPECT_EQ(http_status_text(404), "404 Not Found");
  // An unknown code keeps its number, followed by a placeholder reason.
  EXPECT_EQ(http_status_text(599), "599 <unknown status code>");
  EXPECT_EQ(http_status_text(302), "302 Found");
}

// A small Xiaohongshu note page: its state as the site's script assigns it.
std::string xiaohongshu_page(std::string_view title, std::string_view desc,
                             std::string_view image = "https://ci.xiaohongshu.com/a1") {
  // The page's __INITIAL_STATE__ holds one note with title, desc, one image and an author
  // nickname. The values are pasted in unescaped, so they must not contain quotes.
  return "<html><head><title>page</title></head><body><script>window.__INITIAL_STATE__={\"note\":"
         "{\"noteDetailMap\":{\"1\":{\"note\":{\"title\":\"" +
         std::string(title) + "\",\"desc\":\"" + std::string(desc) +
         "\",\"imageList\":[{\"urlDefault\":\"" + std::string(image) +
         "\"}],\"user\":{\"nickname\":\"Mia\"}}}}}}</script></body></html>";
}

// Begins with FF D8, the JPEG start-of-image marker, then fills with 'j' to n bytes (2,048 by
// default).
std::string jpeg_bytes(std::size_t n = 2048) {
  std::string bytes(n, 'j');
  bytes[0] = '\xff';
  bytes[1] = '\xd8';
  return bytes;
}

struct ArchiveFixture : ::testing::Test {
  TempDir root{"tessary-archive"};
  std::filesystem::path dir = root / "Library";
  platform::FakeApp app;
  Runtime runtime{2};
  SiteServer server;
  std::shared_ptr<AppState> state;

  void SetUp() override {
    // The Pictures folder points into the temporary root, so copies made by autoSaveImages land
    // there.
    app.pictures = root / "Pictures";
    state = make_app_state(app, root / "rules.json", server.client(3s), load_library(dir),
                           merge_builtin_rules(std::nullopt));
    // Every /img/ path answers with the same JPEG bytes.
    server.get("/img/.*", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(jpeg_bytes(), "image/jpeg");
    });
  }
  // The lane drains before the runtime is joined, so no archive is still running when the runtime
  // stops.
  void TearDown() override {
    state->archive_lane.wait_idle();
    runtime.join();
  }
  CommandContext ctx() { return CommandContext{app, state, runtime}; }

  std::string add_item(std::string url) {
    Item item = new_item(url, "site");
    std::string id = item.id;
    (void)state->library_store->change([&](LibraryData& library) -> Result<LibraryChange> {
      library.items.push_back(std::move(item));
      return items_change(ChangedItems::item(id), nullptr);
    });
    return id;
  }
  void set_settings(const std::function<void(Settings&)>& edit) {
    edit(state->library_store->lock()->settings);
  }
  // Gives a default Item, with an empty id, when the item isn't in the library; the deletion test
  // relies on that.
  Item item(const std::string& id) {
    auto library = state->library_store->lock();
    const Item* found = find_item(*library, id);
    return found ? *found : Item{};
  }
  // Loads items.json afresh, so it shows what was saved rather than what is held in memory.
  std::optional<Item> item_on_disk(const std::string& id) {
    for (Item& i : load_library(dir).items) {
      if (i.id == id) return i;
    }
    return std::nullopt;
  }
  Item archive(const std::string& url) {
    std::string id = add_item(url);
    archive_item(app, state, id, url);
    return item(id);
  }
  void page(const std::string& path, std::string body) {
    server.get(path, [body](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, "text/html; charset=utf-8");
    });
  }
  // Answers with a 302 to the given address; the short-link test shows the client follows it.
  void redirect(const std::string& path, std::string to) {
    server.get(
        path, [to](const httplib::Request&, httplib::Response& res) { res.set_redirect(to, 302); });
  }
  // Returns the cookie header of the first recorded request to the host that carried one.
  std::optional<std::string> cookie_sent_to(std::string_view host) {
    for (const RecordedRequest& r : server.requests_for(host)) {
      if (auto c = r.header("cookie")) return c;
    }
    return std::nullopt;
  }
};

TEST_F(ArchiveFixture, TheCookieGoesOnlyToTheLinksOwnSiteOverHttps) {
  app.secrets = {
      {"x-cookies", "xc=1"}, {"instagram-cookies", "ig=1"}, {"xiaohongshu-cookies", "xhs=1"}};
  page("/p/.*", "<html><head><title>post</title></head></html>");
  redirect("/short", "https://www.xiaohongshu.com/explore/1");
  page("/explore/1", xiaohongshu_page("Note", "Text"));

  EXPECT_EQ(archive("https://www.instagram.com/p/1").status, ItemStatus::Ready);
  EXPECT_EQ(cookie_sent_to("www.instagram.com"), "ig=1");
  archive("https://notx.com/p/2");
  EXPECT_EQ(cookie_sent_to("notx.com"), std::nullopt);
  archive("http://x.com/p/3");  // not https: no cookie
  EXPECT_EQ(cookie_sent_to("x.com"), std::nullopt);

  // A short link sends the Xiaohongshu cookies to the short-link host only; the rule is chosen by
  // the final host.
  Item note = archive("https://xhslink.com/short");
  EXPECT_EQ(cookie_sent_to("xhslink.com"), "xhs=1");
  EXPECT_EQ(cookie_sent_to("www.xiaohongshu.com"), std::nullopt);
  EXPECT_EQ(note.status, ItemStatus::Ready);
  EXPECT_EQ(note.title, "Note");
  EXPECT_EQ(note.author, "Mia");
  EXPECT_EQ(note.sourceName, "小红书");
}

TEST_F(ArchiveFixture, FailuresAreStoredInTheItem) {
  // Answers with whatever status the path names: /status/403 gives 403.
  server.get("/status/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
    res.status = std::stoi(req.matches[1]);
    res.set_content("no", "text/plain");
  });
  // The last two redirects end on a login captcha and a visitor wall; each final page is reported
  // as a refusal, not read as content.
  redirect("/to-login", "https://www.xiaohongshu.com/website-login/captcha?x=1");
  page("/website-login/captcha", "<html>login</html>");
  redirect("/to-weibo-wall", "https://passport.weibo.com/visitor/visitor?a=1");
  page("/visitor/visitor", "<html>wall</html>");
  // The head arrives, then the body stops coming.
  server.get("/stall", [](const httplib::Request&, httplib::Response& res) {
    // Writes six bytes at once, then sends nothing more, sleeping 100 ms per call until the client
    // stops reading.
    res.set_chunked_content_provider("text/html", [](std::size_t offset, httplib::DataSink& sink) {
      if (offset == 0) return sink.write("<html>", 6);
      std::this_thread::sleep_for(100ms);
      return sink.is_writable();
    });
  });
  page("/fine", "<html><title>fine</title></html>");

  // Each expected error is a prefix, because connect and read failures add the client's own detail
  // after the colon.
  const std::pair<std::string, std::string> cases[] = {
      {"https://example.com/status/403", "网站返回 403 Forbidden"},
      {"https://example.com/status/599", "网站返回 599 <unknown status code>"},
      {"https://example.com:8443/fine", "无法打开链接："},  // nothing listens there
      {"https://example.com/stall", "读取网页失败："},
      {"https://www.xiaohongshu.com/to-login",
       "小红书拒绝了当前请求（可能需要登录或触发访问限制）"},
      {"https://weibo.com/to-weibo-wall", "该网站需要登录后才能查看"},
  };
  for (const auto& [url, error] : cases) {
    Item failed = archive(url);
    EXPECT_EQ(failed.status, ItemStatus::Failed) << url;
    EXPECT_TRUE(failed.error && failed.error->starts_with(error)) << url << ": " << *failed.error;
    // The failure is saved to items.json as well.
    EXPECT_EQ(item_on_disk(failed.id)->status, ItemStatus::Failed) << url;
  }

  // A stored cookie that spans lines cannot be a header value.
  app.secrets["x-cookies"] = "a=1\nb=2";
  Item failed = archive("https://x.com/fine");
  EXPECT_EQ(failed.status, ItemStatus::Failed);
  EXPECT_TRUE(failed.error->starts_with("无法打开链接：")) << *failed.error;
  // No request to x.com ever carried a cookie, not even the malformed one.
  EXPECT_FALSE(cookie_sent_to("x.com").has_value());
}

// Archiving again through the command, against a site that now fails: a note that was ready keeps
// everything it had and the user is told; one that had failed fails again.
TEST_F(ArchiveFixture, AFailedCaptureAgainLeavesAReadyNoteAsItWas) {
  server.get("/status/500", [](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    res.set_content("down", "text/plain");
  });
  // No answer head ever comes: the client's time-out ends the fetch.
  server.get("/silent", hold(server.gate()));

  const std::pair<std::string, std::string> cases[] = {
      {"https://example.com:8443/p/1", "无法打开链接："},  // nothing listens there: refused
      {"https://example.com/status/500", "网站返回 500 Internal Server Error"},
      {"https://example.com/silent", "无法打开链接："},
  };
  for (const auto& [url, error] : cases) {
    // A ready note with text, tags, a favourite flag and two picture files on disk, so anything a
    // failed retry disturbed would show.
    Item note = new_item(url, "site");
    note.status = ItemStatus::Ready;
    note.title = "Sea view";
    note.text = "Blue water";
    note.author = "Mia";
    note.likeCount = "12";
    note.tags = {"trip"};
    note.favorite = true;
    const std::filesystem::path media = dir / "media" / note.id;
    std::filesystem::create_directories(media);
    for (const char* name : {"01.jpg", "02.jpg"}) {
      write_file_text(media / name, jpeg_bytes() + name);
      note.assets.push_back({AssetKind::Image, "media/" + note.id + "/" + name, std::nullopt});
    }
    (void)state->library_store->change([&](LibraryData& library) -> Result<LibraryChange> {
      library.items.push_back(note);
      return items_change(ChangedItems::item(note.id), nullptr);
    });
    // Snapshots of items.json and of both event counts let the test prove a failed retry saved
    // nothing, announced no change and raised exactly one notice.
    const std::string saved = read_file_text(dir / "items.json");
    const std::size_t changes = app.events_named("library-changed").size();
    const std::size_t notices = app.events_named("notice").size();

    // The command's reply comes back before the fetch is done, so the item is checked now and
    // again once the lane is idle.
    auto reply = call_command(ctx(), "retry_item", {{"id", note.id}});
    ASSERT_TRUE(reply && reply->has_value()) << url;
    // Still ready while its link is fetched again.
    EXPECT_EQ(item(note.id), note) << url;
    state->archive_lane.wait_idle();

    EXPECT_EQ(item(note.id), note) << url;
    EXPECT_EQ(read_file_text(dir / "items.json"), saved) << url;
    for (const char* name : {"01.jpg", "02.jpg"}) {
      EXPECT_EQ(read_file_text(media / name), jpeg_bytes() + name) << url;
    }
    EXPECT_EQ(app.events_named("library-changed").size(), changes) << url;
    const auto told = app.events_named("notice");
    // Exactly one new notice, beginning with the same error text a failed item would hold.
    ASSERT_EQ(told.size(), notices + 1) << url;
    EXPECT_TRUE(told.back().payload.get<std::string>().starts_with(error))
        << url << ": " << told.back().payload.dump();
  }

  // A failed item archived again that fails again stays failed, with the new failure.
  // Its own link: a library holds one item per link.
  Item failed = new_item("https://example.com/status/500?again", "site");
  failed.status = ItemStatus::Failed;
  failed.error = "采集被中断，可重试";
  (void)state->library_store->change([&](LibraryData& library) -> Result<LibraryChange> {
    library.items.push_back(failed);
    return items_change(ChangedItems::item(failed.id), nullptr);
  });
  const std::size_t notices = app.events_named("notice").size();
  // A retry that fails an item which had already failed replaces its error and raises no notice.
  ASSERT_TRUE(call_command(ctx(), "retry_item", {{"id", failed.id}})->has_value());
  state->archive_lane.wait_idle();
  EXPECT_EQ(item(failed.id).status, ItemStatus::Failed);
  EXPECT_EQ(item(failed.id).error, "网站返回 500 Internal Server Error");
  const std::optional<Item> failed_on_disk = item_on_disk(failed.id);
  ASSERT_TRUE(failed_on_disk);
  EXPECT_EQ(failed_on_disk->status, ItemStatus::Failed);
  EXPECT_EQ(app.events_named("notice").size(), notices);
}

TEST_F(ArchiveFixture, OutcomesOfAReadPage) {
  page("/nothing", "<html><body></body></html>");
  page("/explore/2",
       xiaohongshu_page("Title #keep", "Body #drop", "https://ci.xiaohongshu.com/img/1"));

  // No rule and nothing readable: ready, the link stays the title, no text, no assets.
  Item bare = archive("https://www.example.com/nothing");
  EXPECT_EQ(bare.status, ItemStatus::Ready);
  EXPECT_EQ(bare.title, "https://www.example.com/nothing");
  EXPECT_EQ(bare.text, "");
  EXPECT_TRUE(bare.assets.empty());
  EXPECT_EQ(bare.sourceName, "example.com");
  EXPECT_FALSE(bare.error.has_value());

  // A page that is not UTF-8 reaches the item with its bad bytes replaced.
  page("/latin1", "<html><head><meta property=\"og:title\" content=\"caf\xe9\"></head></html>");
  Item latin1 = archive("https://www.example.com/latin1");
  // Byte E9 on its own isn't valid UTF-8 and becomes U+FFFD, both in memory and on disk.
  EXPECT_EQ(latin1.title, "caf\uFFFD");
  EXPECT_EQ(item_on_disk(latin1.id)->title, "caf\uFFFD");

  // Hashtags go from the text only; the media land in the item's folder.
  set_settings([](Settings& s) { s.stripHashtags = true; });
  Item note = archive("https://www.xiaohongshu.com/explore/2");
  EXPECT_EQ(note.title, "Title #keep");
  // stripHashtags removes "#drop" and the space before it from the text, but leaves the title
  // alone.
  EXPECT_EQ(note.text, "Body");
  ASSERT_EQ(note.assets.size(), 1u);
  // Assets are numbered from 01 inside media/<id>/.
  EXPECT_EQ(note.assets[0].file, "media/" + note.id + "/01.jpg");
  EXPECT_TRUE(std::filesystem::exists(dir / note.assets[0].file));
  EXPECT_EQ(item_on_disk(note.id)->assets, note.assets);

  // Archived again with downloads off: the asset list goes, the file stays.
  set_settings([](Settings& s) { s.downloadMedia = false; });
  archive_item(app, state, note.id, note.url);
  EXPECT_TRUE(item(note.id).assets.empty());
  EXPECT_TRUE(std::filesystem::exists(dir / note.assets[0].file));
}

// A Xiaohongshu page whose state lists the elements (JSON objects) in order.
std::string xiaohongshu_state_page(const std::vector<std::string>& elements) {
  // Joins the elements with commas into the imageList array.
  std::string list;
  for (const std::string& element : elements) list += (list.empty() ? "" : ",") + element;
  return "<html><head><title>page</title></head><body><script>window.__INITIAL_STATE__={\"note\":"
         "{\"noteDetailMap\":{\"1\":{\"note\":{\"title\":\"长文\",\"desc\":\"很多图片\","
         "\"imageList\":[" +
         list + "]}}}}}</script></body></html>";
}

std::string picture_element(const std::string& name) {
  return "{\"urlDefault\":\"https://ci.xiaohongshu.com/img/" + name + "\"}";
}

// A Live Photo element is an image plus a stream whose h264 masterUrl ends in -live.
std::string live_photo_element(const std::string& name) {
  return "{\"urlDefault\":\"https://ci.xiaohongshu.com/img/" + name +
         "\",\"stream\":{\"h264\":[{\"masterUrl\":\"https://sns-video-bd.xhscdn.com/img/" + name +
         "-live\"}]}}";
}

// An item that was archived before, to be archived again through the command.
std::string add_ready_item(ArchiveFixture& fixture, const std::string& url) {
  Item note = new_item(url, "site");
  // A ready status so the retry runs on an item that was archived before.
  note.status = ItemStatus::Ready;
  const std::string id = note.id;
  (void)fixture.state->library_store->change([&](LibraryData& library) -> Result<LibraryChange> {
    library.items.push_back(std::move(note));
    return items_change(ChangedItems::item(id), nullptr);
  });
  return id;
}

// Pages that name 1,500 pictures, in the page's state (Live Photos among them) and to the rule's
// patterns over the page: archived again through the command, each note is ready with the first
// 1,000, Live Photos first, nothing past them is fetched, and one notice says 500 were left out.
TEST_F(ArchiveFixture, ANoteKeepsItsFirstThousandPicturesAndTellsHowManyWereLeftOut) {
  std::vector<std::string> elements;
  // 1,480 plain pictures, then 20 Live Photos: 1,500 in all, with the Live Photos last in the
  // page.
  for (int i = 1; i <= 1480; ++i) elements.push_back(picture_element(std::to_string(i)));
  for (int i = 1; i <= 20; ++i) elements.push_back(live_photo_element("live" + std::to_string(i)));
  page("/explore/many", xiaohongshu_state_page(elements));
  // The second page names 1,500 pictures as cdn_url entries in a script, for the site rule's
  // patterns to find. Each iteration closes the previous object with "},{" before opening the
  // next.
  std::string script = "<script>var picture_list = [";
  for (int i = 1; i <= 1500; ++i) {
    script += (i > 1 ? "},{" : "{") + std::string("cdn_url: 'https://mmbiz.qpic.cn/img/w") +
              std::to_string(i) + "'";
  }
  page("/s/many", "<html><head><meta property=\"og:title\" content=\"长文\"></head><body>" +
                      script + "}];</script></body></html>");

  struct Case {
    std::string url;
    std::size_t live;
    std::string last_kept;   // the last picture fetched
    std::string first_left;  // the first picture left out
  };
  const Case cases[] = {
      {"https://www.xiaohongshu.com/explore/many", 20, "/img/980", "/img/981"},
      {"https://mp.weixin.qq.com/s/many", 0, "/img/w1000", "/img/w1001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const std::string id = add_ready_item(*this, c.url);
    const std::size_t notices = app.events_named("notice").size();
    const std::size_t requests = server.requests().size();
    ASSERT_TRUE(call_command(ctx(), "retry_item", {{"id", id}})->has_value());
    state->archive_lane.wait_idle();

    const Item note = item(id);
    EXPECT_EQ(note.status, ItemStatus::Ready);
    ASSERT_EQ(note.assets.size(), 1000u);
    for (std::size_t i = 0; i < note.assets.size(); ++i) {
      EXPECT_EQ(note.assets[i].kind, i < c.live ? AssetKind::Live : AssetKind::Image) << i;
    }
    EXPECT_EQ(item_on_disk(id)->assets, note.assets);
    const auto told = app.events_named("notice");
    ASSERT_EQ(told.size(), notices + 1);
    EXPECT_EQ(told.back().payload, Json("这条笔记的图片超过 1000 张，另有 500 张未保存"));
    std::vector<std::string> fetched;
    const auto sent = server.requests();
    for (std::size_t i = requests; i < sent.size(); ++i) {
      if (sent[i].path.starts_with("/img/")) fetched.push_back(sent[i].path);
    }
    // A Live Photo fetches two files, its still and its -live clip, while a plain picture fetches
    // one: 20*2 + 980 = 1,020 for the note page and 1,000 for the other page.
    EXPECT_EQ(fetched.size(), c.live * 2 + (1000 - c.live));
    EXPECT_NE(std::find(fetched.begin(), fetched.end(), c.last_kept), fetched.end());
    // Nothing past the limit is requested at all.
    EXPECT_EQ(std::find(fetched.begin(), fetched.end(), c.first_left), fetched.end());
  }
}

// Every address of a page's state, its repeats among them, is kept once in the order first named:
// images and Live Photos alike. No notice.
TEST_F(ArchiveFixture, APicturesRepeatsInThePagesStateAreKeptOnce) {
  std::vector<std::string> elements;
  // Three rounds of the same 200 pictures and 5 Live Photos give 615 elements but only 205
  // distinct pictures.
  for (int round = 0; round < 3; ++round) {
    for (int i = 1; i <= 200; ++i) elements.push_back(picture_element(std::to_string(i)));
    for (int i = 1; i <= 5; ++i) elements.push_back(live_photo_element("live" + std::to_string(i)));
  }
  page("/explore/repeats", xiaohongshu_state_page(elements));
  const std::string id = add_ready_item(*this, "https://www.xiaohongshu.com/explore/repeats");
  const std::size_t notices = app.events_named("notice").size();
  ASSERT_TRUE(call_command(ctx(), "retry_item", {{"id", id}})->has_value());
  state->archive_lane.wait_idle();

  const Item note = item(id);
  ASSERT_EQ(note.status, ItemStatus::Ready);
  std::vector<Asset> expected;
  // The Live Photos come first as 01 to 05, each with a -live.jpg beside its still; the plain
  // pictures then take 06 to 205, in the order first named.
  for (int i = 1; i <= 5; ++i) {
    const std::string stem = "media/" + id + "/" + fmt::format("{:02}", i);
    expected.push_back({AssetKind::Live, stem + ".jpg", stem + "-live.jpg"});
  }
  for (int i = 6; i <= 205; ++i) {
    expected.push_back(
        {AssetKind::Image, "media/" + id + "/" + fmt::format("{:02}", i) + ".jpg", std::nullopt});
  }
  EXPECT_EQ(note.assets, expected);
  // Each address fetched once, in the order first named.
  std::vector<std::string> fetched;
  for (const RecordedRequest& r : server.requests()) {
    if (r.path.starts_with("/img/")) fetched.push_back(r.path);
  }
  // Fetch order: each Live Photo's still, then its clip, then the plain pictures.
  std::vector<std::string> named;
  for (int i = 1; i <= 5; ++i) {
    named.push_back("/img/live" + std::to_string(i));
    named.push_back("/img/live" + std::to_string(i) + "-live");
  }
  for (int i = 1; i <= 200; ++i) named.push_back("/img/" + std::to_string(i));
  EXPECT_EQ(fetched, named);
  // Repeats dropped this way raise no notice, unlike pictures past the limit.
  EXPECT_EQ(app.events_named("notice").size(), notices);
}

TEST_F(ArchiveFixture, AnOutcomeThatCannotBeSavedLeavesTheItemAsItsFileHasIt) {
  page("/explore/4", xiaohongshu_page("Saved?", "x", "https://ci.xiaohongshu.com/img/4"));
  set_settings([](Settings& s) { s.autoSaveImages = true; });
  const std::string id = add_item("https://www.xiaohongshu.com/explore/4");
  // A folder with something in it where the temporary file must go: saves of items.json fail.
  std::filesystem::create_directories(dir / "items.json.tmp" / "x");
  archive_item(app, state, id, "https://www.xiaohongshu.com/explore/4");
  // The outcome is dropped: the item stays pending in memory, as in items.json, and no picture is
  // copied out.
  EXPECT_EQ(item(id).status, ItemStatus::Pending);
  EXPECT_NE(read_file_text(dir / "items.json").find("\"status\": \"pending\""), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(root / "Pictures" / "Tessary"));
}

TEST_F(ArchiveFixture, PicturesAreCopiedWhenAsked) {
  page("/explore/3", xiaohongshu_page("Sea view", "x", "https://ci.xiaohongshu.com/img/3"));
  set_settings([](Settings& s) { s.autoSaveImages = true; });
  Item note = archive("https://www.xiaohongshu.com/explore/3");
  ASSERT_EQ(note.status, ItemStatus::Ready);
  // The copy is named from the title with its space turned into a hyphen plus a two-digit index,
  // so "Sea view" gives Sea-view-01.jpg.
  EXPECT_TRUE(std::filesystem::exists(root / "Pictures" / "Tessary" / "Sea-view-01.jpg"));
}

TEST_F(ArchiveFixture, AnItemDeletedWhileItsPageLoadsDoesNotComeBack) {
  // The gate holds the page's answer until it is released, so the delete lands while the fetch is
  // in flight.
  auto gate = server.gate();
  server.get("/held", hold(gate, [](const httplib::Request&, httplib::Response& res) {
               res.set_content("<html><title>late</title></html>", "text/html");
             }));
  std::string id = add_item("https://example.com/held");
  start_archive(ctx(), id, "https://example.com/held");
  ASSERT_TRUE(gate->wait_for_in_flight(1));
  ASSERT_TRUE(call_command(ctx(), "delete_item", {{"id", id}})->has_value());
  const std::size_t events = app.events_named("library-changed").size();
  gate->release();
  state->archive_lane.wait_idle();
  // Nothing comes back: not in memory (the empty id of a default Item), not in items.json, no
  // library event and no media folder.
  EXPECT_EQ(item(id).id, "");
  EXPECT_FALSE(item_on_disk(id).has_value());
  EXPECT_EQ(app.events_named("library-changed").size(), events);
  EXPECT_FALSE(std::filesystem::exists(dir / "media" / id));
}

TEST_F(ArchiveFixture, TwoStartsForOneItemNeverOverlapAndTheLaterWins) {
  auto gate = server.gate();
  // Numbers each answer, so the title shows which fetch's result was kept.
  std::atomic<int> served{0};
  server.get("/twice", hold(gate, [&](const httplib::Request&, httplib::Response& res) {
               res.set_content("<html><head><title>answer " + std::to_string(++served) +
                                   "</title></head></html>",
                               "text/html");
             }));
  std::string id = add_item("https://example.com/twice");
  start_archive(ctx(), id, "https://example.com/twice");
  ASSERT_TRUE(gate->wait_for_in_flight(1));
  start_archive(ctx(), id, "https://example.com/twice");
  // One start runs and a second waits behind it. A third start while one is already waiting adds
  // nothing, so exactly two fetches run, one after the other, and the second answer is kept.
  start_archive(ctx(), id, "https://example.com/twice");  // already waiting: adds nothing
  gate->release();
  state->archive_lane.wait_idle();
  // A peak of 1 shows the two fetches for one item never overlapped.
  EXPECT_EQ(gate->peak(), 1);
  EXPECT_EQ(served, 2);
  EXPECT_EQ(item(id).title, "answer 2");
}

TEST_F(ArchiveFixture, ABurstRunsAtMostTheLaneWidthAndCommandsStillAnswer) {
  auto gate = server.gate();
  server.get("/burst/.*", hold(gate, [](const httplib::Request&, httplib::Response& res) {
               res.set_content("<html><title>b</title></html>", "text/html");
             }));
  // Three times the lane width of items, each held at the server.
  const unsigned n = kArchiveLaneWidth;
  for (unsigned i = 0; i < 3 * n; ++i) {
    std::string url = "https://example.com/burst/" + std::to_string(i);
    start_archive(ctx(), add_item(url), url);
  }
  // Once n fetches are in flight the lane is full; the other 2n items wait.
  ASSERT_TRUE(gate->wait_for_in_flight(static_cast<int>(n)));
  // The lane is full; an async command runs on the runtime all the same.
  auto status = call_command(ctx(), "secret_status");
  ASSERT_TRUE(status && status->has_value());
  // Still exactly n in flight after the command answered, so the lane admitted nothing more
  // meanwhile.
  EXPECT_EQ(gate->in_flight(), static_cast<int>(n));
  gate->release();
  state->archive_lane.wait_idle();
  // The number in flight never went above the lane width.
  EXPECT_EQ(gate->peak(), static_cast<int>(n));
  for (const Item& i : state->library_store->lock()->items) {
    EXPECT_EQ(i.status, ItemStatus::Ready) << i.url;
  }
}

}  // namespace
}  // namespace tessary
