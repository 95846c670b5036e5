/*
 * Tests read_device_manifests, which lists the devices folder on a WebDAV target, reads each
 * device's JSON manifest and appends its records to pass.remote_records. It also tests
 * pick_incoming_records, which chooses per item the remote record that should replace what this
 * device holds. Manifests are uploaded by PUT to a local script server and read back through the
 * same pass target. One malformed, incompatible, incomplete or oversized manifest fails the whole
 * step.
 */
#include <gtest/gtest.h>

#include "support/webdav_servers.h"
#include "sync/device_manifests.h"
#include "sync/remote_merge.h"
#include "sync/webdav_request.h"
#include "sync_pass_fixture.h"

namespace tessary {
namespace {

std::filesystem::path incoming_server_script() {
  return std::filesystem::path(__FILE__).parent_path() / "fixtures" / "incoming_webdav.py";
}

// Builds {"version":N,"records":[...]} with the records comma-separated in the given order, each
// written by serialize_record.
std::string manifest_text(std::uint32_t version, const std::vector<Record>& records) {
  std::string text = R"({"version":)" + std::to_string(version) + R"(,"records":[)";
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i > 0) text += ',';
    serialize_record(text, records[i]);
  }
  return text + "]}";
}

// A pass against the script server, whose devices folder the test fills.
class Manifests : public PassFixture {
 protected:
  // The library and the pass target use one address and one set of credentials, so the pass reads
  // what put_device wrote.
  Manifests() : server(incoming_server_script()) {
    open_library(server.url("/dav/"));
    auto target = validate_webdav_address(server.url("/dav/"), "ann", "pw");
    EXPECT_TRUE(target) << target.error();
    pass.target = std::move(*target);
  }
  // Uploads to <devices folder>/<device>.json and requires a 201 reply.
  void put_device(const std::string& device, const std::string& body) {
    auto request =
        webdav_request(pass.target, "PUT", std::string(kSyncDevices) + "/" + device + ".json");
    ASSERT_TRUE(request);
    request->body = body;
    auto sent = pass.target.http_client->send(*request);
    ASSERT_TRUE(sent && sent->status == 201);
  }

  ScriptServer server;
};

// 902 is uploaded first, yet 901's records come first, so the result follows the listing, not the
// upload order; within a manifest the file's order is kept.
TEST_F(Manifests, CollectsEveryDevicesRecordsInListingOrder) {
  const Item a = make_item(test_uuid(1), "a");
  const Item b = make_item(test_uuid(2), "b");
  const Record a1 = make_record(a, 100, 11);
  const Record b1 = make_record(b, 100, 12);
  const Record a2 = make_record(a, 200, 13);
  put_device(test_uuid(902), manifest_text(1, {a2}));
  put_device(test_uuid(901), manifest_text(1, {a1, b1}));
  auto ended = read_device_manifests(pass, *state);
  ASSERT_TRUE(ended) << ended.error();
  EXPECT_EQ(*ended, StepEnd::Continue);
  EXPECT_EQ(pass.remote_records, (std::vector<Record>{a1, b1, a2}));
}

TEST_F(Manifests, AnOddManifestFailsThePass) {
  const Item a = make_item(test_uuid(1), "a");
  Record unlisted_media = make_record(a, 100, 11);
  // The asset names a file that the record's files map does not list.
  unlisted_media.item->assets.push_back(Asset{.file = media_path(a.id, "01.jpg")});
  const struct {
    std::string body;
    std::string error;
  } cases[] = {
      {"<html>not json</html>", "同步清单无效：error decoding response body"},
      {R"({"version":1})", "同步清单无效：error decoding response body"},
      {manifest_text(2, {}), "同步格式版本不兼容，请更新 Tessary"},
      {manifest_text(1, {make_record(a, 100, 12), unlisted_media}), "同步媒体清单不完整"},
  };
  for (const auto& c : cases) {
    // A good manifest listed first does not save the pass.
    put_device(test_uuid(901), manifest_text(1, {make_record(a, 50, 10)}));
    put_device(test_uuid(902), c.body);
    // Cleared so records from an earlier case do not mix in.
    pass.remote_records.clear();
    auto ended = read_device_manifests(pass, *state);
    ASSERT_FALSE(ended) << c.body;
    EXPECT_EQ(ended.error(), c.error) << c.body;
  }
}

// The devices listing or one manifest of the script server is larger than a pass takes in.
class OversizedReplies : public PassFixture {
 protected:
  OversizedReplies()
      : server(std::filesystem::path(__FILE__).parent_path() / "fixtures" / "oversized_webdav.py") {
  }
  StepResult read_from(const std::string& base) {
    open_library(server.url(base));
    auto target = validate_webdav_address(server.url(base), "ann", "pw");
    EXPECT_TRUE(target) << target.error();
    pass.target = std::move(*target);
    return read_device_manifests(pass, *state);
  }
  ScriptServer server;
};

// Each size limit has its own error text, and a failed read keeps no records.
TEST_F(OversizedReplies, FailThePassWithTheirOwnText) {
  const std::pair<std::string, std::string> cases[] = {
      {"/big-listing/dav/", "WebDAV 文件列表过大（超过 4 MB）"},
      {"/big-manifest/dav/", "同步清单过大（超过 256 MB）"},
  };
  for (const auto& [base, error] : cases) {
    SCOPED_TRACE(base);
    auto ended = read_from(base);
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error(), error);
    EXPECT_TRUE(pass.remote_records.empty());
  }
}

// This device holds a and b at time 500. For a, neither the older remote edit (400) nor the copy
// of its own record is taken. For b at the same time 500, revision 40 beats the own 20, 10 loses,
// and the twin gives one entry. c, not held here, gets its newest time 300 whatever the order.
TEST(RemoteMerge, PicksPerItemTheNewestRecordThatBeatsThisDevice) {
  const Item a = PassFixture::make_item(test_uuid(1), "a");
  const Item b = PassFixture::make_item(test_uuid(2), "b");
  const Item c = PassFixture::make_item(test_uuid(3), "c");
  DeviceState own;
  own.entries[a.id].record = PassFixture::make_record(a, 500, 20);
  own.entries[b.id].record = PassFixture::make_record(b, 500, 20);
  const Record a_older = PassFixture::make_record(a, 400, 30);
  const Record a_own = own.entries[a.id].record;
  const Record b_same_time_smaller = PassFixture::make_record(b, 500, 10);
  const Record b_same_time_larger = PassFixture::make_record(b, 500, 40);
  const Record b_same_time_larger_twin = PassFixture::make_record(b, 500, 40);
  const Record c_first = PassFixture::make_record(c, 100, 50);
  const Record c_later = PassFixture::make_record(c, 300, 51);
  const Record c_between = PassFixture::make_record(c, 200, 52);
  const std::vector<Record> remote{
      a_older, a_own,    b_same_time_smaller, b_same_time_larger, b_same_time_larger_twin, c_first,
      c_later, c_between};
  const auto picked = pick_incoming_records(remote, own);
  // The older edit of a never comes in; b's larger revision wins the tie; c ends with its newest.
  EXPECT_EQ(picked, (std::map<std::string, Record>{{b.id, b_same_time_larger}, {c.id, c_later}}));
}

}  // namespace
}  // namespace tessary
