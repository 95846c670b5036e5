// The note format: front matter, heading, text and image lines.
#include "export/note_markdown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

// A Ready item with no url, author, tags or collection. Its .25 of a second does not appear in the
// output.
Item text_item() {
  Item item;
  item.id = "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9";
  item.title = "Hello";
  item.text = "Body";
  item.sourceName = "文字";
  item.createdAt = *parse_rfc3339("2025-03-04T05:06:07.25Z");
  item.status = ItemStatus::Ready;
  return item;
}

// Keys come in a fixed order and each string goes through yaml_quote. A missing collection is
// written as a default name, and no tags are written as "[]". The heading, text and each image
// line are separated by blank lines.
TEST(RenderMarkdownNote, TextItemWithOneImage) {
  const std::vector<std::string> lines{"![[attachments/20250304-Hello/01.jpg]]"};
  EXPECT_EQ(render_markdown_note(text_item(), lines),
            "---\n"
            "tessary_format: 1\n"
            "id: \"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9\"\n"
            "title: \"Hello\"\n"
            "platform: \"文字\"\n"
            "collection: \"收件箱\"\n"
            "tags: []\n"
            "created_at: \"2025-03-04T05:06:07Z\"\n"
            "favorite: false\n"
            "---\n"
            "\n"
            "# Hello\n"
            "\n"
            "Body\n"
            "\n"
            "![[attachments/20250304-Hello/01.jpg]]\n");
}

// The id is lower-cased. The newline in the title is escaped in the front matter but becomes a
// space in the heading. The author keeps its spaces, tags become a block list, and both counts are
// written. Text that is only white space writes no paragraph, so the images follow the heading.
TEST(RenderMarkdownNote, EveryOptionalLine) {
  Item item = text_item();
  item.id = "ABC-Def";
  item.title = "Line one\nline two";
  item.url = "https://example.com/p/1";
  item.sourceName = "X";
  item.author = "  Ann  ";
  // An empty collection still gets the default name.
  item.collection = "";
  item.tags = {"a", "b \"c\""};
  item.favorite = true;
  item.likeCount = "1.2万";
  item.commentCount = "7";
  item.text = " \n\t ";
  const std::vector<std::string> lines{"![图 1](images/001.jpg)", "![图 2](images/002.png)"};
  EXPECT_EQ(render_markdown_note(item, lines),
            "---\n"
            "tessary_format: 1\n"
            "id: \"abc-def\"\n"
            "title: \"Line one\\nline two\"\n"
            "source: \"https://example.com/p/1\"\n"
            "platform: \"X\"\n"
            "author: \"  Ann  \"\n"
            "collection: \"收件箱\"\n"
            "tags:\n"
            "  - \"a\"\n"
            "  - \"b \\\"c\\\"\"\n"
            "created_at: \"2025-03-04T05:06:07Z\"\n"
            "favorite: true\n"
            "like_count: \"1.2万\"\n"
            "comment_count: \"7\"\n"
            "---\n"
            "\n"
            "# Line one line two\n"
            "\n"
            "![图 1](images/001.jpg)\n"
            "\n"
            "![图 2](images/002.png)\n");
}

// A source line is written only for a lower-case http or https URL. An author line is written only
// when the author is not blank, and a full-width space (U+3000) counts as blank.
TEST(RenderMarkdownNote, OptionalLinesLeftOut) {
  struct Case {
    std::string url;
    std::optional<std::string> author;
    bool has_source;
    bool has_author;
  };
  const Case cases[] = {
      {"", std::nullopt, false, false},
      {"ftp://example.com/f", "   ", false, false},
      {"HTTPS://EXAMPLE.COM/", "\u3000", false, false},
      {"http://example.com/", "Bo", true, true},
  };
  for (const auto& c : cases) {
    Item item = text_item();
    item.url = c.url;
    item.author = c.author;
    const std::string note = render_markdown_note(item, {});
    EXPECT_EQ(note.find("\nsource: ") != std::string::npos, c.has_source) << c.url;
    EXPECT_EQ(note.find("\nauthor: ") != std::string::npos, c.has_author) << c.url;
  }
}

// The front matter keeps the raw blank title, but the heading uses display_title's untitled name.
// With no text and no images, the note ends at the heading.
TEST(RenderMarkdownNote, BlankTitleAndTextWithoutImages) {
  Item item = text_item();
  item.title = "  ";
  item.text = "";
  const std::string note = render_markdown_note(item, {});
  EXPECT_TRUE(note.ends_with("favorite: false\n---\n\n# 未命名收藏\n")) << note;
  EXPECT_NE(note.find("title: \"  \"\n"), std::string::npos);
}

}  // namespace
}  // namespace tessary
