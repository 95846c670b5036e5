#pragma once
// items.json as sync writes it: one compact JSON array, replaced through the sibling
// items.sync-tmp.
#include <filesystem>
#include <span>
#include <string>

#include "common/result.h"
#include "library/item.h"
#include "library/library_data.h"

namespace tessary {

// "[item,item,...]" with no white space between tokens.
std::string synced_items_text(std::span<const Item> items);

// Writes the items to the sibling "<stem>.sync-tmp" of `items_path` (durably, through the atomic
// writer) and renames it over `items_path`. Fails with the system's text alone; the target is then
// as it was.
Result<void> write_synced_items(const std::filesystem::path& items_path,
                                std::span<const Item> items);

// The library's items to its items.json; an items.json that could not be read at load is moved
// aside first, so that it is never replaced unseen. Call while holding `library_store`.
Result<void> write_synced_items(LibraryData& library);

}  // namespace tessary
