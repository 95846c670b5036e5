#pragma once
// Runs a test body in a new run of this test program, where what start-up sets once per process
// (the recorded app data folder) is not set yet, whatever the tests before it recorded.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace tessary {

// The failures of the running test, each as GoogleTest prints it, on standard error: the one
// stream a death test's caller shows of its child.
inline void print_failures_to_stderr() {
  const ::testing::TestResult& result =
      *::testing::UnitTest::GetInstance()->current_test_info()->result();
  for (int i = 0; i < result.total_part_count(); ++i) {
    const ::testing::TestPartResult& part = result.GetTestPartResult(i);
    if (!part.failed()) continue;
    std::fprintf(stderr, "%s:%d: Failure\n%s\n",
                 part.file_name() ? part.file_name() : "unknown file", part.line_number(),
                 part.message());
  }
}

// The "threadsafe" death-test style starts the program again for the body; failures of the body
// end that run with 1, which fails the calling test with the body's failure texts.
inline void expect_in_fresh_process(const std::function<void()>& body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        body();
        print_failures_to_stderr();
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace tessary
