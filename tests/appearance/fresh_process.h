#pragma once
// Runs a test body in a new run of this test program, where what start-up sets once per process
// (the recorded app data folder) is not set yet, whatever the tests before it recorded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace tessary {

// The "threadsafe" death-test style starts the program again for the body; failures of the body
// end that run with 1, which fails the calling test.
inline void expect_in_fresh_process(const std::function<void()>& body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        body();
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace tessary
