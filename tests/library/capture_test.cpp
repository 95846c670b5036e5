/*
 * Drives link, text, clipboard and shortcut capture against the fixture's library, then checks
 * three places after each call: the store in memory, items.json as loaded again from disk, and the
 * events the fake app recorded. A link is looked up by its normalised form, so a known one gives
 * back the existing id without a save. Text without a link becomes a ready text item. A failed
 * save leaves memory and disk as they were. CaptureCommandsTest sends the same work through
 * call_command, as the pages do.
 */
#include <gtest/gtest.h>

#include "capture_fixture.h"
#include "library/item_json.h"
#include "library/library_store.h"
#include "library/new_item.h"
#include "support/command_harness.h"

namespace tessary {
namespace {

using CaptureTest = CaptureFixture;

// An item as if already stored, with the given status. Only a failed one gets an error text, so
// the known-link test can compare the library with this exact list afterwards.
Item stored_item(std::string url, ItemStatus status) {
  Item item = new_item(url, "X");
  item.status = status;
  if (status == ItemStatus::Failed) item.error = "出错了";
  return item;
}

TEST_F(CaptureTest, NewLinkBecomesAPendingItemSavedAndAnnounced) {
  // The text holds two link-like runs, and the test expects the second. Its host is lowercased,
  // the default port 80 is dropped, the empty path is written as / and the full-width comma after
  // it is left out.
  auto id = capture_link(ctx(), "看看 HTTP://x http://WWW.Xiaohongshu.com:80，好",
                         default_capture_target());
  ASSERT_TRUE(id) << id.error().text;
  auto saved = items_on_disk();
  ASSERT_EQ(saved.size(), 1u);
  const Item& item = saved[0];
  EXPECT_EQ(item.id, *id);
  EXPECT_EQ(item.url, "http://www.xiaohongshu.com/");
  EXPECT_EQ(item.title, item.url);
  EXPECT_EQ(item.text, "");
  EXPECT_EQ(item.sourceName, "小红书");
  // Loading turns pending into failed: the file itself says pending.
  EXPECT_NE(items_file().find("\"status\": \"pending\""), std::string::npos);
  EXPECT_EQ(items().at(0).status, ItemStatus::Pending);
  EXPECT_EQ(item.collection, "收件箱");
  EXPECT_TRUE(item.tags.empty());
  EXPECT_EQ(count("library-changed"), 1u);
}

TEST_F(CaptureTest, KnownLinkReturnsTheItemAndChangesNothing) {
  const std::vector<Item> known = {stored_item("https://x.com/a/status/1", ItemStatus::Ready),
                                   stored_item("https://x.com/a/status/2", ItemStatus::Pending),
                                   stored_item("https://x.com/a/status/3", ItemStatus::Failed)};
  state->library_store->lock()->items = known;
  for (const Item& item : known) {
    // The same link written another way: host in capitals, default port.
    const std::string written = "看 https://X.com:443" + item.url.substr(13) + " 吧";
    // The target differs from the stored items. A known link keeps its own collection and tags,
    // which the equality with known below confirms.
    auto id = capture_link(ctx(), written, CaptureTarget{"别处", {"t"}});
    ASSERT_TRUE(id) << id.error().text;
    EXPECT_EQ(*id, item.id);
    // A failed item is archived again without being changed, saved or announced.
    EXPECT_EQ(items(), known);
    EXPECT_EQ(count("library-changed"), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir / "items.json"));
  }
  // Only the failed item's page is asked for: its archive started again.
  ASSERT_TRUE(site.gate->wait_for_in_flight(1));
  site.finish(*state);
  std::vector<std::string> asked;
  for (const auto& r : site.server.requests()) asked.push_back(r.path);
  EXPECT_EQ(asked, std::vector<std::string>{"/a/status/3"});
}

TEST_F(CaptureTest, TargetCollectionAndTagsAreGivenAsTheyStand) {
  auto id = capture_link(ctx(), "https://weibo.cn/1", CaptureTarget{"稍后读", {" a ", "a", "#b"}});
  ASSERT_TRUE(id);
  auto saved = items_on_disk();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].collection, "稍后读");
  EXPECT_EQ(saved[0].tags, (std::vector<std::string>{" a ", "a", "#b"}));
  EXPECT_EQ(saved[0].sourceName, "微博");
}

