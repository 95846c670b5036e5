// Reading imported notes: the front matter, the body, HTML text, and which notes the import takes.
#include "export/note_file.h"

#include <gtest/gtest.h>

#include "export/front_matter.h"
#include "export/import_fixtures.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

using Strings = std::vector<std::string>;

TEST(UnquoteYamlValue, ReadsEachQuoting) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"(  "a\nb"  )", "a\nb"},
      {R"("tab\there")", "tab\there"},
      {R"("say \"hi\"")", "say \"hi\""},
      {R"("back\\slash")", "back\\slash"},
      {R"("\\n")", "\\\n"},  // two backslashes and n: one backslash, then a line feed
      {R"("\u00e9")", R"(\u00e9)"},
      {"'it''s'", "it's"},
      {"''", ""},
      {"plain # note", "plain"},
      {"a#b", "a#b"},
      {"\"", "\""},
      {"'unclosed", "'unclosed"},
  };
  for (const auto& [raw, expected] : cases) EXPECT_EQ(unquote_yaml_value(raw), expected) << raw;
}

// The text between the brackets is split at every comma, each piece is unquoted, and empty pieces
// are dropped. For example, the ", ," gives no entry. In "\"x, y\"" each half keeps one unmatched
// quote, so unquote leaves it as written.
TEST(ParseInlineList, SplitsAtEveryComma) {
  const std::vector<std::pair<std::string, Strings>> cases = {
      {R"(a, "b", , c)", {"a", "b", "c"}},
      {R"("x, y")", {"\"x", "y\""}},  // quotes do not protect a comma
      {"", {}},
      {" 'one' ", {"one"}},
  };
  for (const auto& [inside, expected] : cases) {
    EXPECT_EQ(parse_inline_list(inside), expected) << inside;
  }
}

// Keys are stored lower-cased, and a later key replaces an earlier one. A key with nothing after
// the colon opens a block list that takes the "- " lines below it. A line with no colon is skipped
// without ending that list, so "d" still lands in tags.
TEST(ParseFrontMatter, ReadsScalarsAndLists) {
  const FrontMatter fm = parse_front_matter({
      "Title: \"Hello\"",
      "tags:",
      "  - a",
      "  - 'b c'",
      "  - ''",
      "no colon here",
      "  - d",
      "aliases: [x, y]",
      "aliases: [z]",
      "- stray",
      "id: 1",
      "id: 2",
      "cats:",
      "cats: [one]",
  });
  // "Title:" in the text is found under "title".
  EXPECT_EQ(fm.scalars.at("title"), "Hello");
  EXPECT_EQ(fm.scalars.at("id"), "2");
  // The block list keeps the empty quoted item and the "d" that comes after the line with no
  // colon.
  EXPECT_EQ(front_matter_tags(fm.lists), (Strings{"a", "b c", "", "d"}));
  EXPECT_EQ(fm.lists.at("aliases"), (Strings{"z"}));
  EXPECT_EQ(fm.lists.at("cats"), (Strings{"one"}));
  // There are three lists: tags, aliases and cats. The "- stray" line follows a scalar key, so it
  // adds nothing and makes no list of its own.
  EXPECT_EQ(fm.lists.size(), 3u);

  // A plain value under "tags" is a scalar: the note has no tags.
  const FrontMatter plain = parse_front_matter({"tags: a, b"});
  // front_matter_tags looks only at the lists, so "tags" written as a scalar gives no value at
  // all.
  EXPECT_FALSE(front_matter_tags(plain.lists));
  EXPECT_EQ(plain.scalars.at("tags"), "a, b");
}

// Builds a note with front matter and a body. For example, note_text("id: 1") gives "---\nid:
// 1\n---\nBody".
std::string note_text(std::string_view front_matter, std::string_view body = "Body") {
  return "---\n" + std::string(front_matter) + "\n---\n" + std::string(body);
}

