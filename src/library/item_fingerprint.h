#pragma once
// A 64-bit fingerprint of everything items.json holds of an item: two items that would be written
// differently have different fingerprints (but for a chance of one in 2^64), so that a text written
// once can be reused until its item changes.
#include <cstdint>

#include "library/item.h"

namespace tessary {

std::uint64_t item_fingerprint(const Item& item);

}  // namespace tessary
