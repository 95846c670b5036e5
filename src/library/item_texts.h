#pragma once
// Texts of items kept by id from one call to the next, each written again only when its item
// changed (an item is known by its id and its fingerprint). An item that shares its id with an
// earlier item of the same call is written afresh, outside the store. The texts are shared and
// never change, so they stay valid after the call and whatever the library does next.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/text_span.h"
#include "library/item.h"

namespace tessary {

// A kept text: its own, or a slice of a larger text that it keeps alive.
using KeptText = std::shared_ptr<const std::string_view>;

class ItemTexts {
 public:
  using Writer = void (*)(std::string& out, const Item& item);

  explicit ItemTexts(Writer write) : write_(write) {}
  // A copy of a library starts with an empty store of its own.
  ItemTexts(const ItemTexts& other) : write_(other.write_) {}
  ItemTexts& operator=(const ItemTexts& other) {
    write_ = other.write_;
    entries_.clear();
    loaded_.reset();
    return *this;
  }
  ItemTexts(ItemTexts&&) noexcept = default;
  ItemTexts& operator=(ItemTexts&&) noexcept = default;

  // The texts of the items in the order given. Items no longer given leave the store.
  std::vector<KeptText> texts(std::span<const Item* const> items);

  // Offers `spans[i]` of `file` to the next call as the text of `items[i]`: the texts a file
  // already holds for the items just read from it. That call gives such a text out, and keeps it,
  // for an item still exactly as it was read (known by its fingerprint). When the texts make up
  // most of the file they are not copied, and the file stays in memory as long as one of them is
  // kept.
  void keep_loaded(std::shared_ptr<const std::string> file, std::span<const Item* const> items,
                   std::span<const TextSpan> spans);

 private:
  struct Entry {
    std::uint64_t fingerprint = 0;
    std::uint64_t used = 0;  // the call that last gave out this text
    KeptText text;
  };
  struct Loaded;
  KeptText written(const Item& item, std::string& scratch) const;
  KeptText loaded_text(std::uint64_t fingerprint) const;

  Writer write_;
  std::unordered_map<std::string, Entry> entries_;
  std::uint64_t call_ = 0;
  std::shared_ptr<Loaded> loaded_;  // offered by keep_loaded to the next call
};

}  // namespace tessary
