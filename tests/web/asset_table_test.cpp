/*
 * Checks AssetTable, the lookup over Brotli-compressed embedded files, and resolve_page_asset,
 * which maps a page request to a served file, status and content type. TestTable compresses the
 * given contents with the Brotli encoder and keeps paths, compressed bytes and sizes in its own
 * vectors. It then builds EmbeddedAsset entries from those vectors and the table from the entries.
 * The tests cover exact lookup into caller-owned buffers, the fallback and percent-decoding rules
 * of page resolution, and the 500 answer when the main page is absent. They also check that the
 * table compiled into the program matches the page build directory file for file.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/file_text.h"
#include "web/asset_table.h"
#include "web/page_assets.h"

namespace tessary {
namespace {

// A table over files given in the test, compressed as the generator does.
using Files = std::vector<std::pair<std::string, std::string>>;

struct TestTable {
  // The copy constructor is deleted, which also removes the implicit move. pages() can still
  // return one by value because returning a prvalue is elided.
  TestTable(const TestTable&) = delete;
  explicit TestTable(Files files) {
    for (auto& [path, content] : files) {
      paths.push_back(path);
      // BrotliEncoderMaxCompressedSize bounds the output for this input, and 16 bytes are added on
      // top. size goes in as the buffer's capacity and comes back as the number of bytes written,
      // which is why the buffer is trimmed afterwards.
      std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(content.size()) + 16);
      std::size_t size = out.size();
      // Quality 5, default window and generic mode; every input is expected to compress
      // successfully.
      EXPECT_TRUE(BrotliEncoderCompress(
          5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
          reinterpret_cast<const uint8_t*>(content.data()), &size, out.data()));
      out.resize(size);
      compressed.push_back(std::move(out));
      sizes.push_back(content.size());
    }
    // Entries are built only after all vectors are complete. A push_back during the first loop
    // could move earlier strings and buffers to new storage.
    for (std::size_t i = 0; i < paths.size(); ++i)
      entries.push_back({paths[i], compressed[i], sizes[i]});
    table = AssetTable(entries);
  }
  std::vector<std::string> paths;
  std::vector<std::vector<unsigned char>> compressed;
  std::vector<std::size_t> sizes;
  std::vector<EmbeddedAsset> entries;
  AssetTable table;
};

// Turns a returned buffer into a string so contents compare readably in failure messages.
std::string text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// The files cover HTML pages, a script, a style sheet, binary images whose bytes include NUL, a
// page in a subfolder, a non-ASCII name with a space, and a name that literally contains "%20".
TestTable pages() {
  return TestTable(Files{
      {"/index.html", "<main page>"},
      {"/pet.html", "<pet page>"},
      {"/assets/main-abc.js", "export const main = 1;"},
      {"/assets/main-abc.css", "body{}"},
      {"/assets/logo-x.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
      {"/assets/sprite-y.webp", "RIFF....WEBP"},
      {"/docs/index.html", "<docs>"},
      {"/assets/名 字.js", "unicode"},
      {"/assets/a%20b.js", "literal percent"},
  });
}

TEST(AssetTable, FindsExactPathsIntoSeparateBuffers) {
  TestTable t = pages();
  auto first = t.table.find_asset("/assets/main-abc.js");
  auto second = t.table.find_asset("/assets/main-abc.js");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(text(*first), "export const main = 1;");
  EXPECT_EQ(*first, *second);
  // Two lookups give equal contents in distinct buffers. Writing into one leaves the table's next
  // answer unchanged.
  EXPECT_NE(first->data(), second->data());
  (*first)[0] = 'X';  // the caller owns its buffer
  EXPECT_EQ(text(*t.table.find_asset("/assets/main-abc.js")), "export const main = 1;");

  EXPECT_EQ(t.table.find_asset("/assets/logo-x.png")->size(), 10u);
  // Lookup is exact and case-sensitive. A missing leading slash, different case, a trailing slash,
  // a missing extension, the empty path and the root all miss.
  for (const char* missing : {"index.html", "/INDEX.html", "/index.html/", "/index", "", "/"})
    EXPECT_FALSE(t.table.find_asset(missing)) << missing;
}

// Empty and "/" give the main page, a name with no extension or with a trailing slash tries the
// .html file, and a folder gives its index.html. Anything unmatched falls back to /index.html with
// status 200 and type text/html. The request is percent-decoded once, so "%2520" reaches the entry
// literally named "a%20b.js" while "%20" does not.
TEST(PageAssets, ResolvesRequestsLikeTheShell) {
  TestTable t = pages();
  struct Case {
    const char* request;
    const char* served;
    const char* type;
  };
  const Case cases[] = {
      {"", "/index.html", "text/html"},
      {"/", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/pet", "/pet.html", "text/html"},
      {"/pet.html", "/pet.html", "text/html"},
      {"/pet/", "/pet.html", "text/html"},
      {"/docs", "/docs/index.html", "text/html"},
      {"/assets/", "/index.html", "text/html"},  // "assets" names no entry in any form
      {"/notes/item/42", "/index.html", "text/html"},
      {"/assets/main-abc.js", "/assets/main-abc.js", "text/javascript"},
      {"/assets/main-abc.css", "/assets/main-abc.css", "text/css"},
      {"/assets/logo-x.png", "/assets/logo-x.png", "image/png"},
      {"/assets/sprite-y.webp", "/assets/sprite-y.webp", "image/webp"},
      {"/assets/%E5%90%8D%20%E5%AD%97.js", "/assets/名 字.js", "text/javascript"},
      {"/assets/a%2520b.js", "/assets/a%20b.js", "text/javascript"},
      {"/assets/a%20b.js", "/index.html", "text/html"},  // decodes to "a b.js"
      {"/%70et", "/pet.html", "text/html"},
      {"/pet%FF", "/index.html", "text/html"},  // invalid UTF-8 becomes U+FFFD
  };
  for (const Case& c : cases) {
    PageResponse r = resolve_page_asset(t.table, c.request);
    // Every case answers 200, and the body must equal the table's own contents for the served
    // path.
    EXPECT_EQ(r.status, 200) << c.request;
    EXPECT_EQ(r.path, c.served) << c.request;
    EXPECT_EQ(r.content_type, c.type) << c.request;
    EXPECT_EQ(r.body, *t.table.find_asset(c.served)) << c.request;
  }
}

// Without /index.html, a request that would fall back answers 500 instead. Its body names the
// decoded path without its leading slash, and without a trailing slash where the request had one.
// For "/" the body names index.html.
TEST(PageAssets, WithoutTheMainPageAnswersStatus500NamingThePath) {
  TestTable t(Files{{"/pet.html", "<pet>"}});
  const std::pair<const char*, const char*> cases[] = {
      {"/missing", "asset not found: missing"},
      {"/", "asset not found: index.html"},
      {"/a%20b/", "asset not found: a b"},
      {"/x%C3", "asset not found: x\xEF\xBF\xBD"},
  };
  for (auto [request, message] : cases) {
    PageResponse r = resolve_page_asset(t.table, request);
    EXPECT_EQ(r.status, 500) << request;
    EXPECT_EQ(text(r.body), message) << request;
  }
  // A request that finds its own page still succeeds when the main page is absent.
  EXPECT_EQ(resolve_page_asset(t.table, "/pet").status, 200);
}

// The table compiled into the program holds exactly the page build's files, byte for byte.
TEST(EmbeddedAssets, AreThePageBuild) {
  namespace fs = std::filesystem;
  // TESSARY_PAGES_DIST must be defined at build time as the page build directory.
  const fs::path dist = TESSARY_PAGES_DIST;
  const AssetTable table = AssetTable::embedded();
  std::set<std::string> built;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    // Each regular file becomes "/" plus its relative path with forward slashes. That path must be
    // in the table with identical bytes.
    const std::string path =
        std::string("/").append(fs::relative(entry.path(), dist).generic_string());
    built.insert(path);
    const std::string file = read_file_text(entry.path());
    const std::vector<std::uint8_t> bytes(file.begin(), file.end());
    auto found = table.find_asset(path);
    ASSERT_TRUE(found) << path;
    EXPECT_EQ(*found, bytes) << path;
  }
  std::set<std::string> embedded;
  for (const EmbeddedAsset& e : table.entries()) embedded.insert(std::string(e.path));
  // Comparing the two sets in both directions also catches embedded entries that the build no
  // longer produces.
  EXPECT_EQ(embedded, built);

  int event_chunks = 0, window_chunks = 0;
  for (const std::string& path : embedded) {
    // Adding the bools counts matches, so exactly one hashed event- script and one window- script
    // must be embedded.
    event_chunks += path.starts_with("/assets/event-") && path.ends_with(".js");
    window_chunks += path.starts_with("/assets/window-") && path.ends_with(".js");
  }
  EXPECT_EQ(event_chunks, 1);
  EXPECT_EQ(window_chunks, 1);
  EXPECT_NE(text(*table.find_asset("/index.html")).find("<title>Tessary</title>"),
            std::string::npos);
  EXPECT_NE(text(*table.find_asset("/pet.html")).find("<title>Tessary Pet</title>"),
            std::string::npos);
}

}  // namespace
}  // namespace tessary