// The time 08:00 at +08:00 is stored as 00:00 UTC. "YES" reads as true. The count stays as text.
// tessary_format sets has_format.
TEST(ParseNoteFile, ReadsTheFields) {
  const auto note = parse_note_file("items/0001-x/index.md", note_text(R"(tessary_format: 1
id: "AbC"
title: ""
source: "https://example.com/p/1"
platform: "X"
author: "  Ann "
collection: "读书"
tags: ["a", b]
created_at: "2024-05-01T08:00:00+08:00"
favorite: YES
like_count: "12"
comment_count: ""
tessary_catalog:)",
                                                                       "\n# T\n\nBody\n"));
  ASSERT_TRUE(note);
  EXPECT_EQ(note->id, "AbC");
  EXPECT_EQ(note->title, "");
  EXPECT_EQ(note->source, "https://example.com/p/1");
  EXPECT_EQ(note->platform, "X");
  EXPECT_EQ(note->author, "  Ann ");  // trimmed outside the quotes only
  EXPECT_EQ(note->collection, "读书");
  EXPECT_EQ(note->tags, (Strings{"a", "b"}));
  EXPECT_EQ(note->created_at, parse_rfc3339("2024-05-01T00:00:00Z"));
  EXPECT_TRUE(note->favorite);
  EXPECT_EQ(note->like_count, "12");
  // An empty quoted count gives no count, not an empty string.
  EXPECT_FALSE(note->comment_count);
  EXPECT_TRUE(note->has_format);
  EXPECT_FALSE(note->is_catalog);  // an empty value is a list key, not a marker
  // The body is everything after the closing dash line, including the blank line after it.
  EXPECT_EQ(note->body, "\n# T\n\nBody\n");
}

// A date alone reads as midnight UTC, and a space may stand in for the "T". An impossible date
// such as February 30, or a word, gives no time. Only a lower-case http or https source is kept.
// "no" reads as false, while "1" and "True" read as true. An empty quoted id gives no id.
TEST(ParseNoteFile, ReadsValuesAsTheImportDoes) {
  struct Case {
    std::string front_matter;
    std::function<void(const ImportedNote&)> check;
  };
  const std::vector<Case> cases = {
      {"created_at: 2024-05-01",
       [](auto& n) { EXPECT_EQ(n.created_at, parse_rfc3339("2024-05-01T00:00:00Z")); }},
      {"created_at: 2024-05-01 08:00:00Z",
       [](auto& n) { EXPECT_EQ(n.created_at, parse_rfc3339("2024-05-01T08:00:00Z")); }},
      {"created_at: 2024-02-30", [](auto& n) { EXPECT_FALSE(n.created_at); }},
      {"created_at: yesterday", [](auto& n) { EXPECT_FALSE(n.created_at); }},
      {"source: ftp://example.com/x", [](auto& n) { EXPECT_FALSE(n.source); }},
      {"source: HTTPS://EXAMPLE.COM/", [](auto& n) { EXPECT_FALSE(n.source); }},
      {"source: http://example.com/", [](auto& n) { EXPECT_EQ(n.source, "http://example.com/"); }},
      {"favorite: no", [](auto& n) { EXPECT_FALSE(n.favorite); }},
      {"favorite: 1", [](auto& n) { EXPECT_TRUE(n.favorite); }},
      {"favorite: True", [](auto& n) { EXPECT_TRUE(n.favorite); }},
      {"title: plain # note", [](auto& n) { EXPECT_EQ(n.title, "plain"); }},
      {"title: 'it''s'", [](auto& n) { EXPECT_EQ(n.title, "it's"); }},
      {R"(title: "a\nb")", [](auto& n) { EXPECT_EQ(n.title, "a\nb"); }},
      {"tessary_catalog: true", [](auto& n) { EXPECT_TRUE(n.is_catalog); }},
      {"id: ''", [](auto& n) { EXPECT_FALSE(n.id); }},
  };
  for (const Case& c : cases) {
    const auto note = parse_note_file("n.md", note_text(c.front_matter));
    ASSERT_TRUE(note) << c.front_matter;
    // It comes after the ASSERT, so a failure inside the check lambda is labelled with its front
    // matter.
    SCOPED_TRACE(c.front_matter);
    c.check(*note);
  }
}

// Front matter is read only when the first line is dashes (spaces around them are allowed) and a
// later dash line closes it. Otherwise the whole text is the body, unchanged, even when bytes come
// before the first dashes. When front matter is read, "\r\n" and a lone "\r" in the body become
// "\n".
TEST(ParseNoteFile, FindsTheFrontMatterOnlyWhenClosed) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\xEF\xBB\xBF---\ntitle: x\n---\nBody", "\xEF\xBB\xBF---\ntitle: x\n---\nBody"},
      {"---", "---"},
      {"---\ntitle: x\nBody", "---\ntitle: x\nBody"},
      {"  ---  \r\ntitle: x\r\n --- \r\nBody\rline", "Body\nline"},
      {"---\n---\n", ""},
  };
  for (const auto& [content, body] : cases) {
    const auto note = parse_note_file("n.md", content);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->body, body) << content;
  }
  // When the block is not closed, no field is read from it.
  EXPECT_FALSE(parse_note_file("n.md", "---\ntitle: x\nBody")->title);
}

