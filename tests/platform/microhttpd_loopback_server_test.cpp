#include "platform/linux/microhttpd_loopback_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/file_text.h"
#include "support/temp_dir.h"
#include "web/asset_scope.h"
#include "web/byte_range.h"

namespace tessary {
namespace {

// The text of a gzip file, or "" when the bytes are not a whole one.
std::string gunzip(const std::string& bytes) {
  z_stream stream{};
  // Window bits 15 plus 16 make zlib expect a gzip header and trailer rather than a raw zlib
  // stream.
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return "";
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  int status = Z_OK;
  // inflate returns Z_OK while it can still make progress. Each pass appends whatever filled the
  // 16 KiB piece, and the loop stops at Z_STREAM_END or at any error.
  while (status == Z_OK) {
    char piece[16384];
    stream.next_out = reinterpret_cast<Bytef*>(piece);
    stream.avail_out = sizeof piece;
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(piece, sizeof piece - stream.avail_out);
  }
  inflateEnd(&stream);
  // The text is returned only when the stream ended and no input is left over, so cut-short data
  // or trailing bytes give an empty string.
  return status == Z_STREAM_END && stream.avail_in == 0 ? out : "";
}

// encodeURIComponent, as the pages build the path.
std::string encode_component(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    // Letters, digits and -_.!~*'() pass through. Every other byte becomes %XX in upper-case hex,
    // including '/' and each byte of a multi-byte character, so "100%.txt" becomes "100%25.txt".
    if (std::isalnum(c) ||
        std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High nibble first, then the low one: '/' is 0x2F and becomes "%2F".
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    }
  }
  return out;
}

// A request that the server must refuse with `status`, without giving away any of `kept`.
struct Refused {
  const char* what;
  std::string path;
  std::string host;
  int status;
};

void expect_refused(httplib::Client& c, std::initializer_list<Refused> cases,
                    std::initializer_list<std::string> kept) {
  for (const Refused& k : cases) {
    auto r = c.Get(k.path, {{"Host", k.host}});
    ASSERT_TRUE(r) << k.what;
    EXPECT_EQ(r->status, k.status) << k.what;
    // Besides the status, a refused response must not carry any kept body as its own body.
    for (const std::string& body : kept) EXPECT_NE(r->body, body) << k.what;
  }
}

// A server answering as the asset scheme does: files below the data folder only, by ranges.
class LoopbackServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(data_ / "Library" / "media");
    // 1000 bytes cycling through a to z, so each range answer can be checked against a substring
    // of bytes_.
    for (int i = 0; i < 1000; ++i) bytes_ += static_cast<char>('a' + i % 26);
    write_file_text(data_ / "Library" / "media" / "clip.mp4", bytes_);
    write_file_text(data_ / "Library" / "media" / "100%.txt", "percent");
    write_file_text(outside_ / "secret.txt", "outside");
    auto started = platform::start_microhttpd_loopback_server(
        [this](const std::string& path, const std::string& range) -> platform::SchemeResponse {
          auto file = resolve_asset_request(data_.path(), path);
          if (!file) return {403, "text/plain", file.error()};
          ByteRangeAnswer part = answer_byte_range(range, std::filesystem::file_size(*file));
          platform::SchemeResponse answer{
              part.status, "video/mp4", {}, {}, std::move(part.headers)};
          if (part.status == 416) return answer;
          answer.file = file->string();
          answer.file_offset = part.offset;
          if (part.status == 206) answer.file_length = part.length;
          return answer;
        },
        "tessary-app://localhost");
    ASSERT_TRUE(started) << started.error();
    server_ = std::move(*started);
    std::smatch m;
    const std::string base = server_->base_url();
    // The captures give the port and the secret that every request path must start with.
    ASSERT_TRUE(
        std::regex_match(base, m, std::regex(R"(http://127\.0\.0\.1:(\d+)/([0-9a-f]{32}))")))
        << "base address of the expected form";
    port_ = std::stoi(m[1]);
    secret_ = m[2];
  }

  std::string path_of(const std::filesystem::path& file, const std::string& secret) const {
    // The whole absolute path, slashes included, is encoded as a single component after the
    // secret.
    return "/" + secret + "/" + encode_component(file.string());
  }
  std::string clip() const { return path_of(data_ / "Library" / "media" / "clip.mp4", secret_); }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port_);
    // Five-second timeouts keep a hung server from stalling the run.
    c.set_connection_timeout(5);
    c.set_read_timeout(5);
    return c;
  }

  TempDir data_{"media-data"};
  TempDir outside_{"media-outside"};
  std::string bytes_;
  std::unique_ptr<platform::LoopbackServer> server_;
  int port_ = 0;
  std::string secret_;
};

