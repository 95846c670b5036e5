/*
 * Feeds WebDAV multistatus replies to MultistatusReader and checks which manifest names it keeps
 * and which errors it returns. Each reply goes in through add(), in one or more pieces, before a
 * single finish(), and the tests check that where a piece ends never changes the outcome. A name
 * is kept only when an href's last path segment is a UUID followed by a lowercase .json. Replies
 * without a multistatus element, malformed markup, and markup that would hold too much memory each
 * give their own error.
 */
#include "sync/multistatus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

constexpr std::string_view kUpper = "0F8FAD5B-D9CB-469F-A165-70867728950E";
constexpr std::string_view kLower = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

// Wraps `hrefs` in a multistatus element written with `prefix`. The xmlns attribute always binds
// d, so a prefix such as D: stays unbound, and the reader still accepts it because it matches
// names by the part after the first colon.
std::string listing(std::string_view hrefs, std::string_view prefix = "d:") {
  return std::string("<?xml version=\"1.0\"?><") + std::string(prefix) +
         "multistatus xmlns:d=\"DAV:\">" + std::string(hrefs) + "</" + std::string(prefix) +
         "multistatus>";
}

// A listing read in pieces, as it arrives: the pieces end at `cuts`.
Result<DeviceListing> read_in_pieces(std::string_view body, const std::vector<std::size_t>& cuts) {
  MultistatusReader reader;
  std::size_t at = 0;
  // `cuts` must be ascending and no larger than the body. With cuts {2, 4}, the body "abcdef" goes
  // in as "ab", "cd" and "ef". A cut of 0 adds an empty first piece.
  for (std::size_t cut : cuts) {
    reader.add(body.substr(at, cut - at));
    at = cut;
  }
  // The rest after the last cut, which is empty when that cut equals the body's size; finish()
  // runs only once every piece is in.
  reader.add(body.substr(at));
  return reader.finish();
}

// A listing read as the program reads a reply: piece by piece, as the body arrives.
Result<DeviceListing> read_listing(std::string_view body) {
  std::vector<std::size_t> cuts;
  // Cuts every 16 KiB, so a 40,000-byte body goes in as pieces of 16,384, 16,384 and 7,232 bytes,
  // while a body of 16 KiB or less goes in whole.
  for (std::size_t at = 16 * 1024; at < body.size(); at += 16 * 1024) cuts.push_back(at);
  return read_in_pieces(body, cuts);
}

TEST(Multistatus, KeepsOnlyUuidManifestNames) {
  const std::string up(kUpper), low(kLower);
  struct Case {
    std::string body;
    DeviceListing names;
  };
  const Case cases[] = {
      {listing("<d:response><d:href>/dav/TessarySync/v1/devices/</d:href></d:response>"
               "<d:response><d:href>/dav/TessarySync/v1/devices/" +
               up +
               ".json</d:href></d:response>"
               "<d:response><d:href>/dav/readme.json</d:href></d:response>"
               "<d:response><d:href>/dav/" +
               low + ".JSON</d:href></d:response>"),
       {up + ".json"}},
      {listing("<d:href>https://h/x/" + low + ".json\n   </d:href>"), {}},
      {listing("<d:href>" + low + ".json</d:href><d:href>/a/" + low + ".json</d:href>"),
       {low + ".json"}},
      {listing("<d:href>/a/" + low.substr(0, 10) + "<!-- c -->" + low.substr(10) +
               ".json</d:href>"),
       {low + ".json"}},
      {listing("<d:href>/a/" + low + "&#46;json</d:href>"), {}},
      {listing("<D:href>/" + low + ".json</D:href>", "D:"), {low + ".json"}},
      {"<multistatus xmlns=\"DAV:\"><response><href>/" + low +
           ".json</href></response></multistatus>",
       {low + ".json"}},
      {"\xEF\xBB\xBF" + listing(""), {}},
      {"<root><x:multistatus xmlns:x=\"DAV:\"></x:multistatus></root>", {}},
  };
  // ASSERT_TRUE ends the test at the first case that fails to parse, so later cases go unreported
  // until it passes.
  for (const auto& c : cases) {
    auto r = read_listing(c.body);
    ASSERT_TRUE(r) << c.body << ": " << r.error();
    EXPECT_EQ(*r, c.names) << c.body;
  }
}