TEST_F(CaptureTest, TextWithoutLinkBecomesAReadyTextItem) {
  // The title is the first non-blank line, trimmed and cut to 40 characters: 50 bytes of a give
  // 40, and 45 CJK characters give their first 40. A CRLF ends the line like LF. A text with no
  // visible character gets the fixed title that is also its source name.
  const struct {
    std::string text;
    std::string title;
  } cases[] = {
      {"\n  \n\t\n  第四行才有字  \n第五行", "第四行才有字"},
      {std::string(50, 'a') + "\nmore", std::string(40, 'a')},
      {"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五",
       "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十"},
      {"  \u3000 ", "文字"},
      {"第一行  \r\nsecond", "第一行"},
  };
  for (const auto& c : cases) {
    auto id = capture_text(ctx(), c.text, default_capture_target());
    ASSERT_TRUE(id);
    // Each capture appends, so the newest item is last and items()[0] holds the first case.
    Item item = items().back();
    EXPECT_EQ(item.id, *id);
    EXPECT_EQ(item.title, c.title) << c.text;
    EXPECT_EQ(item.url, "");
    EXPECT_EQ(item.sourceName, "文字");
    EXPECT_EQ(item.status, ItemStatus::Ready);
  }
  EXPECT_EQ(items()[0].text, "第四行才有字  \n第五行");
  // Every capture saves and announces once, the blank one included.
  EXPECT_EQ(items_on_disk().size(), std::size(cases));
  EXPECT_EQ(count("library-changed"), std::size(cases));
}

TEST_F(CaptureTest, TextItemsAreNeverDuplicatesOfEachOther) {
  // Text items have no key to look up, so equal texts make two items.
  ASSERT_TRUE(capture_text(ctx(), "same", default_capture_target()));
  ASSERT_TRUE(capture_text(ctx(), "same", default_capture_target()));
  EXPECT_EQ(items().size(), 2u);
}

TEST_F(CaptureTest, StripHashtagsCleansTheTextButNotTheTitle) {
  // With stripHashtags on, clean_hashtags runs on the stored text only, and the title is taken
  // from the text as given.
  state->library_store->lock()->settings.stripHashtags = true;
  ASSERT_TRUE(capture_text(ctx(), "好看 #旅行# 的照片 #photo", default_capture_target()));
  Item item = items().back();
  EXPECT_EQ(item.title, "好看 #旅行# 的照片 #photo");
  EXPECT_EQ(item.text, "好看 的照片");
}

TEST_F(CaptureTest, TextWithALinkIsCapturedAsTheLink) {
  // The link is cut at the space after it. The item gets the pending status of a link capture, not
  // the ready status of text.
  auto id =
      capture_text(ctx(), "标题\nhttps://www.bilibili.com/video/BV1 看", default_capture_target());
  ASSERT_TRUE(id);
  Item item = items().back();
  EXPECT_EQ(item.url, "https://www.bilibili.com/video/BV1");
  EXPECT_EQ(item.status, ItemStatus::Pending);
  EXPECT_EQ(item.sourceName, "哔哩哔哩");
}

TEST_F(CaptureTest, ClipboardCaptureNeedsText) {
  // No text, text of only blanks (U+3000 counts as one) and a failed read all give the same
  // ClipboardEmpty failure and message.
  for (auto empty : std::vector<Result<std::optional<std::string>>>{
           std::optional<std::string>{}, std::optional<std::string>{" \n\u3000"},
           fail(std::string("busy"))}) {
    set_clipboard_result(empty);
    auto id = capture_clipboard_into(ctx(), default_capture_target());
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error().text, "剪贴板是空的");
    EXPECT_EQ(id.error().kind, CaptureFailure::ClipboardEmpty);
  }
  set_clipboard("  保存这段文字  ");
  ASSERT_TRUE(capture_clipboard_into(ctx(), default_capture_target()));
  EXPECT_EQ(items().back().text, "保存这段文字");
}

TEST_F(CaptureTest, FailedSaveIsReportedAndTakesNoEffect) {
  // The folder where the temporary file goes makes every save fail. Link and text capture both
  // report NotSaved with the same message prefix, and neither leaves an item behind.
  break_items_file();
  auto link = capture_link(ctx(), "http://a.com/1", default_capture_target());
  ASSERT_FALSE(link);
  EXPECT_EQ(link.error().kind, CaptureFailure::NotSaved);
  EXPECT_TRUE(link.error().text.starts_with("无法保存收藏：")) << link.error().text;
  auto text = capture_text(ctx(), "一段文字", default_capture_target());
  ASSERT_FALSE(text);
  EXPECT_TRUE(text.error().text.starts_with("无法保存收藏：")) << text.error().text;
  EXPECT_TRUE(items().empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "items.json"));

  // The same link again still has no item to find: it saves or fails, never succeeds unsaved.
  EXPECT_FALSE(capture_link(ctx(), "http://a.com/1", default_capture_target()));
  unbreak_items_file();
  auto again = capture_link(ctx(), "http://a.com/1", default_capture_target());
  ASSERT_TRUE(again) << again.error().text;
  ASSERT_EQ(items_on_disk().size(), 1u);
  EXPECT_EQ(items_on_disk()[0].id, *again);
}

