#include "web/content_security_policy.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

namespace tessary {
namespace {

using Directives = std::map<std::string, std::set<std::string>>;

Directives directives(const std::string& policy) {
  Directives out;
  std::stringstream all(policy);
  std::string part;
  while (std::getline(all, part, ';')) {
    std::stringstream words(part);
    std::string name, source;
    if (!(words >> name)) continue;
    EXPECT_FALSE(out.contains(name)) << "repeated " << name;
    auto& sources = out[name];
    while (words >> source) sources.insert(source);
  }
  return out;
}

TEST(ContentSecurityPolicyTest, PagesGetScriptsAndStylesFromTheirOwnBuildOnly) {
  const Directives d = directives(page_content_security_policy("http://127.0.0.1:41234"));
  const std::set<std::string> self{"'self'"};
  const std::set<std::string> none{"'none'"};
  EXPECT_EQ(d.at("default-src"), self);
  EXPECT_EQ(d.at("script-src"), self);  // no inline script, no eval
  EXPECT_EQ(d.at("style-src"), self);
  EXPECT_EQ(d.at("img-src"),
            (std::set<std::string>{"'self'", "tessary-asset:", "data:", "https:"}));
  // Video also comes from the loopback media server, on whatever port it was given.
  EXPECT_EQ(d.at("media-src"),
            (std::set<std::string>{"'self'", "tessary-asset:", "http://127.0.0.1:*"}));
  // Large replies are read from that server's one origin, port included, and from nowhere else.
  EXPECT_EQ(d.at("connect-src"),
            (std::set<std::string>{"'self'", "tessary-asset:", "http://127.0.0.1:41234"}));
  EXPECT_EQ(d.at("object-src"), none);
  EXPECT_EQ(d.at("base-uri"), none);
  EXPECT_EQ(d.at("frame-src"), none);
}

TEST(ContentSecurityPolicyTest, WithoutTheLoopbackServerFetchesStayWithThePageAndAssets) {
  EXPECT_EQ(directives(page_content_security_policy("")).at("connect-src"),
            (std::set<std::string>{"'self'", "tessary-asset:"}));
}

// Scripts carry it for the workers a page starts from them.
TEST(ContentSecurityPolicyTest, PageDocumentsAndScriptsCarryThePolicy) {
  for (const char* type : {"text/html", "text/html; charset=utf-8", "text/javascript"})
    EXPECT_TRUE(carries_page_policy(type)) << type;
  for (const char* type : {"", "text/css", "image/svg+xml", "text/htmlx", "application/xhtml+xml",
                           "text/plain", "text/javascriptx"})
    EXPECT_FALSE(carries_page_policy(type)) << type;
}

}  // namespace
}  // namespace tessary
