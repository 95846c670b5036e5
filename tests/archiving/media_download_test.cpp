// Downloading a note's media into an item's media folder.
#include "archiving/media_download.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/faulty_file_system.h"
#include "platform/file_system.h"
#include "support/file_text.h"
#include "support/site_server.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using platform::FaultyFileSystem;
using platform::FileOperation;
using platform::ScopedFileSystem;

// The page the media belong to. It is the Referer for hosts outside the known CDNs and the
// final_url of the notes built below.
constexpr std::string_view kPage = "https://www.example.com/post/1";
// The Referer expected for each known CDN family, chosen by how the media host ends.
constexpr std::string_view kWeChat = "https://mp.weixin.qq.com/";
constexpr std::string_view kXiaohongshu = "https://www.xiaohongshu.com/";
constexpr std::string_view kWeibo = "https://weibo.com/";

// Bytes that differ from one position to the next, so that a misplaced piece shows.
std::string media_bytes(std::size_t size) {
  std::string out(size, '\0');
  // The letter steps by 7 per byte and shifts by one more every 26 bytes: byte 0 is 'a', byte 1
  // 'h', byte 26 'b'. A piece written at the wrong offset, or written twice, no longer compares
  // equal.
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return out;
}

// Sorted names of everything in the folder, hidden files and subfolders included, or none when the
// folder does not exist, so leftover temporaries and partial files show up.
std::vector<std::string> file_names(const fs::path& folder) {
  std::vector<std::string> out;
  if (!fs::exists(folder)) return out;
  for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

// A known type, cut at ';' and trimmed, picks the extension. An unknown type, one in other case,
// or one with control or non-ASCII bytes anywhere is ignored. The URL is then searched,
// case-sensitively, for ".mp4" before "wx_fmt=png", and anything else is jpg, so "wx_fmt=jpeg"
// also gives jpg.
TEST(MediaExtension, ContentTypeElseUrl) {
  struct Case {
    std::optional<std::string> type;
    std::string url;
    std::string extension;
  };
  const Case cases[] = {
      {"video/quicktime", "https://a.com/x", "mov"},
      {"image/webp", "https://a.com/x", "webp"},
      {"image/heic", "https://a.com/x", "heic"},
      {"image/jpeg", "https://a.com/x.mp4", "jpg"},  // the type wins over the URL
      {"image/png", "https://a.com/x", "png"},
      {"image/gif", "https://a.com/x", "gif"},
      {"image/jpg", "https://a.com/x", "jpg"},
      {"video/mp4", "https://a.com/x", "mp4"},
      // The type alone, cut at ";" and trimmed.
      {"image/png; charset=binary", "https://a.com/x", "png"},
      {" \timage/webp ;q=1", "https://a.com/x", "webp"},
      {"video/mp4;", "https://a.com/x", "mp4"},
      // Capitals, other types, no type: the URL decides.
      {"IMAGE/PNG", "https://a.com/x", "jpg"},
      {"Video/MP4", "https://a.com/clip.mp4?x=1", "mp4"},
      {"image/pngx", "https://a.com/x?wx_fmt=png", "png"},
      {"application/octet-stream", "https://a.com/video", "jpg"},
      {std::nullopt, "https://a.com/x", "jpg"},
      {std::nullopt, "https://a.com/a.mp4/b?wx_fmt=png", "mp4"},  // ".mp4" before "wx_fmt=png"
      {std::nullopt, "https://a.com/x?wx_fmt=png&y", "png"},
      {std::nullopt, "https://a.com/x?wx_fmt=jpeg", "jpg"},
      {"", "https://a.com/x.MP4", "jpg"},  // the URL test is case-sensitive too
      // A value that is not visible ASCII text is no type.
      {"image/png\x01", "https://a.com/x", "jpg"},
      {"image/png; name=\xC3\xA9", "https://a.com/x.mp4", "mp4"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string_view> type =
        c.type ? std::optional<std::string_view>(*c.type) : std::nullopt;
    EXPECT_EQ(media_extension(type, c.url), c.extension)
        << "type: " << c.type.value_or("(none)") << ", url: " << c.url;
  }
}

// The host parsed from the URL, which comes out in lower case, is matched by plain text suffix
// against the CDN hosts. A host that only ends in the same letters still matches, while one with a
// trailing dot or more labels after does not. Other hosts, IP literals included, get the page URL.
// Text without an absolute URL and host gets no Referer.
TEST(RefererForMedia, ByTheEndOfTheHostElseThePage) {
  struct Case {
    std::string url;
    std::optional<std::string_view> referer;
  };
  const Case cases[] = {
      {"https://mmbiz.qpic.cn/mmbiz_jpg/a/640?wx_fmt=jpeg", kWeChat},
      {"https://wx.qlogo.cn/mmhead/a/0", kWeChat},
      {"https://sns-webpic-qc.xhscdn.com/a/b.jpg", kXiaohongshu},
      {"https://ci.xiaohongshu.com/a.jpg", kXiaohongshu},
      {"https://xiaohongshu.com/a.jpg", kXiaohongshu},
      {"https://wx1.sinaimg.cn/large/a.jpg", kWeibo},
      // A plain suffix of the host text: no dot boundary.
      {"https://notqpic.cn/a.jpg", kWeChat},
      // Domain names are compared as the parser gives them: in lower case.
      {"HTTPS://MMBIZ.QPIC.CN/a.jpg", kWeChat},
      // Anything else gets the page URL unchanged.
      {"https://qpic.cn.example.com/a.jpg", kPage},
      {"https://sinaimg.cn./a.jpg", kPage},
      {"https://cdn.example.com/a.jpg", kPage},
      {"http://127.0.0.1:8080/a.jpg", kPage},
      {"https://[::1]/a.jpg", kPage},
      // No absolute URL with a host: no Referer.
      {"not a url", std::nullopt},
      {"/media/a.jpg", std::nullopt},
      {"mailto:someone@qpic.cn", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto referer = referer_for_media(c.url, kPage);
    EXPECT_EQ(referer, c.referer ? std::optional<std::string>(*c.referer) : std::nullopt)
        << "url: " << c.url;
  }
}

// The path is made relative only when the library is a prefix by whole components, so Library2
// counts as outside and keeps its absolute text. Extra slashes are dropped, backslashes become
// '/', and bytes that are not UTF-8 become U+FFFD.
TEST(RelativeMediaPath, InsideTheLibraryByWholeComponents) {
  struct Case {
    fs::path path;
    fs::path library;
    std::string text;
  };
  const Case cases[] = {
      {"/data/Library/media/id/01.jpg", "/data/Library", "media/id/01.jpg"},
      {"/data/Library/media/id/01.jpg", "/data/Library/", "media/id/01.jpg"},
      {"/data/Library//media/id/01.jpg", "/data/Library", "media/id/01.jpg"},
      {"/data/Library2/media/id/01.jpg", "/data/Library", "/data/Library2/media/id/01.jpg"},
      {"/elsewhere/01.jpg", "/data/Library", "/elsewhere/01.jpg"},
      {"/data/Library/media/a\\b.jpg", "/data/Library", "media/a/b.jpg"},
      {"/data/Library/media/\xFF.jpg", "/data/Library", "media/\uFFFD.jpg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(relative_media_path(c.path, c.library), c.text) << c.path << " in " << c.library;
  }
}

// Every request goes to the SiteServer whatever its host and is recorded with host, path and
// headers. The media folder is not created here, so each test makes it or lets download_assets do
// so.
struct MediaDownload : ::testing::Test {
  SiteServer site;
  std::shared_ptr<HttpClient> client = site.client();
  TempDir temp{"tessary-media-download"};
  fs::path library = temp / "Library";
  fs::path media = library / "media" / "item-1";

  // Answers GET requests for the path (a regular expression) on any host.
  void serve(const std::string& path, std::string body, std::string type = "image/jpeg",
             int status = 200) {
    // The lambda copies the body, type and status, since it runs after serve has returned.
    site.get(path, [=](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_content(body, type);
    });
  }

  // Filters by path only, which is enough because each case below uses a distinct path.
  std::vector<RecordedRequest> requests_to(std::string_view path) const {
    std::vector<RecordedRequest> out;
    for (auto& r : site.requests()) {
      if (r.path == path) out.push_back(r);
    }
    return out;
  }

  std::expected<fs::path, MediaFailure> download(std::string_view url, std::string_view stem = "01",
                                                 std::uint64_t max_bytes = kMaxMediaBytes) {
    // The page is always kPage and max_bytes defaults to kMaxMediaBytes, so most tests vary only
    // the URL and the stem.
    return download_media(*client, url, kPage, media, stem, max_bytes);
  }
};

// Types are matched in lower case only. So "IMAGE/GIF" on a URL ending in .mp4 gives mp4, and
// "Image/Png" falls back to wx_fmt=png in the query.
TEST_F(MediaDownload, ContentTypeDecidesTheExtensionBeforeTheUrl) {
  struct Case {
    std::string type;
    std::string path;  // on the WeChat CDN, with the query
    std::string file;
  };
  const Case cases[] = {
      {"image/jpeg", "/t/1", "jpg"},
      {"image/png;charset=UTF-8", "/t/2", "png"},
      {"video/quicktime", "/t/3", "mov"},
      {"image/webp", "/t/4", "webp"},
      {"image/heic", "/t/5", "heic"},
      {"image/gif", "/t/6", "gif"},
      {"video/mp4", "/t/7", "mp4"},
      {"IMAGE/GIF", "/t/8.mp4", "mp4"},
      {"Image/Png", "/t/9?wx_fmt=png", "png"},
      {"application/octet-stream", "/t/10", "jpg"},  // a video on such a URL becomes video.jpg
  };
  fs::create_directories(media);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Sizes start at 600, above the 512-byte minimum seen in the short-answer test, and differ per
    // case.
    const std::string body = media_bytes(600 + n);
    // The route is registered without the query, which the server's path matching does not see.
    const std::string path = c.path.substr(0, c.path.find('?'));
    serve(path, body, c.type);
    const std::string stem = "s" + std::to_string(++n);
    const auto written = download("https://mmbiz.qpic.cn" + c.path, stem);
    ASSERT_EQ(written, media / (stem + "." + c.file));
    EXPECT_EQ(read_file_text(*written), body);
  }
  EXPECT_EQ(file_names(media).size(), std::size(cases));  // no temporaries left
}

// Each download must send one request with the Referer chosen for its host and no Cookie header.
TEST_F(MediaDownload, RefererNamesTheSiteOfTheCdnElseThePage) {
  struct Case {
    std::string url;
    std::string_view referer;
  };
  const Case cases[] = {
      {"https://mmbiz.qpic.cn/r/1", kWeChat},
      {"https://wx.qlogo.cn/r/2", kWeChat},
      {"https://sns-img-qc.xhscdn.com/r/3", kXiaohongshu},
      {"https://ci.xiaohongshu.com/r/4", kXiaohongshu},
      {"https://wx2.sinaimg.cn/r/5", kWeibo},
      {"https://cdn.example.com/r/6", kPage},
      {"http://img.example.org/r/7", kPage},
  };
  site.get("/r/.*", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(media_bytes(1000), "image/jpeg");
  });
  fs::create_directories(media);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    ASSERT_TRUE(download(c.url));
    // The path after the host is unique per case, so exactly one recorded request matches.
    const auto sent = requests_to(c.url.substr(c.url.find("/r/")));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("referer"), std::string(c.referer));
    EXPECT_EQ(sent[0].header("cookie"), std::nullopt);
  }
}

