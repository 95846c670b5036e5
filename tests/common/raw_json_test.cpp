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

// A marked reply travels in a Json value and comes out as it went in, its text moved, not copied;
// the reply writer still sends its text.
TEST(RawJson, AMarkedReplyTravelsWithItsPlaces) {
  const std::string text =
      R"({"comments":[{"id":"a"},{"id":"b"}],"more":false})" + std::string(1000, ' ');
  MarkedJson reply = marked(text, {12, 35}, {{13, 23}, {24, 34}});
  const char* storage = reply.text.data();
  Json value = marked_json(std::move(reply));
  ASSERT_NE(raw_json_text(value), nullptr);
  EXPECT_EQ(*raw_json_text(value), text);
  EXPECT_EQ(json_reply_text(value), text);

  auto out = take_marked_json(value);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->text.data(), storage);
  EXPECT_EQ(out->rows.array(), (TextSpan{12, 35}));
  ASSERT_EQ(out->rows.size(), 2u);
  EXPECT_EQ(out->rows[0], (TextSpan{13, 23}));
  EXPECT_EQ(out->rows[1], (TextSpan{24, 34}));

  Json again = marked_json(std::move(*out));
  EXPECT_EQ(json_reply_text(std::move(again)).data(), storage);
}

TEST(RawJson, OnlyAMarkedReplyIsTakenAsOne) {
  Json raw = raw_json("[1]");
  EXPECT_FALSE(take_marked_json(raw));
  EXPECT_EQ(json_reply_text(raw), "[1]");
  Json object = {{"a", 1}};
  EXPECT_FALSE(take_marked_json(object));
  EXPECT_EQ(object, (Json{{"a", 1}}));
  // The marker keys beside a field of the page's own are an ordinary object.
  Json mixed = marked_json(marked("[]", {0, 2}, {}));
  mixed["a"] = 1;
  EXPECT_EQ(raw_json_text(mixed), nullptr);
  EXPECT_FALSE(take_marked_json(mixed));
}

}  // namespace
}  // namespace tessary
