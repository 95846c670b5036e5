#include "library/item_texts.h"

#include "library/item_fingerprint.h"

namespace tessary {

std::shared_ptr<const std::string> ItemTexts::written(const Item& item) const {
  auto text = std::make_shared<std::string>();
  write_(*text, item);
  return text;
}

std::vector<std::shared_ptr<const std::string>> ItemTexts::texts(
    std::span<const Item* const> items) {
  ++call_;
  std::vector<std::shared_ptr<const std::string>> out;
  out.reserve(items.size());
  for (const Item* item : items) {
    auto [it, added] = entries_.try_emplace(item->id);
    Entry& entry = it->second;
    if (!added && entry.used == call_) {
      out.push_back(written(*item));
      continue;
    }
    const std::uint64_t fingerprint = item_fingerprint(*item);
    if (added || entry.fingerprint != fingerprint || !entry.text) {
      entry.text = written(*item);
      entry.fingerprint = fingerprint;
    }
    entry.used = call_;
    out.push_back(entry.text);
  }
  if (entries_.size() > items.size()) {
    std::erase_if(entries_, [&](const auto& e) { return e.second.used != call_; });
  }
  return out;
}

}  // namespace tessary