// A body below 512 bytes is refused even with status 200, while 512 bytes is enough. A 2xx status
// other than 200, such as 203, is accepted, and 4xx or 5xx fail whatever the body. Each case gets
// its own folder, so the listing shows only its file.
TEST_F(MediaDownload, ShortAnswersAndErrorStatusesWriteNoFile) {
  struct Case {
    int status;
    std::size_t size;
    bool written;
  };
  const Case cases[] = {
      {200, 0, false},   {200, 1, false},    {200, 511, false},
      {200, 512, true},  {200, 513, true},   {200, 300'000, true},  // many network reads
      {203, 4000, true}, {404, 4000, false}, {500, 4000, false},
      {400, 0, false},   {599, 4000, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << " with " << c.size << " bytes");
    const fs::path folder = temp / std::to_string(++n);
    fs::create_directories(folder);
    const std::string body = media_bytes(c.size);
    serve("/size/" + std::to_string(n), body, "image/png", c.status);
    const auto written = download_media(
        *client, "https://cdn.example.com/size/" + std::to_string(n), kPage, folder, "07");
    if (c.written) {
      ASSERT_EQ(written, folder / "07.png");
      EXPECT_EQ(read_file_text(*written), body);
      EXPECT_EQ(file_names(folder), std::vector<std::string>{"07.png"});
    } else {
      EXPECT_EQ(written, std::unexpected(MediaFailure::Failed));
      EXPECT_EQ(file_names(folder), std::vector<std::string>{});
    }
  }
}

// Redirects are followed and only the last response counts. Its image/webp type names 01.webp, and
// a relative redirect ending in a 404 fails without a file.
TEST_F(MediaDownload, TheFinalAnswerOfARedirectDecides) {
  site.get("/moved", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("https://other.example.net/final");
  });
  serve("/final", media_bytes(2000), "image/webp");
  serve("/gone", "", "text/html", 404);
  site.get("/moved-away",
           [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/gone"); });
  fs::create_directories(media);
  EXPECT_EQ(download("https://cdn.example.com/moved"), media / "01.webp");
  EXPECT_EQ(download("https://cdn.example.com/moved-away", "02"),
            std::unexpected(MediaFailure::Failed));
  EXPECT_EQ(file_names(media), std::vector<std::string>{"01.webp"});
}

TEST_F(MediaDownload, ABodyCutShortLeavesNoFile) {
  site.get("/cut", [](const httplib::Request&, httplib::Response& res) {
    // Content-Length announces 8000 bytes but only 3000 arrive, so the body is short and the
    // download must fail rather than keep a truncated file.
    res.set_content_provider(8000, "image/jpeg",
                             [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               if (offset >= 3000) return false;  // the server drops the connection
                               const std::string piece = media_bytes(1000);
                               return sink.write(piece.data(), piece.size());
                             });
  });
  fs::create_directories(media);
  EXPECT_EQ(download("https://cdn.example.com/cut"), std::unexpected(MediaFailure::Failed));
  EXPECT_EQ(file_names(media), std::vector<std::string>{});
}

TEST_F(MediaDownload, ABodyOverTheCapStopsTheTransfer) {
  // Chunked: no length announced, so the bytes are counted as they come.
  site.get("/chunked", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("video/mp4", [](std::size_t offset, httplib::DataSink& sink) {
      if (offset >= 3000) {
        sink.done();
        return true;
      }
      const std::string piece = media_bytes(1000);
      return sink.write(piece.data(), piece.size());
    });
  });
  fs::create_directories(media);
  struct Case {
    std::uint64_t cap;
    bool written;
  };
  // The stream is 3000 bytes in all, so a cap of 2999 stops it with TooLarge, while a cap of
  // exactly 3000 keeps it. A FaultyFileSystem with no faults set only counts handles, and zero
  // open files shows that the temporary file is closed when the transfer is stopped.
  for (const Case c : {Case{2999, false}, Case{3000, true}}) {
    SCOPED_TRACE(c.cap);
    FaultyFileSystem files;
    ScopedFileSystem scope(files);
    const auto written = download("https://cdn.example.com/chunked", "video", c.cap);
    EXPECT_EQ(written.has_value(), c.written);
    if (!c.written) {
      EXPECT_EQ(written, std::unexpected(MediaFailure::TooLarge));
    }
    EXPECT_EQ(file_names(media),
              c.written ? std::vector<std::string>{"video.mp4"} : std::vector<std::string>{});
    EXPECT_EQ(files.open_files(), 0u);
  }
}

TEST_F(MediaDownload, AnAnnouncedLengthOverTheCapCreatesNoFile) {
  site.get("/long", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(5000, "video/mp4",
                             [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               // Slices of one fixed 5000-byte body, so whatever offsets and
                               // lengths are asked for, the client receives exactly
                               // media_bytes(5000).
                               const std::string piece = media_bytes(5000).substr(offset, length);
                               return sink.write(piece.data(), piece.size());
                             });
  });
  fs::create_directories(media);
  // The announced 5000 bytes exceed the 4999 cap, so the download must give up before creating any
  // file, which the recorded calls show. The braces end the scope, so the download at the cap
  // afterwards uses the regular file system.
  FaultyFileSystem files;
  {
    ScopedFileSystem scope(files);
    EXPECT_EQ(download("https://cdn.example.com/long", "video", 4999),
              std::unexpected(MediaFailure::TooLarge));
  }
  for (const auto& call : files.calls()) {
    EXPECT_NE(call.operation, FileOperation::Create) << call.path;
  }
  EXPECT_EQ(file_names(media), std::vector<std::string>{});
  // At the cap itself the medium is taken.
  EXPECT_EQ(download("https://cdn.example.com/long", "video", 5000), media / "video.mp4");
  EXPECT_EQ(read_file_text(media / "video.mp4"), media_bytes(5000));
}

