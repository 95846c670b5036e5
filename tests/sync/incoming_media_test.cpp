/*
 * Tests download_incoming_media, which fetches each record in pass.incoming_records from the
 * objects folder, by media revision, into staging/incoming/<id>/. A failed download is noted in
 * pass.failed_downloads with its message while the step still continues, and tombstones get an
 * empty folder. Media already held locally are copied instead of fetched when the journal's
 * fingerprint still matches the item and the media revision is the same.
 */
#include <gtest/gtest.h>

#include "support/webdav_servers.h"
#include "sync/incoming_media.h"
#include "sync/media_files.h"
#include "sync/webdav_request.h"
#include "sync_pass_fixture.h"

namespace tessary {
namespace {

std::filesystem::path incoming_server_script() {
  return std::filesystem::path(__FILE__).parent_path() / "fixtures" / "incoming_webdav.py";
}

class IncomingMedia : public PassFixture {
 protected:
  IncomingMedia() : server(incoming_server_script()) {
    open_library(server.url("/dav/"));
    auto target = validate_webdav_address(server.url("/dav/"), "ann", "pw");
    EXPECT_TRUE(target) << target.error();
    pass.target = std::move(*target);
  }
  // Puts the object of a record's media file on the server; "truncate" makes the server end the
  // body early.
  void put_object(const Record& record, const std::string& name, const std::string& bytes,
                  const std::string& reply = "") {
    auto request = webdav_request(
        pass.target, "PUT", std::string(kSyncObjects) + "/" + record.mediaRevision + "/" + name);
    ASSERT_TRUE(request);
    request->body = bytes;
    if (!reply.empty()) request->headers.emplace_back("X-Reply", reply);
    auto sent = pass.target.http_client->send(*request);
    ASSERT_TRUE(sent && sent->status == 201);
  }
  std::string incoming(const std::string& id, const std::string& name) {
    return read_file_text(pass.staging_dir / "incoming" / id / name);
  }

  ScriptServer server;
};

// Each record expects 10 bytes for 01.jpg. Case 2 serves 11 and case 3 serves 9. Case 4 claims 20
// bytes while the server cuts the body short. Case 5 has no object, so the server answers 404.
// Only case 1 downloads both files.
TEST_F(IncomingMedia, OnlyTheRecordsWhoseDownloadFailsWait) {
  const std::string body = "0123456789";
  struct Case {
    int n;
    std::string served;   // what the server holds
    std::string reply;    // how it answers
    std::string failure;  // empty: downloaded
  };
  const Case cases[] = {
      {1, body, "", ""},
      {2, body + "x", "", "同步媒体文件大小不符"},
      {3, body.substr(1), "", "同步媒体文件不完整"},
      {4, body, "truncate", "?"},  // the client's own text
      {5, "", "missing", "WebDAV 同步失败：HTTP 404"},
  };
  for (const Case& c : cases) {
    const Item item = make_item(test_uuid(c.n), "t", {"01.jpg", "02.jpg"});
    Record record = make_record(item, 100, 100 + c.n, {{"01.jpg", body}, {"02.jpg", "second"}});
    // The record now claims 20 bytes for the 10 the server holds.
    if (c.reply == "truncate") record.files[media_path(item.id, "01.jpg")] = body.size() + 10;
    // Nothing is uploaded for the "missing" case.
    if (c.reply != "missing") put_object(record, "01.jpg", c.served, c.reply);
    put_object(record, "02.jpg", "second");
    pass.incoming_records[item.id] = record;
  }
  // A deletion, which has no media to fetch.
  pass.incoming_records[test_uuid(6)] = make_tombstone(test_uuid(6), 100, 106);

  auto ended = download_incoming_media(pass, *state);
  ASSERT_TRUE(ended) << ended.error();
  EXPECT_EQ(*ended, StepEnd::Continue);
  for (const Case& c : cases) {
    const std::string id = test_uuid(c.n);
    if (c.failure.empty()) {
      EXPECT_FALSE(pass.failed_downloads.contains(id)) << pass.failed_downloads[id];
      EXPECT_EQ(incoming(id, "01.jpg"), body);
      EXPECT_EQ(incoming(id, "02.jpg"), "second");
      continue;
    }
    ASSERT_TRUE(pass.failed_downloads.contains(id)) << c.n;
    // "?" marks the client's own text, which is not compared.
    if (c.failure != "?") {
      EXPECT_EQ(pass.failed_downloads.at(id), c.failure);
    }
    // The rest of a failed record is not fetched.
    EXPECT_FALSE(std::filesystem::exists(pass.staging_dir / "incoming" / id / "02.jpg")) << c.n;
  }
  // Cases 2 to 5 fail; the tombstone is not counted as a failure.
  EXPECT_EQ(pass.failed_downloads.size(), 4u);
  // A deletion brings an empty folder and asks nothing.
  EXPECT_TRUE(std::filesystem::is_empty(pass.staging_dir / "incoming" / test_uuid(6)));
  EXPECT_EQ(server.requests().find(test_uuid(107)), std::string::npos);
}

TEST_F(IncomingMedia, HeldMediaAreCopiedUnlessTheItemChangedSinceTheJournal) {
  const Item item = make_item(test_uuid(1), "here", {"01.jpg"});
  write_media(item.id, "01.jpg", "local bytes");
  library()->items.push_back(item);
  // The fingerprint of the item as it is now, stored in the journal entry so it matches the
  // library.
  auto fingerprint = item_fingerprint(item, dir.path());
  ASSERT_TRUE(fingerprint) << fingerprint.error();
  const Record own = make_record(item, 100, 10, {{"01.jpg", "local bytes"}});
  pass.own_state.entries[item.id] = Entry{.record = own, .fingerprint = *fingerprint};
  // Another device changed only the text: same media revision.
  Item edited = item;
  edited.title = "there";
  Record record = make_record(edited, 200, 20, {{"01.jpg", "local bytes"}});
  // Shares the own record's media revision, so local media can stand in for it.
  record.mediaRevision = own.mediaRevision;
  put_object(record, "01.jpg", "other bytes");  // same size, other bytes: shows the source
  pass.incoming_records[item.id] = record;

  ASSERT_TRUE(download_incoming_media(pass, *state));
  EXPECT_EQ(incoming(item.id, "01.jpg"), "local bytes");
  // The staged bytes are the local ones and no GET was sent, so the copy came from disk.
  EXPECT_EQ(server.requests().find("GET"), std::string::npos);

  // Edited here after the journal saw it: the local media may not be what the record names.
  library()->items.back().title = "edited here";
  // The fingerprint no longer matches, so this time the object is downloaded, and it succeeds.
  ASSERT_TRUE(download_incoming_media(pass, *state));
  EXPECT_EQ(incoming(item.id, "01.jpg"), "other bytes");
  EXPECT_TRUE(pass.failed_downloads.empty());
}

}  // namespace
}  // namespace tessary