// The extension is matched without regard to case. md, markdown, txt, json, htm and html are
// taken. Any other extension, no extension or a trailing dot gives no note.
TEST(ParseNoteFile, TakesOnlyNoteFilesInUtf8) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"A.MD", true},   {"n.markdown", true}, {"n.txt", true},   {"n.json", true}, {"n.htm", true},
      {"n.html", true}, {"n.png", false},     {"README", false}, {"n.", false},    {"n.mdx", false},
  };
  for (const auto& [path, is_note] : cases) {
    EXPECT_EQ(parse_note_file(path, "text").has_value(), is_note) << path;
  }
  // Content that is not valid UTF-8 is refused even when the name is a note file.
  EXPECT_FALSE(parse_note_file("n.md", "bad \xff byte"));
}

// For an HTML page the body is its text, with each element's text on its own line. This includes
// the contents of title, style and script. "One " keeps its trailing space before "two".
TEST(ParseNoteFile, TakesTheTextOfHtml) {
  const auto note = parse_note_file(
      "page.html",
      "<html><head><title>T</title><style>p{}</style></head><body><p>One <b>two</b></p>"
      "<script>var x;</script></body></html>");
  ASSERT_TRUE(note);
  EXPECT_EQ(note->body, "T\np{}\nOne \ntwo\nvar x;");
  const auto front = parse_note_file("n.htm", "---\ntitle: x\n---\n<p>Body</p>");
  ASSERT_TRUE(front);
  // Because the front matter is found in the extracted text, the body keeps the line break added
  // before the paragraph.
  EXPECT_EQ(front->title, "x");  // the front matter is read from the page's text
  EXPECT_EQ(front->body, "\nBody");
}

// note_is_kept judges each note against the archive's file list. A manifest.json at the root is
// dropped, but one in a folder is kept. A readme in any case, with any note extension and in any
// folder, is dropped unless it has tessary_format. A root markdown file without tessary_format is
// kept when it is alone, but dropped when another file sits beside it. A .txt file, or a file in a
// folder, is kept.
TEST(NoteIsKept, SkipsCatalogManifestReadmesAndLooseMarkdown) {
  TempDir temp("tessary-note-kept");
  struct Case {
    ZipEntries entries;
    std::string path;
    std::string content;
    bool kept;
  };
  const std::string exported = "---\ntessary_format: 1\n---\n";
  const std::vector<Case> cases = {
      {{{"index.md", ""}, {"x.jpg", ""}}, "index.md", "---\ntessary_catalog: 1\n---\n", false},
      {{{"manifest.json", ""}}, "manifest.json", "{}", false},
      {{{"a/manifest.json", ""}}, "a/manifest.json", "{}", true},
      {{{"a/readme.txt", ""}}, "a/readme.txt", "x", false},
      {{{"a/ReadMe.md", ""}}, "a/ReadMe.md", "x", false},
      {{{"README.markdown", ""}}, "README.markdown", "x", false},
      {{{"a/README.md", ""}}, "a/README.md", exported, true},
      {{{"notes.md", ""}}, "notes.md", "x", true},
      {{{"notes.md", ""}, {"photo.jpg", ""}}, "notes.md", "x", false},
      {{{"notes.md", ""}, {"photo.jpg", ""}}, "notes.md", exported, true},
      {{{"notes.txt", ""}, {"photo.jpg", ""}}, "notes.txt", "x", true},
      {{{"a/notes.md", ""}, {"photo.jpg", ""}}, "a/notes.md", "x", true},
  };
  for (const Case& c : cases) {
    // Each case overwrites the same archive path. Only the entry names matter here; the note's
    // text comes from c.content.
    write_zip(temp / "a.zip", c.entries);
    auto files = read_archive_files(temp / "a.zip");
    ASSERT_TRUE(files) << files.error();
    const auto note = parse_note_file(c.path, c.content);
    ASSERT_TRUE(note) << c.path;
    EXPECT_EQ(note_is_kept(*note, *files), c.kept) << c.path << " in " << c.entries.size();
  }
}

}  // namespace
}  // namespace tessary
