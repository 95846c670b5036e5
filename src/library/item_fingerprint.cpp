#include "library/item_fingerprint.h"

#include <cstring>
#include <string_view>

namespace tessary {
namespace {

// Every member of Item and Asset is part of the fingerprint: a member added to either must be
// added below (the sizes stop the build until then).
static_assert(sizeof(Item) == 424, "Item changed: fingerprint the new member");
static_assert(sizeof(Asset) == 80, "Asset changed: fingerprint the new member");

// Two lanes of multiply-and-fold mixing over 8-byte words; each field goes in with its length, so
// that no field can run into the next.
class Hasher {
 public:
  void word(std::uint64_t w) {
    a_ = fold((a_ ^ w) * kA);
    std::swap(a_, b_);
  }
  void bytes(std::string_view s) {
    word(s.size());
    const char* p = s.data();
    std::size_t n = s.size();
    for (; n >= 16; p += 16, n -= 16) {
      std::uint64_t w0, w1;
      std::memcpy(&w0, p, 8);
      std::memcpy(&w1, p + 8, 8);
      a_ = fold((a_ ^ w0) * kA);
      b_ = fold((b_ ^ w1) * kB);
    }
    if (n >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      word(w);
      p += 8;
      n -= 8;
    }
    if (n > 0) {
      std::uint64_t w = 0;
      std::memcpy(&w, p, n);
      word(w);
    }
  }
  void optional(const std::optional<std::string>& s) {
    word(s ? 1 : 0);
    if (s) bytes(*s);
  }
  std::uint64_t result() const { return fold((a_ ^ fold(b_ * kB)) * kA); }

 private:
  static constexpr std::uint64_t kA = 0x9e3779b97f4a7c15ull;
  static constexpr std::uint64_t kB = 0xc2b2ae3d27d4eb4full;
  static std::uint64_t fold(std::uint64_t x) { return x ^ (x >> 31) ^ (x >> 17); }
  std::uint64_t a_ = 0x243f6a8885a308d3ull;
  std::uint64_t b_ = 0x13198a2e03707344ull;
};

}  // namespace

std::uint64_t item_fingerprint(const Item& item) {
  Hasher h;
  h.bytes(item.id);
  h.bytes(item.url);
  h.bytes(item.title);
  h.bytes(item.text);
  h.bytes(item.sourceName);
  h.optional(item.author);
  h.word(static_cast<std::uint64_t>(item.createdAt.time_since_epoch().count()));
  h.word(static_cast<std::uint64_t>(item.status));
  h.optional(item.error);
  h.word(item.assets.size());
  for (const Asset& asset : item.assets) {
    h.word(static_cast<std::uint64_t>(asset.kind));
    h.bytes(asset.file);
    h.optional(asset.videoFile);
  }
  h.bytes(item.collection);
  h.word(item.tags.size());
  for (const std::string& tag : item.tags) h.bytes(tag);
  h.word(item.favorite ? 1 : 0);
  h.optional(item.likeCount);
  h.optional(item.commentCount);
  return h.result();
}

}  // namespace tessary
