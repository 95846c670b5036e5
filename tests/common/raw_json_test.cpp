#include "common/raw_json.h"

#include <gtest/gtest.h>

#include <string>

namespace tessary {
namespace {

// A raw reply travels in a Json value; the reply writer sends its text without a copy.
TEST(RawJson, ARawReplyTravelsWithItsText) {
  const std::string text =
      R"({"comments":[{"id":"a"},{"id":"b"}],"more":false})" + std::string(1000, ' ');
  std::string moved = text;
  const char* storage = moved.data();
  Json value = raw_json(std::move(moved));
  ASSERT_NE(raw_json_text(value), nullptr);
  EXPECT_EQ(*raw_json_text(value), text);
  EXPECT_EQ(json_reply_text(value), text);
  EXPECT_EQ(json_reply_text(std::move(value)).data(), storage);
}

TEST(RawJson, TheMarkerKeyBesideAPageFieldIsAnOrdinaryObject) {
  Json mixed = raw_json("[]");
  mixed["a"] = 1;
  EXPECT_EQ(raw_json_text(mixed), nullptr);
}

}  // namespace
}  // namespace tessary
