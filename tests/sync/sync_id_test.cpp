/*
 * Checks which texts the two sync id checks accept, with a table of cases, and the error text each
 * gives when it refuses one.
 */
#include "sync/sync_id.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

TEST(SyncId, ItemIdsAndRevisionIdsFollowTheirRules) {
  struct Case {
    std::string_view id;
    bool item_id;      // check_sync_id
    bool revision_id;  // validate_sync_id
  };
  // Upper- or lower-case hex in the hyphenated 8-4-4-4-12 form passes both checks, and 24 hex
  // digits pass only check_sync_id. Braces, a urn prefix, missing or moved hyphens, a trailing
  // space, a non-hex digit, a wrong length and the empty text fail both.
  const Case cases[] = {
      {"0f8fad5b-d9cb-469f-a165-70867728950e", true, true},
      {"0F8FAD5B-D9CB-469F-A165-70867728950E", true, true},
      {"00000000-0000-0000-0000-000000000000", true, true},
      {"65a1b2c3d4e5F6a7b8c9d0e1", true, false},
      {"0f8fad5bd9cb469fa16570867728950e", false, false},
      {"{0f8fad5b-d9cb-469f-a165-70867728950e}", false, false},
      {"urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e", false, false},
      {"0f8fad5b-d9cb-469f-a165-70867728950", false, false},
      {"0f8fad5b-d9cb-469f-a165-70867728950e ", false, false},
      {"0f8fad5bd-9cb-469f-a165-70867728950e", false, false},
      {"0f8fad5b-d9cb-469f-a165-70867728950g", false, false},
      {"65a1b2c3d4e5f6a7b8c9d0eg", false, false},
      {"65a1b2c3d4e5f6a7b8c9d0e", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_sync_id(c.id).has_value(), c.item_id) << c.id;
    EXPECT_EQ(validate_sync_id(c.id).has_value(), c.revision_id) << c.id;
    // Both checks give the same error text for any refused id.
    if (!c.item_id) {
      EXPECT_EQ(check_sync_id(c.id).error(), "同步标识无效");
    }
    if (!c.revision_id) {
      EXPECT_EQ(validate_sync_id(c.id).error(), "同步标识无效");
    }
  }
}

}  // namespace
}  // namespace tessary
