/*
 * Tests the reply store: put gives each text a fresh 32-character name, and take hands the text
 * back once and then forgets it. A capacity bounds how many unfetched replies stay, and an age
 * limit drops replies not taken in time. Times are passed in, so expiry is checked without
 * waiting.
 */
#include "platform/kept_replies.h"

#include <gtest/gtest.h>

#include <string>

namespace tessary::platform {
namespace {

TEST(KeptReplies, EachReplyIsHandedOutOnceUnderItsOwnName) {
  KeptReplies replies;
  const std::string first = replies.put("[1]");
  const std::string second = replies.put("[2]");
  EXPECT_NE(first, second);
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(replies.take(second), "[2]");
  EXPECT_EQ(replies.take(second), std::nullopt);
  EXPECT_EQ(replies.take(""), std::nullopt);
  // A name with its first character cut off matches nothing, so only the exact name reaches a
  // reply.
  EXPECT_EQ(replies.take(first.substr(1)), std::nullopt);
  EXPECT_EQ(replies.take(first), "[1]");
  EXPECT_EQ(replies.size(), 0u);
}

TEST(KeptReplies, UnfetchedRepliesBeyondTheCapacityDropTheOldest) {
  KeptReplies replies(2);
  const std::string oldest = replies.put("a");
  const std::string middle = replies.put("b");
  const std::string newest = replies.put("c");
  EXPECT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies.take(oldest), std::nullopt);
  EXPECT_EQ(replies.take(middle), "b");
  EXPECT_EQ(replies.take(newest), "c");
}

TEST(KeptReplies, AReplyNotFetchedInTimeIsGone) {
  using namespace std::chrono_literals;
  KeptReplies replies(8, 30s);
  const auto start = KeptReplies::Clock::now();
  const std::string late = replies.put("late", start);
  const std::string soon = replies.put("soon", start + 10s);
  EXPECT_EQ(replies.take(soon, start + 39s), "soon");
  // Put at start and taken at start+30s, the reply is exactly 30 seconds old, and that already
  // counts as too late.
  EXPECT_EQ(replies.take(late, start + 30s), std::nullopt);
  const std::string dropped = replies.put("dropped", start + 40s);
  // At start+80s, "dropped" is 40 seconds old, past the 30-second limit, so only "newer" remains.
  replies.put("newer", start + 80s);
  EXPECT_EQ(replies.size(), 1u);  // expired ones go when a new one comes
  EXPECT_EQ(replies.take(dropped, start + 80s), std::nullopt);
}

}  // namespace
}  // namespace tessary::platform
