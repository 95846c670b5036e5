#include "common/raw_json.h"

#include <gtest/gtest.h>

#include <string>

namespace tessary {
namespace {

MarkedJson marked(std::string text, TextSpan array, std::initializer_list<TextSpan> elements) {
  MarkedJson reply{std::move(text), {}};
  reply.rows.set_array(array);
  for (TextSpan span : elements) reply.rows.add(span);
  return reply;
}

// A marked reply travels in a Json value; the reply writer sends its text without a copy.
TEST(RawJson, AMarkedReplyTravelsWithItsText) {
  const std::string text =
      R"({"comments":[{"id":"a"},{"id":"b"}],"more":false})" + std::string(1000, ' ');
  MarkedJson reply = marked(text, {12, 35}, {{13, 23}, {24, 34}});
  const char* storage = reply.text.data();
  Json value = marked_json(std::move(reply));
  ASSERT_NE(raw_json_text(value), nullptr);
  EXPECT_EQ(*raw_json_text(value), text);
  EXPECT_EQ(json_reply_text(value), text);
  EXPECT_EQ(json_reply_text(std::move(value)).data(), storage);
}

TEST(RawJson, MarkerKeysBesideAPageFieldAreAnOrdinaryObject) {
  Json mixed = marked_json(marked("[]", {0, 2}, {}));
  mixed["a"] = 1;
  EXPECT_EQ(raw_json_text(mixed), nullptr);
}

}  // namespace
}  // namespace tessary
