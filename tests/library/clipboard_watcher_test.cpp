/*
 * Tests read_clipboard_text, which retries a busy clipboard and checks the text it gets, then the
 * watcher. start takes the text present as already seen. Each poll reads the clipboard and sends
 * clipboard-changed for a new non-blank text, and in automatic mode it also captures a new link
 * found there. poll returns false once the watcher should end. The last test runs
 * clipboard_watcher itself on a thread until its stop token fires.
 */
#include "library/clipboard_watcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "capture_fixture.h"
#include "library/clipboard_reader.h"
#include "library/library_store.h"
#include "library/new_item.h"

namespace tessary {
namespace {

// A clipboard that cannot be read a number of times before it answers.
struct FlakyClipboard : platform::Clipboard {
  int failures_left = 0;
  int reads = 0;
  // Every call counts as a read, and the first failures_left calls fail as busy.
  Result<std::optional<std::string>> read_text() override {
    ++reads;
    if (failures_left > 0) {
      --failures_left;
      return fail(std::string("busy"));
    }
    return std::optional<std::string>("text");
  }
};

// Five failures then a success take six reads. Six failures use up all six reads and end with
// kClipboardBusy.
TEST(ReadClipboardTextTest, RetriesABusyClipboardSixTimesInAll) {
  FlakyClipboard clipboard;
  clipboard.failures_left = 5;
  EXPECT_EQ(read_clipboard_text(clipboard), "text");
  EXPECT_EQ(clipboard.reads, 6);

  FlakyClipboard busy;
  busy.failures_left = 6;
  auto text = read_clipboard_text(busy);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), kClipboardBusy);
  EXPECT_EQ(busy.reads, 6);
}

TEST(ReadClipboardTextTest, NoTextInvalidTextAndZeroCharacters) {
  platform::FakeApp app;
  app.clipboard_text = std::optional<std::string>{};
  EXPECT_EQ(read_clipboard_text(app.clipboard()),
            Result<std::string>(fail(std::string(kClipboardNoText))));
  // A lead byte with no continuation byte is invalid UTF-8.
  app.clipboard_text = std::optional<std::string>("ab\xc3");
  EXPECT_EQ(read_clipboard_text(app.clipboard()),
            Result<std::string>(fail(std::string(kClipboardInvalidText))));
  // Text ends at the first zero, so the invalid byte after it is never checked and the reply is 前.
  app.clipboard_text = std::optional<std::string>(std::string("前\0\xff后", 8));
  EXPECT_EQ(read_clipboard_text(app.clipboard()), "前");
}

struct WatcherTest : CaptureFixture {
  std::unique_ptr<ClipboardWatcher> watcher;

  // The clipboard is set before start, which reads it as the text already seen.
  void start_with(std::optional<std::string> text) {
    set_clipboard_result(std::move(text));
    watcher = std::make_unique<ClipboardWatcher>(ctx());
    watcher->start();
  }
  // Puts each text on the clipboard in turn, one poll each.
  void copy(std::initializer_list<std::optional<std::string>> texts) {
    for (const auto& text : texts) {
      set_clipboard_result(text);
      // Each poll must report that the watcher keeps running.
      ASSERT_TRUE(watcher->poll());
    }
  }
  std::vector<std::string> reported() {
    std::vector<std::string> out;
    for (const auto& e : app.events_named("clipboard-changed")) out.push_back(e.payload["text"]);
    return out;
  }
  void set_mode(std::string mode) { state->library_store->lock()->settings.clipboardMode = mode; }
};

using Texts = std::vector<std::string>;

TEST_F(WatcherTest, ReportsEachNewTextOnce) {
  start_with("A");
  // Only a change from the last text seen is reported, so B after A and then A after B count.
  // Repeats do not.
  copy({"A", "B", "B", "A", "A"});
  EXPECT_EQ(reported(), (Texts{"B", "A"}));
}

TEST_F(WatcherTest, BlankTextsAreNeitherReportedNorSeen) {
  start_with("");
  // Blanks and no text leave the last seen text as it was, so A after them is not new.
  copy({"A", "   ", "A", "\n\u3000\t", std::nullopt, "A"});
  EXPECT_EQ(reported(), Texts{"A"});
}

TEST_F(WatcherTest, TheTextPresentAtStartCountsAsSeen) {
  start_with("http://new.example/1");
  copy({"http://new.example/1"});
  EXPECT_TRUE(reported().empty());
  // Once other text was seen, the text from the start is new again.
  copy({"other", "http://new.example/1"});
  EXPECT_EQ(reported(), (Texts{"other", "http://new.example/1"}));
}

// A failed read at start leaves nothing seen, so the first A is reported.
TEST_F(WatcherTest, AnUnreadableClipboardAtStartCountsAsEmpty) {
  set_clipboard_result(fail(std::string("busy")));
  watcher = std::make_unique<ClipboardWatcher>(ctx());
  watcher->start();
  copy({"A"});
  EXPECT_EQ(reported(), Texts{"A"});
}

