#include "sync/multistatus.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

constexpr std::string_view kUpper = "0F8FAD5B-D9CB-469F-A165-70867728950E";
constexpr std::string_view kLower = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

std::string listing(std::string_view hrefs, std::string_view prefix = "d:") {
  return std::string("<?xml version=\"1.0\"?><") + std::string(prefix) +
         "multistatus xmlns:d=\"DAV:\">" + std::string(hrefs) + "</" + std::string(prefix) +
         "multistatus>";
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
  for (const auto& c : cases) {
    auto r = parse_multistatus(c.body);
    ASSERT_TRUE(r) << c.body << ": " << r.error();
    EXPECT_EQ(*r, c.names) << c.body;
  }
}

TEST(Multistatus, RefusesRepliesWithoutAListing) {
  constexpr std::string_view kNone = "服务器未返回 WebDAV 文件列表，请检查完整 WebDAV 地址";
  for (std::string_view body :
       {std::string_view(""), std::string_view("<html><body>login</body></html>"),
        std::string_view("<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\"/>"),
        std::string_view("<d:multistatus a=\"/>\" xmlns:d=\"DAV:\" />")}) {
    auto r = parse_multistatus(body);
    ASSERT_FALSE(r) << body;
    EXPECT_EQ(r.error(), kNone) << body;
  }
  for (std::string_view body : {std::string_view("<d:multistatus><d:href></d:multistatus>"),
                                std::string_view("<!DOCTYPE html><html><meta charset=utf-8>")}) {
    auto r = parse_multistatus(body);
    ASSERT_FALSE(r) << body;
    EXPECT_TRUE(r.error().starts_with("WebDAV 文件列表无效：")) << r.error();
    EXPECT_GT(r.error().size(), std::string_view("WebDAV 文件列表无效：").size());
  }
}

}  // namespace
}  // namespace tessary
