/*
 * Checks clean_hashtags on a table of inputs with their expected outputs, and on a long text full
 * of tags. The table sets the rules. A tag or #topic# pair with a letter in it goes, along with
 * its surrounding space. A # after a letter, a digits-only tag, HTML entities and URL fragments
 * stay.
 */
#include "library/hashtags.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

// One row: a name for the failure message, the input and the expected output.
struct HashtagCase {
  const char* name;
  const char* input;
  const char* expected;
};

TEST(CleanHashtags, Table) {
  const HashtagCase cases[] = {
      {"topic between words keeps one space", "今天 #旅行日记# 很开心", "今天 很开心"},
      {"topic with brackets", "去 #杭州西湖[话题]# 玩", "去 玩"},
      {"topic glued to a word before it stays, a tag after it goes", "去#杭州[话题]#玩",
       "去#杭州[话题]"},
      {"tag at the end of a line leaves no trailing space", "好看 #穿搭\n第二行", "好看\n第二行"},
      {"several tags at the end", "正文内容 #旅行 #美食 #上海", "正文内容"},
      {"digits only stay", "第 #123 期", "第 #123 期"},
      {"digits then a letter go", "看 #2024年度 总结", "看 总结"},
      {"hash after a letter stays", "我在学 C# 和 F#", "我在学 C# 和 F#"},
      {"html entity stays", "It&#39;s fine", "It&#39;s fine"},
      {"url fragment path stays", "https://example.com/#/page/1", "https://example.com/#/page/1"},
      {"four line breaks become two", "a\n\n\n\nb", "a\n\nb"},
      {"topic without a letter stays", "比分 #1:2# 结束", "比分 #1:2# 结束"},
      {"topic starting with space is no topic", "a # b# c", "a # b# c"},
      {"topic across a line break is no topic", "x #ab\ncd# y", "x\ncd# y"},
      {"ideographic space before a line break goes", "文字　#标签\n下一行", "文字\n下一行"},
      {"runs of spaces between words collapse", "a  \t b", "a b"},
      {"topic longer than 39 characters is not a pair",
       "a #abcdefghijabcdefghijabcdefghijabcdefghij# b", "a # b"},
      {"underscore word", "话题 #hello_world_2 完", "话题 完"},
      {"trimmed", "  #only  ", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clean_hashtags(c.input), c.expected) << c.name;
  }
}

TEST(CleanHashtags, LongTextWithManyTagsStaysLinear) {
  std::string text;
  // 20,000 tags, and every # goes. The first 13 bytes are two three-byte characters, one space,
  // then two more, which shows each tag's spacing collapsed to one space.
  for (int i = 0; i < 20000; ++i) text += "词语 #标签" + std::to_string(i % 7) + "x ";
  const std::string cleaned = clean_hashtags(text);
  EXPECT_EQ(cleaned.find('#'), std::string::npos);
  EXPECT_EQ(cleaned.substr(0, 13), "词语 词语");
}

}  // namespace
}  // namespace tessary
