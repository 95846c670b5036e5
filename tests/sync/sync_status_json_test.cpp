/*
 * Tests the JSON form of the sync status, which the reply and the "sync-status" event share, and
 * the text sync_time_text gives for a last-success time.
 */
#include <gtest/gtest.h>

#include "platform/fake/fake_app.h"
#include "sync/sync_status.h"

namespace tessary {
namespace {

using namespace std::chrono;

// A Timestamp that many seconds and nanoseconds after the Unix epoch.
Timestamp at(std::int64_t seconds, std::int64_t nanoseconds) {
  return Timestamp(sys_seconds(std::chrono::seconds(seconds))) +
         std::chrono::nanoseconds(nanoseconds);
}

TEST(SyncStatusJson, WritesTheThreeKeysInOrderWithNullForAbsentTexts) {
  const struct {
    SyncStatus status;
    std::string json;
  } cases[] = {
      {{}, R"({"running":false,"lastSuccess":null,"error":null})"},
      {{true, std::nullopt, std::nullopt}, R"({"running":true,"lastSuccess":null,"error":null})"},
      {{false, "2024-05-01T08:30:00+00:00", "WebDAV 同步失败：HTTP 507"},
       R"({"running":false,"lastSuccess":"2024-05-01T08:30:00+00:00","error":"WebDAV 同步失败：HTTP 507"})"},
      {{false, std::nullopt, "a \"quoted\"\nline"},
       R"({"running":false,"lastSuccess":null,"error":"a \"quoted\"\nline"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sync_status_reply(c.status).dump(), c.json);
    // The event carries the same object.
    platform::FakeApp app;
    emit_sync_status(app, c.status);
    ASSERT_EQ(app.events_named("sync-status").size(), 1u);
    EXPECT_EQ(app.events_named("sync-status")[0].payload.dump(), c.json);
  }
}

TEST(SyncStatusJson, LastSuccessIsUtcWithPlusZeroOffsetAndTheShortestExactFraction) {
  const struct {
    Timestamp time;
    std::string text;
  } cases[] = {
      {at(1714552200, 0), "2024-05-01T08:30:00+00:00"},
      {at(1714552200, 500'000'000), "2024-05-01T08:30:00.500+00:00"},
      {at(1714552200, 120'000), "2024-05-01T08:30:00.000120+00:00"},
      {at(1714552200, 7), "2024-05-01T08:30:00.000000007+00:00"},
      {at(0, 0), "1970-01-01T00:00:00+00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(sync_time_text(c.time), c.text);
}

}  // namespace
}  // namespace tessary