TEST_F(MediaDownload, AFailedWriteLeavesNoFile) {
  // 3 << 20 is 3,145,728 bytes, far past the 100,000 bytes after which the disk-full case fails.
  serve("/big", media_bytes(3 << 20));  // larger than what is gathered for one write
  fs::create_directories(media);
  struct Case {
    const char* what;
    void (*arrange)(FaultyFileSystem&);
  };
  // Each fault hits a different step. The disk fills mid-transfer, syncing fails with EIO, and the
  // rename into place or the creation of the file fails with EACCES. Every one must report Failed,
  // leave no file and leave no open handle.
  const Case cases[] = {
      {"disk full", [](FaultyFileSystem& f) { f.fill_after(100'000); }},
      {"sync", [](FaultyFileSystem& f) { f.fail(FileOperation::Sync, EIO); }},
      {"rename", [](FaultyFileSystem& f) { f.fail(FileOperation::Rename, EACCES); }},
      {"create", [](FaultyFileSystem& f) { f.fail(FileOperation::Create, EACCES); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultyFileSystem files;
    c.arrange(files);
    ScopedFileSystem scope(files);
    EXPECT_EQ(download("https://cdn.example.com/big"), std::unexpected(MediaFailure::Failed));
    EXPECT_EQ(file_names(media), std::vector<std::string>{});
    EXPECT_EQ(files.open_files(), 0u);
  }
}

// An earlier 01.jpg is overwritten by the new download rather than causing a failure or a new
// name.
TEST_F(MediaDownload, ADownloadReplacesTheFileOfAnEarlierArchive) {
  fs::create_directories(media);
  write_file_text(media / "01.jpg", "the earlier download");
  serve("/again", media_bytes(700));
  EXPECT_EQ(download("https://cdn.example.com/again"), media / "01.jpg");
  EXPECT_EQ(read_file_text(media / "01.jpg"), media_bytes(700));
}

// Routes by path prefix with fixed sizes: still 1000, motion 2000, image 1500 and video 4000
// bytes. The video's octet-stream type is unknown, so its extension comes from .mp4 in its URL.
struct DownloadAssets : MediaDownload {
  DownloadAssets() {
    serve("/still/.*", media_bytes(1000), "image/jpeg");
    serve("/motion/.*", media_bytes(2000), "video/quicktime");
    serve("/image/.*", media_bytes(1500), "image/png");
    serve("/video\\.mp4", media_bytes(4000), "application/octet-stream");
  }

  // final_url is kPage, the Referer the tests expect for unlisted hosts.
  ExtractedNote note() const {
    ExtractedNote n;
    n.final_url = std::string(kPage);
    return n;
  }
};

// Numbers run across Live Photos and then images, two digits from 01. A Live Photo's motion part
// takes its still's number plus -live and its own type's extension. The video is always named
// video. Asset paths are relative to the library.
TEST_F(DownloadAssets, LivePhotosThenImagesThenTheVideoInOrder) {
  ExtractedNote n = note();
  n.live_photos = {
      {"https://sns-img-qc.xhscdn.com/still/1", "https://sns-video.xhscdn.com/motion/1"}};
  n.images = {"https://sns-img-qc.xhscdn.com/image/1", "https://cdn.example.com/image/2"};
  n.video = "https://cdn.example.com/video.mp4";

  const auto assets = download_assets(*client, n, media, library, true).assets;

  const std::vector<Asset> expected = {
      {AssetKind::Live, "media/item-1/01.jpg", "media/item-1/01-live.mov"},
      {AssetKind::Image, "media/item-1/02.png", std::nullopt},
      {AssetKind::Image, "media/item-1/03.png", std::nullopt},
      {AssetKind::Video, "media/item-1/video.mp4", std::nullopt},
  };
  EXPECT_EQ(assets, expected);
  EXPECT_EQ(file_names(media),
            (std::vector<std::string>{"01-live.mov", "01.jpg", "02.png", "03.png", "video.mp4"}));
  EXPECT_EQ(read_file_text(media / "01-live.mov"), media_bytes(2000));
  // One request each, one after the other, in the note's order; the unlisted hosts get the page.
  std::vector<std::string> order, referers;
  // Both host and path are recorded, since all hosts reach the same server.
  for (const auto& r : site.requests()) {
    order.push_back(r.host + r.path);
    referers.push_back(r.header("referer").value_or("(none)"));
  }
  EXPECT_EQ(order, (std::vector<std::string>{
                       "sns-img-qc.xhscdn.com/still/1", "sns-video.xhscdn.com/motion/1",
                       "sns-img-qc.xhscdn.com/image/1", "cdn.example.com/image/2",
                       "cdn.example.com/video.mp4"}));
  EXPECT_EQ(referers, (std::vector<std::string>{
                          std::string(kXiaohongshu), std::string(kXiaohongshu),
                          std::string(kXiaohongshu), std::string(kPage), std::string(kPage)}));
}

// A medium's number is its position, so a failed download leaves its number unused instead of
// shifting later files. A Live Photo whose motion part fails, or whose motion is not to be saved,
// becomes a plain image of its still. A failed video gives no asset.
TEST_F(DownloadAssets, FailedDownloadsKeepTheirNumbers) {
  const std::string bad = "https://cdn.example.com/missing/";
  const std::string still = "https://cdn.example.com/still/";
  const std::string motion = "https://cdn.example.com/motion/";
  const std::string image = "https://cdn.example.com/image/";
  struct Case {
    std::string what;
    std::vector<LivePhoto> live;
    std::vector<std::string> images;
    std::optional<std::string> video;
    bool save_live_video;
    std::vector<Asset> assets;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"failed first Live Photo",
       {{bad + "1", motion + "1"}},
       {image + "1", image + "2"},
       std::nullopt,
       true,
       {{AssetKind::Image, "media/item-1/02.png", std::nullopt},
        {AssetKind::Image, "media/item-1/03.png", std::nullopt}},
       {"02.png", "03.png"}},
      {"Live Photo videos not saved",
       {{still + "1", motion + "1"}, {still + "2", motion + "2"}},
       {},
       std::nullopt,
       false,
       {{AssetKind::Image, "media/item-1/01.jpg", std::nullopt},
        {AssetKind::Image, "media/item-1/02.jpg", std::nullopt}},
       {"01.jpg", "02.jpg"}},
      {"failed motion part",
       {{still + "1", bad + "2"}, {still + "2", motion + "2"}},
       {},
       std::nullopt,
       true,
       {{AssetKind::Image, "media/item-1/01.jpg", std::nullopt},
        {AssetKind::Live, "media/item-1/02.jpg", "media/item-1/02-live.mov"}},
       {"01.jpg", "02-live.mov", "02.jpg"}},
      {"failed middle image",
       {},
       {image + "1", bad + "3", image + "3"},
       bad + "video.mp4",
       true,
       {{AssetKind::Image, "media/item-1/01.png", std::nullopt},
        {AssetKind::Image, "media/item-1/03.png", std::nullopt}},
       {"01.png", "03.png"}},
      {"nothing to download", {}, {}, std::nullopt, true, {}, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder per case, not created beforehand; download_assets must create it even when
    // nothing is downloaded.
    const std::string id = "item-" + std::to_string(++n);
    const fs::path folder = library / "media" / id;
    ExtractedNote in = note();
    in.live_photos = c.live;
    in.images = c.images;
    in.video = c.video;
    std::vector<Asset> expected = c.assets;
    for (Asset& a : expected) {
      // Characters 6 to 11 of "media/item-1/02.png" are "item-1", replaced by this case's id, such
      // as item-3. The ids stay six characters long for the five cases.
      a.file.replace(6, 6, id);
      if (a.videoFile) a.videoFile->replace(6, 6, id);
    }
    // Only requests after this mark belong to the case, so motion parts can be checked as never
    // asked for.
    const std::size_t before = site.requests().size();
    EXPECT_EQ(download_assets(*client, in, folder, library, c.save_live_video).assets, expected);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(file_names(folder), c.files);
    if (!c.save_live_video) {
      const auto sent = site.requests();
      for (std::size_t i = before; i < sent.size(); ++i) {
        EXPECT_FALSE(sent[i].path.starts_with("/motion/")) << sent[i].path;
      }
    }
  }
}

// The note's media together take at most the note's cap: the medium that would pass it and every
// one after it are left out, counted and never asked for. Sizes: still 1000, motion 2000, image
// 1500, video 4000 bytes.
TEST_F(DownloadAssets, MediaPastTheNotesByteCapAreLeftOut) {
  // Running totals in request order are 1000, 3000, 4500, 6000 and 10000. At 5999 the second image
  // would pass, so it is requested once and left out with the video: four requests, two left out.
  // At 4500 nothing remains after the first image, yet the second image is still requested. A Live
  // Photo counts as one medium: at 2999 only its motion part is dropped and it is not counted,
  // while at 999 the whole photo is.
  const std::string still = "https://cdn.example.com/still/1";
  const std::string motion = "https://cdn.example.com/motion/1";
  const std::string image = "https://cdn.example.com/image/";
  const std::string bad = "https://cdn.example.com/missing/1";
  using Files = std::vector<std::string>;
  struct Case {
    std::string what;
    std::vector<std::string> images;
    std::uint64_t cap;
    Files files;
    std::size_t left_out;
    std::size_t requests;
  };
  const std::vector<std::string> two = {image + "1", image + "2"};
  const Case cases[] = {
      {"all fit exactly", two, 10'000,
       Files{"01-live.mov", "01.jpg", "02.png", "03.png", "video.mp4"}, 0, 5},
      {"the video passes", two, 9'999, Files{"01-live.mov", "01.jpg", "02.png", "03.png"}, 1, 5},
      {"the second image passes", two, 4'500 + 1'499, Files{"01-live.mov", "01.jpg", "02.png"}, 2,
       4},
      {"nothing left after the first image", two, 4'500, Files{"01-live.mov", "01.jpg", "02.png"},
       2, 4},
      {"a motion part passes: its still stays", two, 2'999, Files{"01.jpg"}, 3, 2},
      {"the first still passes", two, 999, Files{}, 4, 1},
      {"a failed download is no medium left out",
       {bad, image + "1", image + "2"},
       4'500,
       Files{"01-live.mov", "01.jpg", "03.png"},
       2,
       5},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = library / "media" / ("capped-" + std::to_string(++n));
    ExtractedNote in = note();
    in.live_photos = {{still, motion}};
    in.images = c.images;
    in.video = "https://cdn.example.com/video.mp4";
    const std::size_t before = site.requests().size();
    const NoteMedia got = download_assets(*client, in, folder, library, true, c.cap);
    EXPECT_EQ(file_names(folder), c.files);
    // A Live Photo's still and motion files make one asset, so the motion file is subtracted from
    // the file count.
    EXPECT_EQ(got.assets.size(),
              c.files.size() - static_cast<std::size_t>(
                                   std::count(c.files.begin(), c.files.end(), "01-live.mov")));
    EXPECT_EQ(got.left_out, c.left_out);
    EXPECT_EQ(site.requests().size() - before, c.requests);
  }
}

// At the start, files named as a dot, a medium name, .part- and eight lower-case hex digits are
// removed, even when the note has nothing to download. Upper-case or non-hex digits, seven digits,
// a name not starting with a dot, and a folder with a matching name all stay.
TEST_F(DownloadAssets, PartialFilesOfAnEarlierRunAreRemoved) {
  fs::create_directories(media);
  const std::vector<std::string> stale = {".01.jpg.part-0123abcd", ".video.mp4.part-deadbeef"};
  const std::vector<std::string> kept = {"01.jpg", "notes.part-0123abcd", ".01.jpg.part-0123abcg",
                                         ".01.jpg.part-0123abc", ".01.jpg.part-0123ABCD"};
  for (const auto& name : stale) write_file_text(media / name, "partial");
  for (const auto& name : kept) write_file_text(media / name, "other");
  fs::create_directories(media / ".02.jpg.part-00000000");  // a folder stays

  EXPECT_EQ(download_assets(*client, note(), media, library, true).assets, std::vector<Asset>{});

  std::vector<std::string> left = kept;
  left.push_back(".02.jpg.part-00000000");
  std::sort(left.begin(), left.end());
  EXPECT_EQ(file_names(media), left);
}

TEST_F(DownloadAssets, AMediaFolderThatCannotBeMadeGivesNoAssets) {
  fs::create_directories(library);
  // A regular file where the media folder goes means the folder cannot be created. The result has
  // no assets, and the file keeps its content.
  write_file_text(library / "media", "a file where the folder would be");
  ExtractedNote n = note();
  n.images = {"https://cdn.example.com/image/1"};
  EXPECT_EQ(download_assets(*client, n, media, library, true).assets, std::vector<Asset>{});
  EXPECT_EQ(read_file_text(library / "media"), "a file where the folder would be");
}

}  // namespace
}  // namespace tessary