TEST_F(LoopbackServerTest, AnswersRangesWithTheExactBytes) {
  auto c = client();
  auto part = c.Get(clip(), {{"Range", "bytes=100-199"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_EQ(part->body, bytes_.substr(100, 100));
  // Content-Range gives the inclusive first and last byte and the total: bytes 100 to 199 make 100
  // bytes.
  EXPECT_EQ(part->get_header_value("Content-Range"), "bytes 100-199/1000");
  EXPECT_EQ(part->get_header_value("Content-Length"), "100");
  EXPECT_EQ(part->get_header_value("Accept-Ranges"), "bytes");
  EXPECT_EQ(part->get_header_value("Content-Type"), "video/mp4");
  // A file answer carries no CORS header; only kept replies do.
  EXPECT_FALSE(part->has_header("Access-Control-Allow-Origin"));

  // A suffix range asks for the last 10 bytes, 990 to 999.
  auto tail = c.Get(clip(), {{"Range", "bytes=-10"}});
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->status, 206);
  EXPECT_EQ(tail->body, bytes_.substr(990));

  auto whole = c.Get(clip());
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->body, bytes_);

  auto past = c.Get(clip(), {{"Range", "bytes=1000-"}});
  ASSERT_TRUE(past);
  EXPECT_EQ(past->status, 416);
  // A range starting at 1000 lies past the last byte, 999, so the answer reports only the total
  // size.
  EXPECT_EQ(past->get_header_value("Content-Range"), "bytes */1000");

  auto head = c.Head(clip(), {{"Range", "bytes=0-9"}});
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 206);
  EXPECT_EQ(head->get_header_value("Content-Length"), "10");
  EXPECT_EQ(head->body, "");
}

TEST_F(LoopbackServerTest, HandsOnThePathUndecoded) {
  // Decoded before the handler decodes it, "%25" would become a stray "%".
  auto c = client();
  auto r = c.Get(path_of(data_ / "Library" / "media" / "100%.txt", secret_));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "percent");
}

TEST_F(LoopbackServerTest, RefusesWhatIsNotThePagesOwnRequest) {
  const std::string host = "127.0.0.1:" + std::to_string(port_);
  std::string wrong_secret = secret_;
  // Flipping the last hex digit keeps the secret's length and form but makes it differ in one
  // place.
  wrong_secret.back() = wrong_secret.back() == '0' ? '1' : '0';
  const std::string outside = path_of(outside_ / "secret.txt", secret_);
  // The encoded path goes up through ".." out of the data folder into the outside folder, still
  // under the right secret.
  const std::string escape =
      "/" + secret_ + "/" +
      encode_component((data_ / ".." / outside_.path().filename() / "secret.txt").string());
  auto c = client();
  expect_refused(
      c,
      {
          {"wrong secret", path_of(data_ / "Library" / "media" / "clip.mp4", wrong_secret), host,
           404},
          {"secret cut short", path_of(data_ / "Library" / "media" / "clip.mp4", secret_.substr(1)),
           host, 404},
          {"no secret", "/" + encode_component((data_ / "Library" / "media" / "clip.mp4").string()),
           host, 404},
          {"a name for the address", clip(), "localhost:" + std::to_string(port_), 403},
          {"another site's name", clip(), "rebind.example:" + std::to_string(port_), 403},
          {"another port", clip(), "127.0.0.1:1", 403},
          {"outside the data folder", outside, host, 403},
          {"out through ..", escape, host, 403},
      },
      {"outside", bytes_});
  auto post = c.Post(clip(), "x", "text/plain");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 405);
  EXPECT_EQ(post->get_header_value("Allow"), "GET, HEAD");
}

// The path of a kept reply's address, below the server.
std::string reply_path(const std::string& address, int port) {
  const std::string origin = "http://127.0.0.1:" + std::to_string(port);
  EXPECT_TRUE(address.starts_with(origin + "/")) << address;
  // Keeps only the path, because the client is already bound to the server's address and port.
  return address.substr(origin.size());
}

