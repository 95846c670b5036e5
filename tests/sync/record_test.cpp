/*
 * Checks the rules for synced records: which media paths an item may list, when a record is valid,
 * which of two records is newer, and how the account key comes from the sync settings. Each test
 * walks a table of cases. It compares either success or the exact error message.
 */
#include "sync/record.h"

#include <gtest/gtest.h>

#include "settings/settings.h"
#include "sync/sync_path.h"
#include "sync/sync_state.h"

namespace tessary {
namespace {

constexpr std::string_view kId = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr std::string_view kRevision = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

TEST(SyncPath, OnlyMediaOfTheItemItselfPasses) {
  const std::string id(kId);
  // Only a plain file name directly under media/ and the item's own lowercase id passes, and every
  // rejection gives the same message.
  const std::pair<std::string, bool> cases[] = {
      {"media/" + id + "/photo.jpg", true},
      {"media/" + id + "/a b 图.mp4", true},
      {"media/" + id + "/", false},
      {"media/" + id + "/.", false},
      {"media/" + id + "/..", false},
      {"media/" + id + "/sub/photo.jpg", false},
      {"Media/" + id + "/photo.jpg", false},
      {"media/0F8FAD5B-D9CB-469F-A165-70867728950E/photo.jpg", false},
      {"media/" + id + "/c:photo.jpg", false},
      {"media/" + id + "/a\\b.jpg", false},
      {"media/" + id, false},
      {"/media/" + id + "/photo.jpg", false},
  };
  for (const auto& [path, ok] : cases) {
    auto r = validate_sync_path(id, path);
    EXPECT_EQ(r.has_value(), ok) << path;
    if (!ok) {
      EXPECT_EQ(r.error(), "同步文件路径无效");
    }
  }
  // An id that is not in UUID form fails even when the path names it.
  EXPECT_FALSE(validate_sync_path("not-an-id", "media/not-an-id/a.jpg"));
}

Item ready_item(std::vector<Asset> assets = {}) {
  Item item;
  item.id = std::string(kId);
  item.status = ItemStatus::Ready;
  item.assets = std::move(assets);
  return item;
}

// The fields in order are id, revision, media revision, modified time 5, item and files; the
// revision and the media revision share one UUID.
Record live_record(Item item, std::map<std::string, std::uint64_t> files) {
  return Record{std::string(kId), std::string(kRevision), std::string(kRevision), 5,
                std::move(item),  std::move(files)};
}

TEST(ValidateRecord, ChecksIdsTombstonesItemAndMediaList) {
  const std::string photo = "media/" + std::string(kId) + "/1.jpg";
  const std::string video = "media/" + std::string(kId) + "/1.mov";
  const Asset live{AssetKind::Live, photo, video};
  Item failed = ready_item({live});
  failed.status = ItemStatus::Failed;
  Item pending = ready_item();
  pending.status = ItemStatus::Pending;
  Item other = ready_item();
  other.id = "65a1b2c3d4e5f6a7b8c9d0e1";
  Record bad_revision = live_record(ready_item(), {});
  bad_revision.revision = "65a1b2c3d4e5f6a7b8c9d0e1";
  Record bad_media_revision = live_record(ready_item(), {});
  bad_media_revision.mediaRevision = "";
  // A record with no item and no files is a tombstone and is valid; listing any file makes it
  // invalid.
  Record tombstone{std::string(kId), std::string(kRevision), std::string(kRevision), 1, {}, {}};
  Record tombstone_with_file = tombstone;
  tombstone_with_file.files[photo] = 3;

  // The listed files must cover every asset. Extra files are allowed while they stay under the
  // item's own folder. A pending item, or an item whose id differs from the record's, is refused.
  const std::pair<Record, std::string> cases[] = {
      {tombstone, ""},
      {tombstone_with_file, "同步删除记录无效"},
      {live_record(failed, {{photo, 1}, {video, 2}}), ""},
      {live_record(ready_item({live}),
                   {{photo, 1}, {video, 2}, {"media/" + std::string(kId) + "/x", 0}}),
       ""},
      {live_record(ready_item({live}), {{photo, 1}}), "同步媒体清单不完整"},
      {live_record(ready_item({live}), {{photo, 1}, {video, 2}, {"media/x/y", 0}}),
       "同步文件路径无效"},
      {live_record(ready_item({{AssetKind::Image, "media/other/1.jpg", {}}}), {}),
       "同步文件路径无效"},
      {live_record(pending, {}), "同步记录无效"},
      {live_record(other, {}), "同步记录无效"},
      {bad_revision, "同步标识无效"},
      {bad_media_revision, "同步标识无效"},
  };
  for (const auto& [record, error] : cases) {
    auto r = validate_record(record);
    if (error.empty()) {
      EXPECT_TRUE(r) << r.error();
    } else {
      ASSERT_FALSE(r) << error;
      EXPECT_EQ(r.error(), error);
    }
  }
}

TEST(RecordIsNewer, LaterTimeThenLargerRevisionWins) {
  // Both records have modified time 10, so the revision strings decide: "b" sorts after "a".
  Record a{std::string(kId), "b", "m", 10, {}, {}};
  Record b{std::string(kId), "a", "m", 10, {}, {}};
  EXPECT_TRUE(record_is_newer(a, b));
  EXPECT_FALSE(record_is_newer(b, a));
  EXPECT_FALSE(record_is_newer(a, a));
  // A later time wins even with the smaller revision, and a time of -1 loses to 10.
  b.modifiedAt = 11;
  EXPECT_TRUE(record_is_newer(b, a));
  b.modifiedAt = -1;
  EXPECT_TRUE(record_is_newer(a, b));
  // "bb" sorts after its prefix "b", so it counts as newer.
  Record prefix = a;
  prefix.revision = "bb";
  EXPECT_TRUE(record_is_newer(prefix, a));
}

TEST(SyncAccountKey, TrimsTheAddressButNotTheUserName) {
  struct Case {
    std::string provider, address, user, key;
  };
  // The address loses surrounding spaces, including U+3000, and its trailing slashes. It is then
  // joined to the untrimmed user name by a newline. The provider "icloud", matched exactly, gives
  // a fixed key, while "iCloud" gives an address key.
  const Case cases[] = {
      {"webdav", "  https://10.0.0.5/remote//  ", "ann", "https://10.0.0.5/remote\nann"},
      {"webdav", "https://10.0.0.5/remote", "ann", "https://10.0.0.5/remote\nann"},
      {"webdav", "https://10.0.0.5/remote", " ann", "https://10.0.0.5/remote\n ann"},
      {"webdav", "\u3000https://a.example/\u3000", "", "https://a.example\n"},
      {"icloud", "https://a.example", "ann", "icloud-drive-v1"},
      {"iCloud", "https://a.example", "ann", "https://a.example\nann"},
  };
  for (const auto& c : cases) {
    Settings settings;
    settings.syncProvider = c.provider;
    settings.webdavAddress = c.address;
    settings.webdavUsername = c.user;
    EXPECT_EQ(sync_account_key(settings), c.key) << c.address;
  }
}

}  // namespace
}  // namespace tessary