TEST_F(CaptureTest, GlobalShortcutSavesIntoTheShortcutTarget) {
  {
    // The guard lives only inside this block, so the store is unlocked again before the handler
    // reads these settings.
    auto library = state->library_store->lock();
    library->settings.shortcutCollection = "快存";
    library->settings.shortcutTags = {"灵感"};
  }
  set_clipboard("一个想法");
  on_global_shortcut(ctx(), "CommandOrControl+Shift+S", ShortcutState::Released);
  EXPECT_TRUE(items().empty());
  EXPECT_TRUE(notices().empty());

  on_global_shortcut(ctx(), "CommandOrControl+Shift+S", ShortcutState::Pressed);
  ASSERT_EQ(items().size(), 1u);
  EXPECT_EQ(items()[0].collection, "快存");
  EXPECT_EQ(items()[0].tags, std::vector<std::string>{"灵感"});
  EXPECT_EQ(notices(), std::vector<std::string>{"已保存剪贴板内容"});

  clear_clipboard();
  on_global_shortcut(ctx(), "CommandOrControl+Shift+S", ShortcutState::Pressed);
  EXPECT_EQ(notices(), (std::vector<std::string>{"已保存剪贴板内容", "剪贴板是空的"}));
}

// The commands as the pages call them, through the dispatcher.
struct CaptureCommandsTest : CaptureFixture {
  // got having a value means the dispatcher gave a reply, and every call here expects one. That
  // reply, a value or an error text, is what call returns. pump runs what the fake app queued
  // before the caller checks events.
  Result<Json> call(std::string name, Json args = Json::object()) {
    auto got =
        call_command(CommandContext{app, state, runtime, "main"}, std::move(name), std::move(args));
    EXPECT_TRUE(got.has_value());
    app.pump();
    if (!got) return fail("no reply");
    return *got;
  }
};

TEST_F(CaptureCommandsTest, CaptureNeedsALink) {
  // Unlike capture_text, the capture command refuses text without a link. It replies the id as a
  // JSON string, and the same link inside other text replies that id again.
  auto none = call("capture", {{"text", "只是文字"}});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "没有找到链接");
  auto id = call("capture", {{"text", "https://www.instagram.com/p/1/"}});
  ASSERT_TRUE(id) << id.error();
  ASSERT_TRUE(id->is_string());
  EXPECT_EQ(items_on_disk().at(0).id, id->get<std::string>());
  EXPECT_EQ(items_on_disk().at(0).sourceName, "Instagram");
  EXPECT_EQ(count("library-changed"), 1u);
  auto again = call("capture", {{"text", "看 https://www.instagram.com/p/1/"}});
  EXPECT_EQ(again, *id);
}

TEST_F(CaptureCommandsTest, CaptureClipboardMakesTextItemsWhereCaptureRefuses) {
  set_clipboard("只是文字");
  auto id = call("capture_clipboard");
  ASSERT_TRUE(id) << id.error();
  EXPECT_EQ(items().back().sourceName, "文字");
  clear_clipboard();
  EXPECT_EQ(call("capture_clipboard"), Result<Json>(fail(std::string("剪贴板是空的"))));
}

TEST_F(CaptureCommandsTest, CaptureShortcutUsesTheShortcutTarget) {
  state->library_store->lock()->settings.shortcutCollection = "快存";
  // capture_shortcut takes its text as an argument. Blank text gets the empty-clipboard message,
  // and other text is trimmed and kept with its hashtag. A missing argument is refused with an
  // invalid-args message.
  EXPECT_EQ(call("capture_shortcut", {{"text", " \n "}}),
            Result<Json>(fail(std::string("剪贴板是空的"))));
  auto id = call("capture_shortcut", {{"text", "  想法 #标签  "}});
  ASSERT_TRUE(id) << id.error();
  EXPECT_EQ(items().back().collection, "快存");
  EXPECT_EQ(items().back().text, "想法 #标签");
  auto missing = call("capture_shortcut");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("invalid args `text` for command `capture_shortcut`"));
}

TEST_F(CaptureCommandsTest, ClipboardTextRepliesTheTextAsReadOrNull) {
  set_clipboard("  带空格的文字\n");
  EXPECT_EQ(call("clipboard_text"), Json("  带空格的文字\n"));
  // Seven bytes: three for 前, the zero, then three for 后. The reply ends at the zero.
  set_clipboard(std::string("前\0后", 7));
  EXPECT_EQ(call("clipboard_text"), Json("前"));
  set_clipboard("   ");
  EXPECT_EQ(call("clipboard_text"), Json(nullptr));
  set_clipboard(std::string("\xff\xfe"));
  EXPECT_EQ(call("clipboard_text"), Json(nullptr));
  set_clipboard_result(fail(std::string("busy")));
  EXPECT_EQ(call("clipboard_text"), Json(nullptr));
}

}  // namespace
}  // namespace tessary
