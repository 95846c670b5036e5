/*
 * Checks that resolve_asset_request, given the app data folder and the path part of an asset
 * request, answers with the canonical path of a regular file below that folder and refuses
 * everything else. The fixture builds a temporary tree in its constructor. The tree holds a media
 * file, a settings file, a secret file beside the folder, and three symbolic links: two lead out
 * of the folder and one stays inside it. request() encodes a path the way the page does. Each test
 * calls the resolver directly, comparing successes with fs::canonical and expecting refusals to be
 * falsy.
 */
#include "web/asset_scope.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// An app data folder with a library file, and a file beside the folder that must stay out of reach.
struct AssetScopeTest : ::testing::Test {
  // Directories are created before files are written into them. Each link is made after its target
  // exists, so the outside link points at a real file rather than a missing one.
  AssetScopeTest() {
    fs::create_directories(app_data / "Library/media/abc");
    fs::create_directories(outside);
    // The file name mixes a space and a non-ASCII character, so both percent-encoding of multibyte
    // UTF-8 and of plain ASCII punctuation are exercised.
    write(app_data / "Library/media/abc/01 图.jpg");
    write(app_data / "settings.json");
    write(outside / "secret.txt");
    // link-out.jpg looks like media but points at the outside file, and dir-out is a directory
    // link leading out; both must be refused. link-in.json points back inside and must be
    // followed.
    fs::create_symlink(outside / "secret.txt", app_data / "Library/media/abc/link-out.jpg");
    fs::create_symlink(outside, app_data / "Library/media/dir-out");
    fs::create_symlink(app_data / "settings.json", app_data / "Library/link-in.json");
  }
  static void write(const fs::path& p) { write_file_text(p, "data"); }
  // The path part of convertFileSrc(path): "/" + encodeURIComponent(path).
  static std::string request(const std::string& path) {
    // Each byte of the UTF-8 path is either kept or percent-encoded, and '/' is not in the kept
    // set. For example, "/a b" becomes "/%2Fa%20b", so the resolver has to decode separators as
    // well as names.
    std::string out = "/";
    for (unsigned char c : path) {
      if (std::isalnum(c) || std::string_view("-_.!~*'()").find(c) != std::string_view::npos) {
        out += static_cast<char>(c);
      } else {
        char buf[4];
        // %02X writes two upper-case hex digits. buf holds '%', the two digits and the terminator,
        // so four bytes are enough for any unsigned char.
        std::snprintf(buf, sizeof buf, "%%%02X", c);
        out += buf;
      }
    }
    return out;
  }

  // root is declared first because members initialize in declaration order, and app_data and
  // outside are built from it.
  TempDir root{"tessary-asset-scope"};
  fs::path app_data = root / "data/com.tolvereen.tessary.desktop";
  fs::path outside = root / "data/other";
};

TEST_F(AssetScopeTest, ServesFilesBelowTheAppDataFolder) {
  // The expected answer is the canonical path, so the resolver must return the fully resolved
  // file, not the request as given.
  const fs::path media = fs::canonical(app_data / "Library/media/abc/01 图.jpg");
  for (const std::string& path : {(app_data / "Library/media/abc/01 图.jpg").string(),
                                  (app_data / "Library/media/../media/abc/./01 图.jpg").string()}) {
    auto r = resolve_asset_request(app_data, request(path));
    ASSERT_TRUE(r) << path << ": " << r.error();
    EXPECT_EQ(*r, media);
  }
  // Unencoded slashes decode to the same path.
  EXPECT_TRUE(resolve_asset_request(
      app_data, std::string("/").append((app_data / "settings.json").string())));
  // A link that stays inside the folder is followed.
  auto in = resolve_asset_request(app_data, request((app_data / "Library/link-in.json").string()));
  ASSERT_TRUE(in);
  EXPECT_EQ(*in, fs::canonical(app_data / "settings.json"));
  // A folder given by a path with a trailing separator works too.
  EXPECT_TRUE(resolve_asset_request(app_data / "", request((app_data / "settings.json").string())));
}

// Each request decodes to something that is not an existing regular file below the folder. The
// cases cover an escape by "..", links to an outside file or through an outside directory, and the
// folder itself or a subfolder. They also cover a missing file, a sibling whose name begins with
// the folder's name, a relative path, a NUL byte sent either encoded or as a literal %00, and
// empty requests.
TEST_F(AssetScopeTest, RefusesEverythingElse) {
  const std::string refused[] = {
      request((app_data / "../other/secret.txt").string()),
      request((app_data / "Library/media/abc/../../../../other/secret.txt").string()),
      request((app_data / "Library/media/abc/link-out.jpg").string()),
      request((app_data / "Library/media/dir-out/secret.txt").string()),
      request((outside / "secret.txt").string()),
      request(app_data.string()),                // the folder itself
      request((app_data / "Library").string()),  // a folder below it
      request((app_data / "Library/missing.jpg").string()),
      request((root / "data/com.tolvereen.tessary.desktop-evil/x").string()),
      request("/etc/passwd"),
      request("Library/media/abc/01 图.jpg"),  // relative
      request((app_data / "settings.json").string() + std::string("\0x", 2)),
      std::string("/").append((app_data / "settings.json%00").string()),
      "",
      "/",
  };
  for (const std::string& r : refused) {
    auto got = resolve_asset_request(app_data, r);
    EXPECT_FALSE(got) << r << " -> " << (got ? got->string() : "");
  }
  // The sibling case is repeated with its file present, so its refusal cannot come only from the
  // file being missing. A plain string-prefix check on the folder path would accept it.
  fs::create_directories(root / "data/com.tolvereen.tessary.desktop-evil");
  write(root / "data/com.tolvereen.tessary.desktop-evil/x");
  EXPECT_FALSE(resolve_asset_request(
      app_data, request((root / "data/com.tolvereen.tessary.desktop-evil/x").string())));
  // No app data folder: nothing is served.
  EXPECT_FALSE(
      resolve_asset_request(root / "absent", request((app_data / "settings.json").string())));
}

}  // namespace
}  // namespace tessary
