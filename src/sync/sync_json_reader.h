#pragma once
// The strict readers of records, manifests and the journal: each type as an object (keys exact,
// unknown keys skipped, a known key twice fails, a required key missing fails) or as an array of
// its values in key order with exactly that many elements; integers exact (no fraction or
// exponent, in range); nothing but white space after the value. Errors name the fault and, where
// known, its line and column.
#include <string_view>

#include "common/result.h"
#include "sync/record.h"
#include "sync/sync_state.h"

namespace tessary {

Result<Record> parse_record(std::string_view bytes);
Result<Manifest> parse_manifest(std::string_view bytes);
Result<Journal> parse_journal(std::string_view bytes);

}  // namespace tessary
