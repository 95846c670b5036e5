/*
 * Checks SiteServer, a test site that, through the client it hands out, answers for any host name
 * on the standard HTTP and HTTPS ports. It records each request it receives and can hold requests
 * behind a gate that counts them. Each SiteServerTest gets a new site and a client from
 * site.client(); the last test covers destroying a site while a request is held.
 */
#include "support/site_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <future>
#include <vector>

namespace tessary {
namespace {

struct SiteServerTest : ::testing::Test {
  SiteServer site;
  // The client must come from the site: a plain HttpClient refuses the site's certificate, as
  // OtherPortsAndTheUntrustingClientFail shows.
  std::shared_ptr<HttpClient> client = site.client();

  Result<HttpResponse> get(const std::string& url, HttpHeaders headers = {}) {
    HttpRequest req;
    req.url = url;
    req.headers = std::move(headers);
    return client->send(req);
  }
};

TEST_F(SiteServerTest, AnyHostOnTheStandardPortsReachesTheSite) {
  site.get(R"(/p/(\w+))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("post " + std::string(req.matches[1]), "text/plain");
  });
  // Mixed-case schemes and hosts, several unrelated host names, and the site's own address with
  // its HTTPS port all reach the same handler.
  for (const std::string& url : std::vector<std::string>{
           "http://x.com/p/abc?s=1", "https://x.com/p/abc?s=1",
           "https://sns-img-qc.xhscdn.com/p/abc", "https://a.xhslink.com/p/abc",
           "https://shop.test/p/abc", "HTTPS://WWW.Instagram.COM/p/abc",
           "https://127.0.0.1:" + std::to_string(site.https_port()) + "/p/abc"}) {
    auto r = get(url);
    ASSERT_TRUE(r) << url << ": " << r.error();
    EXPECT_EQ(r->status, 200) << url;
    EXPECT_EQ(r->body, "post abc") << url;
  }
  // A path with no handler is an answered 404, not a transfer failure.
  auto missing = get("https://example.com/nothing");
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_EQ(missing->status, 404);
}

TEST_F(SiteServerTest, RequestsAreRecordedInOrder) {
  site.get("/.*", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  ASSERT_TRUE(get("http://Weibo.com/a/b?c=%20d", {{"X-Probe", "1"}}));
  ASSERT_TRUE(get("https://m.weibo.cn/e"));
  ASSERT_TRUE(get("https://weibo.com/f"));

  // Hosts are recorded in lower case, and path drops the query while target keeps it still
  // percent-encoded. The default User-Agent arrives and no cookie is sent. requests_for matches
  // the whole host, so the request to the subdomain is not counted.
  const auto all = site.requests();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].scheme, "http");
  EXPECT_EQ(all[0].host, "weibo.com");
  EXPECT_EQ(all[0].path, "/a/b");
  EXPECT_EQ(all[0].target, "/a/b?c=%20d");
  EXPECT_EQ(all[0].method, "GET");
  EXPECT_EQ(all[0].header("x-probe"), "1");
  EXPECT_EQ(all[0].header("user-agent"), std::string(HttpClient::kUserAgent));
  EXPECT_EQ(all[0].header("cookie"), std::nullopt);
  EXPECT_EQ(all[1].scheme, "https");
  EXPECT_EQ(all[1].host, "m.weibo.cn");

  const auto weibo = site.requests_for("weibo.com");
  ASSERT_EQ(weibo.size(), 2u);
  EXPECT_EQ(weibo[0].path, "/a/b");
  EXPECT_EQ(weibo[1].path, "/f");
}

TEST_F(SiteServerTest, OtherPortsAndTheUntrustingClientFail) {
  site.get("/", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
  // Non-standard ports and loopback addresses other than the site's fail, and requests() shows
  // that none of them reached it.
  for (const std::string url :
       {"http://x.com:8080/", "https://x.com:8443/", "http://127.0.0.1:9/", "http://[::1]:8080/"}) {
    auto r = get(url);
    EXPECT_FALSE(r) << url;
  }
  EXPECT_TRUE(site.requests().empty());

  // A client without the test CA refuses the site's certificate.
  auto plain = HttpClient::create().value();
  HttpRequest req;
  req.url = "https://127.0.0.1:" + std::to_string(site.https_port()) + "/";
  EXPECT_FALSE(plain->send(req));
}

// Three requests park in the held handler; wait_for_in_flight(3) returns true once all three are
// inside, and they are already recorded. After release, each gets "late", in_flight drops to 0 and
// peak stays 3.
TEST_F(SiteServerTest, AGateHoldsRequestsAndCountsThemAtTheServer) {
  auto gate = site.gate();
  site.get("/held", hold(gate, [](const httplib::Request&, httplib::Response& res) {
             res.set_content("late", "text/plain");
           }));
  std::vector<std::future<Result<HttpResponse>>> pending;
  for (int i = 0; i < 3; ++i) {
    pending.push_back(std::async(std::launch::async, [&] { return get("https://x.com/held"); }));
  }
  ASSERT_TRUE(gate->wait_for_in_flight(3));
  EXPECT_EQ(gate->in_flight(), 3);
  EXPECT_EQ(site.requests().size(), 3u) << "recorded while held";
  gate->release();
  for (auto& f : pending) {
    auto r = f.get();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->body, "late");
  }
  EXPECT_EQ(gate->in_flight(), 0);
  EXPECT_EQ(gate->peak(), 3);
}

// Leaving the block destroys the site while a request is still held, and the test only checks that
// this does not hang. The lambda captures the client by value, so the client outlives the block.
TEST(SiteServerStop, StoppingReleasesHeldRequests) {
  std::future<Result<HttpResponse>> pending;
  {
    SiteServer site;
    auto gate = site.gate();
    site.get("/held", hold(gate));
    auto client = site.client();
    pending = std::async(std::launch::async, [client] {
      HttpRequest req;
      req.url = "http://example.com/held";
      return client->send(req);
    });
    ASSERT_TRUE(gate->wait_for_in_flight(1));
  }
  pending.get();  // answered or cut off; either way it has ended
}

}  // namespace
}  // namespace tessary
