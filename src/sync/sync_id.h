#pragma once
// The two identifier rules of sync records: item ids (a UUID text or 24 hex digits) and the ids
// this program makes itself (revisions, media revisions, device ids: UUID texts only).
#include <string_view>

#include "common/result.h"

namespace tessary {

// A 36-byte UUID text 8-4-4-4-12 of hex digits of either case, or exactly 24 hex digits.
// Fails with "同步标识无效".
Result<void> check_sync_id(std::string_view id);

// A 36-byte UUID text 8-4-4-4-12 only. Fails with "同步标识无效".
Result<void> validate_sync_id(std::string_view id);

// Whether the text is a hyphenated UUID text (any version and variant bits, either case).
bool is_uuid_text(std::string_view text);

}  // namespace tessary