// Turns a result into one string so that a success and an error compare in a single EXPECT_EQ. It
// returns the error text, or each name followed by a space, so an empty listing gives "".
std::string outcome(const Result<DeviceListing>& r) {
  if (!r) return r.error();
  std::string names;
  for (const std::string& name : *r) names += name + " ";
  return names;
}

TEST(Multistatus, TrickyRepliesGiveTheSameWhereverThePiecesEnd) {
  const std::string low(kLower), up(kUpper);
  const std::string name = low + ".json";
  constexpr std::string_view kNone = "服务器未返回 WebDAV 文件列表，请检查完整 WebDAV 地址";
  constexpr std::string_view kInvalid = "WebDAV 文件列表无效：";
  struct Case {
    std::string body;
    std::string expected;  // the names, each followed by a space; or the start of the error
  };
  const Case cases[] = {
      // Names: any prefix, the part after the first ":" only.
      {listing("<x:href xmlns:x=\"urn:other\">/a/" + name + "</x:href>"), name + " "},
      {listing("<x:y:href>/a/" + name + "</x:y:href>"), ""},
      {listing("<hrefs>/a/" + name + "</hrefs>"), ""},
      // Text as it stands: references are not replaced, line ends are not changed.
      {listing("<d:href>/a&#47;" + name + "</d:href>"), ""},
      {listing("<d:href>/a&amp;b/" + name + "</d:href>"), name + " "},
      {listing("<d:href>/a/" + name + "\r\n</d:href>"), ""},
      {listing("<d:href>/a/&#x30;" + name.substr(1) + "</d:href>"), ""},
      // CDATA sections, comments and instructions add nothing; nested elements add their text.
      {listing("<d:href>/a/<![CDATA[x/]]>" + name + "</d:href>"), name + " "},
      {listing("<d:href>/a/" + low + "<![CDATA[.json]]></d:href>"), ""},
      {listing("<d:href>/a/" + low + "<?x y?>.json</d:href>"), name + " "},
      {listing("<d:href>/a/<b>" + low + "</b>.json<c/></d:href>"), name + " "},
      {listing("<d:href>/a/<d:href>" + low + "</d:href>.json</d:href>"), name + " "},
      // A long part before the name, bytes that are not UTF-8 before it, a BOM, a declaration.
      {listing("<d:href>/" + std::string(100'000, 'x') + "/" + up + ".json</d:href>"),
       up + ".json "},
      {listing("<d:href>/\xC3\xA9\xFF\xE2\x82/" + name + "</d:href>"), name + " "},
      {listing("<d:href>/" + std::string(100'000, 'x') + name + "</d:href>"), ""},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><multistatus><href>" + name +
           "</href></multistatus>",
       name + " "},
      // Where the multistatus element is, and how it is written.
      {"<d:href><d:multistatus>x</d:multistatus></d:href>", std::string(kNone)},
      {"<r><d:multistatus/><d:href>" + name + "</d:href></r>", std::string(kNone)},
      {"<r><d:multistatus></d:multistatus><d:href>" + name + "</d:href></r>", name + " "},
      {"<!-- only a comment -->  ", std::string(kNone)},
      // Faults.
      {listing("<d:href>" + name + "</d:hre>"), std::string(kInvalid)},
      {listing("<d:href>" + name), std::string(kInvalid)},
      {listing("<d:href><![CDATA[" + name + "</d:href>"), std::string(kInvalid)},
      {"<d:multistatus><d:href>" + name + "</d:href>", std::string(kInvalid)},
  };
  // Each body is first read in 16 KiB pieces, and that outcome is the reference every other split
  // must match. Error cases are checked only by the kInvalid prefix, because a detail follows it.
  for (const auto& c : cases) {
    const std::string whole = outcome(read_listing(c.body));
    if (c.expected == kInvalid) {
      EXPECT_TRUE(whole.starts_with(kInvalid)) << c.body << ": " << whole;
    } else {
      EXPECT_EQ(whole, c.expected) << c.body;
    }
    // Every place a piece may end, and a piece for every byte.
    for (std::size_t cut = 0; cut <= c.body.size() && c.body.size() < 1000; ++cut) {
      ASSERT_EQ(outcome(read_in_pieces(c.body, {cut})), whole) << c.body << " cut at " << cut;
    }
    std::vector<std::size_t> every;
    for (std::size_t at = 1; at < c.body.size() && c.body.size() < 1000; ++at) every.push_back(at);
    // For a body of 1000 bytes or more `every` stays empty, so this compares a single add() with
    // the 16 KiB split.
    EXPECT_EQ(outcome(read_in_pieces(c.body, every)), whole) << c.body;
  }
}

TEST(Multistatus, MarkupThatWouldHoldMuchMemoryIsRefused) {
  std::string names, attributes, declarations;
  // Builds until the distinct empty elements reach 4 MiB (4,194,304 bytes). The attribute list and
  // the entity declarations grow in step, with the same count n of distinct names.
  for (int n = 0; names.size() < (std::size_t{4} << 20); ++n) {
    names += "<e" + std::to_string(n) + "/>";
    attributes += " a" + std::to_string(n) + "=\"\"";
    declarations += "<!ENTITY e" + std::to_string(n) + " \"\">";
  }
  // Four bodies, each too large in one way: many distinct elements, one element with many distinct
  // attributes, a DOCTYPE with many entity declarations, and a single 4 MiB comment. All must fail
  // with the same message.
  for (const std::string& body :
       {listing(names), listing("<e" + attributes + "/>"),
        "<!DOCTYPE d:multistatus [" + declarations + "]>" + listing(""),
        listing("<!--" + std::string(std::size_t{4} << 20, 'x') + "-->")}) {
    auto r = read_listing(body);
    ASSERT_FALSE(r) << body.substr(0, 100);
    EXPECT_EQ(r.error(),
              "WebDAV 文件列表无效：more distinct names, declarations or longer markup than a "
              "listing holds");
  }
}

TEST(Multistatus, RefusesRepliesWithoutAListing) {
  constexpr std::string_view kNone = "服务器未返回 WebDAV 文件列表，请检查完整 WebDAV 地址";
  // Replies with no listing: an empty body, an HTML page, a self-closed multistatus, and one whose
  // attribute value holds "/>". That value must not end the tag early; the tag still ends
  // self-closed, so none of these replies has a listing.
  for (std::string_view body :
       {std::string_view(""), std::string_view("<html><body>login</body></html>"),
        std::string_view("<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\"/>"),
        std::string_view("<d:multistatus a=\"/>\" xmlns:d=\"DAV:\" />")}) {
    auto r = read_listing(body);
    ASSERT_FALSE(r) << body;
    EXPECT_EQ(r.error(), kNone) << body;
  }
  // Malformed replies, an href left open and an HTML page with an unclosed element, give the
  // invalid-listing prefix. The size check requires a non-empty detail after that prefix.
  for (std::string_view body : {std::string_view("<d:multistatus><d:href></d:multistatus>"),
                                std::string_view("<!DOCTYPE html><html><meta charset=utf-8>")}) {
    auto r = read_listing(body);
    ASSERT_FALSE(r) << body;
    EXPECT_TRUE(r.error().starts_with("WebDAV 文件列表无效：")) << r.error();
    EXPECT_GT(r.error().size(), std::string_view("WebDAV 文件列表无效：").size());
  }
}

}  // namespace
}  // namespace tessary
