#include "platform/linux/gtk_clipboard.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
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

// A clipboard owner that has taken the clipboard and then stops answering (a hung program): xclip,
// stopped once it owns the clipboard.
struct SilentOwner {
  GPid pid = 0;
  explicit SilentOwner(const std::string& text) {
    const char* argv[] = {"xclip", "-quiet", "-selection", "clipboard", nullptr};
    gint input = -1;
    if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr, static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                           G_SPAWN_STDERR_TO_DEV_NULL),
                                  nullptr, nullptr, &pid, &input, nullptr, nullptr, nullptr)) {
      pid = 0;
      return;
    }
    (void)!write(input, text.data(), text.size());
    close(input);
  }
  ~SilentOwner() {
    if (pid == 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

TEST_F(GtkClipboardTest, AnOwnerThatDoesNotAnswerLeavesTheMainLoopFree) {
  ASSERT_TRUE(g_main_context_acquire(nullptr));
  SilentOwner owner("held by a program that stops answering");
  if (owner.pid == 0) GTEST_SKIP() << "no xclip";
  bool owned = false;
  for (int i = 0; i < 100 && !owned; ++i) {
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    owned = text && std::string(text) == "held by a program that stops answering";
    g_free(text);
    if (!owned) g_usleep(50000);
  }
  ASSERT_TRUE(owned);
  kill(owner.pid, SIGSTOP);

  // Another thread reads (and gives up); meanwhile the main loop is asked to end after 2 s. The
  // loop never runs nested inside the read, and it ends when asked.
  GtkTextClipboard clipboard(std::chrono::milliseconds(200));
  Result<std::optional<std::string>> got = std::optional<std::string>();
  std::thread reader([&] { got = clipboard.read_text(); });
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  int deepest = 0;
  guint probe = g_timeout_add(
      50,
      [](gpointer p) -> gboolean {
        int& deepest = *static_cast<int*>(p);
        deepest = std::max(deepest, g_main_depth());
        return G_SOURCE_CONTINUE;
      },
      &deepest);
  g_timeout_add(
      2000,
      [](gpointer l) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(l));
        return G_SOURCE_REMOVE;
      },
      loop);
  const auto start = std::chrono::steady_clock::now();
  g_main_loop_run(loop);
  const auto took = std::chrono::steady_clock::now() - start;
  g_source_remove(probe);
  g_main_loop_unref(loop);
  reader.join();
  EXPECT_FALSE(got);
  EXPECT_EQ(deepest, 1);
  EXPECT_LT(took, std::chrono::seconds(20));
  g_main_context_release(nullptr);
}

}  // namespace
}  // namespace tessary::platform
