/*
 * Builds fresh item ids and new pending items. new_uuid_v4 fills 16 bytes from a per-thread random
 * generator, sets the version and variant bits, and prints the bytes as lowercase hex; new_item
 * gives each item such an id.
 */
#include "library/new_item.h"

#include <cstdint>
#include <random>

namespace tessary {

std::string new_uuid_v4() {
  // The generator is seeded once per thread from eight random_device draws, so threads share no
  // generator and need no lock.
  thread_local std::mt19937_64 generator{[] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(),
                       device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }()};
  std::uint8_t bytes[16];
  // Two 64-bit draws fill the 16 bytes, low byte of each word first.
  for (int i = 0; i < 16; i += 8) {
    const std::uint64_t word = generator();
    for (int j = 0; j < 8; ++j) bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
  }
  // The high nibble of byte 6 becomes 4 (version 4), and the top two bits of byte 8 become 10 (the
  // variant).
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // A hyphen goes before bytes 4, 6, 8 and 10: 32 hex digits plus 4 hyphens make the 36
    // characters reserved.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0x0f]);
  }
  return out;
}

Item new_item(std::string_view link, std::string_view source_name) {
  Item item;
  item.id = new_uuid_v4();
  item.url = std::string(link);
  item.title = std::string(link);
  item.sourceName = std::string(source_name);
  item.createdAt = now_utc();
  item.status = ItemStatus::Pending;
  item.collection = default_collection();
  return item;
}

}  // namespace tessary
