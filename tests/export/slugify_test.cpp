#include "export/slugify.h"

#include <gtest/gtest.h>

#include <string>

namespace tessary {
namespace {

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

struct SlugCase {
  std::string title;
  std::string slug;
};

TEST(Slugify, Table) {
  const std::string han60 = repeat("年", 60);
  const std::string letters45 = repeat("a", 45);
  const SlugCase cases[] = {
      {"Hello, World!", "Hello-World"},
      {"  __a__b  ", "a-b"},
      {"A++ · Bee", "A-Bee"},
      {"2024 年度总结 (final)", "2024-年度总结-final"},
      {"!!!", "item"},
      {"", "item"},
      {han60, repeat("年", 40)},
      {letters45, repeat("a", 40)},
      {"---" + repeat("b", 40), repeat("b", 39)},
      // Accented letters and other scripts keep their case and form.
      {"Café Ÿ Ωmega", "Café-Ÿ-Ωmega"},
      // Numbers of category Nl (Roman numeral) and No (superscript two, circled one) are kept.
      {"Ⅻ²①", "Ⅻ²①"},
      // Unicode white space of every kind makes the one dash; dropped marks leave the flag alone.
      {"a\u3000\u00A0\u2028\t.b", "a-b"},
      {"a.-.b", "a-b"},
      // "_" inside stays a dash; "_" and "-" only at the ends.
      {"_-_x_-_", "x"},
      // Punctuation of other scripts is dropped.
      {"「你好」，世界！", "你好世界"},
      // An ill-formed sequence is dropped, even an overlong form of a letter.
      {std::string("a\xC1\x81\xFF"
                   "b"),
       "ab"},
      // A title made of separators only.
      {" - _ · ", "item"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(slugify(c.title), c.slug) << "title: " << c.title;
  }
}

TEST(Slugify, LimitCountsCharactersNotBytes) {
  const std::string slug = slugify(repeat("é", 50));
  EXPECT_EQ(slug, repeat("é", 40));
  EXPECT_EQ(slug.size(), 80u);
}

TEST(Slugify, DashAtTheLimitIsTrimmed) {
  // The 40th character is the dash of "a b", which is then trimmed.
  EXPECT_EQ(slugify(repeat("a", 39) + " bcd"), repeat("a", 39));
}

}  // namespace
}  // namespace tessary