TEST_F(WatcherTest, PayloadCarriesTheFirst300CharactersAndTheLinkOfTheWholeText) {
  set_mode("automatic");
  start_with("");
  // 310 three-byte characters, then a link: the payload is cut by characters, the link is found.
  std::string text;
  for (int i = 0; i < 310; ++i) text += "字";
  std::string with_link = text + " https://www.youtube.com/watch?v=1 ";
  copy({with_link});
  auto events = app.events_named("clipboard-changed");
  ASSERT_EQ(events.size(), 1u);
  std::string expected_text;
  // 300 characters of 字 are 900 bytes. The link comes back without its trailing space, and known
  // is false because the library was empty.
  for (int i = 0; i < 300; ++i) expected_text += "字";
  EXPECT_EQ(events[0].payload.dump(), Json({{"text", expected_text},
                                            {"url", "https://www.youtube.com/watch?v=1"},
                                            {"known", false}})
                                          .dump());
  // Automatic mode saved the link and said so.
  ASSERT_EQ(items().size(), 1u);
  EXPECT_EQ(items()[0].url, "https://www.youtube.com/watch?v=1");
  EXPECT_EQ(items()[0].sourceName, "YouTube");
  EXPECT_EQ(items_on_disk().size(), 1u);
  EXPECT_EQ(notices(), Texts{"已自动保存剪贴板中的链接"});
  EXPECT_EQ(count("library-changed"), 1u);
}

TEST_F(WatcherTest, KnownLinksAreReportedButNotCapturedAgain) {
  set_mode("automatic");
  Item known = new_item("https://x.com/a", "X");
  state->library_store->lock()->items = {known};
  start_with("");
  // The link matches the stored item despite the host's capitals, so known is true and nothing is
  // captured.
  copy({"看 https://X.com/a"});
  auto events = app.events_named("clipboard-changed");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload["url"], "https://x.com/a");
  EXPECT_EQ(events[0].payload["known"], true);
  EXPECT_EQ(items().size(), 1u);
  EXPECT_TRUE(notices().empty());
}

TEST_F(WatcherTest, OtherModesOnlyReport) {
  // Only the exact mode "automatic" captures, so the capitalised and empty modes only report. Each
  // round starts a new watcher on an empty clipboard, so each copy is reported once.
  for (std::string mode : {"ask", "off", "Automatic", ""}) {
    set_mode(mode);
    start_with("");
    copy({"https://weibo.com/" + mode});
  }
  EXPECT_EQ(reported().size(), 4u);
  EXPECT_EQ(app.events_named("clipboard-changed")[0].payload["url"], "https://weibo.com/ask");
  EXPECT_TRUE(items().empty());
  EXPECT_TRUE(notices().empty());
}

TEST_F(WatcherTest, TextWithoutLinkHasNullUrl) {
  set_mode("automatic");
  start_with("");
  copy({"只是文字"});
  auto events = app.events_named("clipboard-changed");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].payload["url"].is_null());
  EXPECT_EQ(events[0].payload["known"], false);
  EXPECT_TRUE(items().empty());
}

TEST_F(WatcherTest, TextEndsAtAZeroCharacter) {
  start_with("");
  // "A\0B" is reported as A, so the A that follows is not new.
  copy({std::string("A\0B", 3), "A"});
  EXPECT_EQ(reported(), Texts{"A"});
}

TEST_F(WatcherTest, AFailedSaveOfAnAutomaticCaptureIsSentAsNotice) {
  set_mode("automatic");
  // A failed save of an automatic capture becomes a notice, and the library stays empty.
  break_items_file();
  start_with("");
  copy({"http://a.com/x"});
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_TRUE(notices()[0].starts_with("无法保存收藏：")) << notices()[0];
  EXPECT_TRUE(items().empty());
}

TEST_F(WatcherTest, APoisonedLibraryEndsTheWatcher) {
  start_with("");
  // With the store poisoned, poll returns false and reports nothing.
  state->library_store->poison_for_test();
  set_clipboard("A");
  EXPECT_FALSE(watcher->poll());
  EXPECT_TRUE(reported().empty());
}

TEST_F(WatcherTest, TheThreadPollsUntilStopped) {
  set_clipboard("before");
  std::stop_source stop;
  std::thread thread(
      [&] { clipboard_watcher(ctx(), std::chrono::milliseconds(1), stop.get_token()); });
  // New texts until one is reported (whichever the watcher took as seen at its start is not).
  for (int i = 0; i < 5000 && reported().empty(); ++i) {
    set_clipboard("after " + std::to_string(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  stop.request_stop();
  thread.join();
  auto texts = reported();
  ASSERT_FALSE(texts.empty());
  EXPECT_TRUE(texts[0].starts_with("after ")) << texts[0];
}

}  // namespace
}  // namespace tessary
