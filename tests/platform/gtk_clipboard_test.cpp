#include "platform/linux/gtk_clipboard.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace tessary::platform {
namespace {

// The real X clipboard; needs a display (Xvfb in CI).
struct GtkClipboardTest : ::testing::Test {
  void SetUp() override {
    if (!std::getenv("DISPLAY") || !gtk_init_check(nullptr, nullptr))
      GTEST_SKIP() << "no X display";
  }
  static void set_text(const char* text) {
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text, -1);
  }
  static void clear() { gtk_clipboard_clear(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)); }
};

TEST_F(GtkClipboardTest, ReadsOnTheMainThread) {
  ASSERT_TRUE(g_main_context_acquire(nullptr));
  GtkTextClipboard clipboard;
  set_text("剪贴板 text\twith tab");
  auto text = clipboard.read_text();
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, std::optional<std::string>("剪贴板 text\twith tab"));
  clear();
  auto none = clipboard.read_text();
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, std::nullopt);
  g_main_context_release(nullptr);
}

TEST_F(GtkClipboardTest, AnotherThreadAsksTheMainThread) {
  ASSERT_TRUE(g_main_context_acquire(nullptr));
  set_text("from the main thread");
  GtkTextClipboard clipboard(std::chrono::seconds(20));
  std::atomic<bool> done = false;
  Result<std::optional<std::string>> got = fail(std::string("not read"));
  std::thread reader([&] {
    got = clipboard.read_text();
    done = true;
    g_main_context_wakeup(nullptr);
  });
  while (!done) g_main_context_iteration(nullptr, TRUE);
  reader.join();
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, std::optional<std::string>("from the main thread"));
  g_main_context_release(nullptr);
}

TEST_F(GtkClipboardTest, AStuckMainThreadMakesTheReadFail) {
  // Nobody runs the main loop here: the read gives up after its wait.
  GtkTextClipboard clipboard(std::chrono::milliseconds(50));
  Result<std::optional<std::string>> got = std::optional<std::string>();
  std::thread reader([&] { got = clipboard.read_text(); });
  reader.join();
  EXPECT_FALSE(got);
  // The unanswered request is answered later, once the loop runs again; nothing is left behind.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

}  // namespace
}  // namespace tessary::platform