TEST_F(LoopbackServerTest, AKeptReplyIsReadOnceByThePageOrigin) {
  const std::string text = R"([{"id":"a"}])";
  const std::string path = reply_path(server_->keep_reply(text), port_);
  // Kept replies live under ".reply/" below the same secret as the files.
  EXPECT_TRUE(path.starts_with("/" + secret_ + "/.reply/")) << path;
  auto c = client();
  // A HEAD neither reads it nor uses it up.
  auto head = c.Head(path);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 405);
  EXPECT_EQ(head->get_header_value("Allow"), "GET");

  // The page origin is sent as Origin and comes back in Access-Control-Allow-Origin.
  auto first = c.Get(path, {{"Origin", "tessary-app://localhost"}});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(gunzip(first->body), text);
  EXPECT_EQ(first->get_header_value("Content-Type"), "application/gzip");
  EXPECT_EQ(first->get_header_value("Cache-Control"), "no-store");
  EXPECT_EQ(first->get_header_value("Access-Control-Allow-Origin"), "tessary-app://localhost");

  // The first GET used the reply up, so the same path now finds nothing.
  auto again = c.Get(path);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 404);
  EXPECT_NE(gunzip(again->body), text);
}

TEST_F(LoopbackServerTest, ALargeReplyComesWholeInFarFewerBytes) {
  std::string text = "[";
  for (int i = 0; i < 40000; ++i) {
    if (i) text += ',';
    text += R"({"id":"item-)" + std::to_string(i) + R"(","title":"标题 )" +
            std::to_string(i * 7919) + R"(","text":"今天天气很好，我们沿着海岸线走了很久。"})";
  }
  text += ']';
  auto c = client();
  auto got = c.Get(reply_path(server_->keep_reply(text), port_));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, 200);
  EXPECT_EQ(gunzip(got->body), text);
  // The gzip body must be under a quarter of the text, since 40000 similar objects compress well.
  EXPECT_LT(got->body.size() * 4, text.size());
  // The text's length comes beside it, readable by the page's origin.
  EXPECT_EQ(got->get_header_value("X-Reply-Length"), std::to_string(text.size()));
  EXPECT_EQ(got->get_header_value("Access-Control-Expose-Headers"), "X-Reply-Length");
}

TEST_F(LoopbackServerTest, RefusesAReplyToAnyoneButThePagesOwnRequest) {
  const std::string text = R"([{"id":"kept"}])";
  const std::string host = "127.0.0.1:" + std::to_string(port_);
  std::string wrong_secret = secret_;
  wrong_secret.back() = wrong_secret.back() == '0' ? '1' : '0';
  const std::string kept = reply_path(server_->keep_reply(text), port_);
  // The token is everything after the last slash of the kept reply's path.
  const std::string token = kept.substr(kept.rfind('/') + 1);
  auto c = client();
  // Each refusal must leave the reply in place, as the GET at the end confirms.
  expect_refused(
      c,
      {
          {"unknown token", "/" + secret_ + "/.reply/" + std::string(token.size(), '0'), host, 404},
          {"token cut short", kept.substr(0, kept.size() - 1), host, 404},
          {"no token", "/" + secret_ + "/.reply/", host, 404},
          {"wrong secret", "/" + wrong_secret + "/.reply/" + token, host, 404},
          {"no secret", "/.reply/" + token, host, 404},
          {"a name for the address", kept, "localhost:" + std::to_string(port_), 403},
          {"another site's name", kept, "rebind.example:" + std::to_string(port_), 403},
      },
      {text});
  auto post = c.Post(kept, "x", "text/plain");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 405);
  // None of those used it up: the page's own request still reads it.
  auto own = c.Get(kept);
  ASSERT_TRUE(own);
  EXPECT_EQ(gunzip(own->body), text);
}

TEST(LoopbackServerSecret, EachServerHasItsOwn) {
  auto handler = [](const std::string&, const std::string&) { return platform::SchemeResponse{}; };
  auto a = platform::start_microhttpd_loopback_server(handler, "tessary-app://localhost");
  auto b = platform::start_microhttpd_loopback_server(handler, "tessary-app://localhost");
  ASSERT_TRUE(a && b);
  const std::string& x = (*a)->base_url();
  const std::string& y = (*b)->base_url();
  // Compares each server's secret, the part from the last slash on, for two servers started with
  // the same handler and origin.
  EXPECT_NE(x.substr(x.rfind('/')), y.substr(y.rfind('/')));
}

}  // namespace
}  // namespace tessary
