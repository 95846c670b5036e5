/*
 * Checks that failures inside expect_in_fresh_process reach the calling test. The program reruns
 * itself with an environment variable set so that only the failing body runs, then looks for each
 * failure text, and for a file-and-line prefix, in the combined output.
 */
#include "support/fresh_process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tessary {
namespace {

constexpr const char* kRunFailingBody = "TESSARY_RUN_FAILING_FRESH_BODY";

// Run only by the test below, in a run of this program of its own: a body whose checks fail.
TEST(FreshProcess, FailingBody) {
  // Without the variable, ordinary runs skip this test instead of failing.
  if (std::getenv(kRunFailingBody) == nullptr) GTEST_SKIP() << "started by the test below";
  expect_in_fresh_process([] {
    EXPECT_EQ(6 * 7, 41) << "the first check's own words";
    // The body has two failures, so the output must show every failure and not only the first.
    ASSERT_TRUE(false) << "the second check's own words";
  });
}

TEST(FreshProcess, TheBodysFailuresShowInTheCallingTest) {
  std::array<char, 4096> self{};
  // readlink adds no terminator; the array starts zeroed and one byte is held back, so the path
  // ends in a zero.
  const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  ASSERT_GT(length, 0);
  const std::string command = std::string(kRunFailingBody) + "=1 '" + self.data() +
                              "' --gtest_filter=FreshProcess.FailingBody 2>&1";
  std::FILE* run = ::popen(command.c_str(), "r");
  ASSERT_NE(run, nullptr);
  std::string output;
  for (int c; (c = std::fgetc(run)) != EOF;) output.push_back(static_cast<char>(c));
  const int status = ::pclose(run);
  // A non-zero exit shows the rerun test failed, as it must.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << output;
  for (const char* text : {"6 * 7", "the first check's own words", "the second check's own words",
                           "fresh_process_test.cpp:"}) {
    EXPECT_NE(output.find(text), std::string::npos) << text << " not in:\n" << output;
  }
}

}  // namespace
}  // namespace tessary
