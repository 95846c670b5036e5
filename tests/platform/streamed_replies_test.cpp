/*
 * put stores a reply and returns a fresh 32-character name. take returns the reply once and
 * removes it, so a second take, an empty name or a prefix of a name gives nothing. Once the
 * capacity passed to the constructor is exceeded, put drops the oldest reply not yet taken.
 */
#include "platform/streamed_replies.h"

#include <gtest/gtest.h>

#include <string>

namespace tessary::platform {
namespace {

TEST(StreamedReplies, EachReplyIsHandedOutOnceUnderItsOwnName) {
  StreamedReplies replies;
  const std::string first = replies.put("[1]");
  const std::string second = replies.put("[2]");
  EXPECT_NE(first, second);
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(replies.take(second), "[2]");
  EXPECT_EQ(replies.take(second), std::nullopt);
  EXPECT_EQ(replies.take(""), std::nullopt);
  EXPECT_EQ(replies.take(first.substr(1)), std::nullopt);
  EXPECT_EQ(replies.take(first), "[1]");
  EXPECT_EQ(replies.size(), 0u);
}

TEST(StreamedReplies, UnfetchedRepliesBeyondTheCapacityDropTheOldest) {
  StreamedReplies replies(2);
  const std::string oldest = replies.put("a");
  const std::string middle = replies.put("b");
  const std::string newest = replies.put("c");
  EXPECT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies.take(oldest), std::nullopt);
  EXPECT_EQ(replies.take(middle), "b");
  EXPECT_EQ(replies.take(newest), "c");
}

}  // namespace
}  // namespace tessary::platform
