#include "library/item_texts.h"

#include <algorithm>

#include "library/item_fingerprint.h"
#include "library/parallel_parts.h"

namespace tessary {
namespace {

// Below this many items a call runs on its own thread: starting threads would cost more.
constexpr std::size_t kPartedFrom = 4096;

// Runs `part(begin, end)` over the indices below `count`, in parts at once when there are many.
template <class Part>
void for_each_part(std::size_t count, Part&& part) {
  const unsigned parts =
      count < kPartedFrom ? 1u
                          : static_cast<unsigned>(std::min<std::size_t>(large_read_parts(), count));
  if (parts == 1) {
    part(std::size_t{0}, count);
    return;
  }
  run_in_parts(parts, [&](unsigned k) {
    part(count * k / parts, count * (k + 1) / parts);
    return true;
  });
}

std::vector<std::uint64_t> fingerprints_of(std::span<const Item* const> items) {
  std::vector<std::uint64_t> fingerprints(items.size());
  for_each_part(items.size(), [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) fingerprints[i] = item_fingerprint(*items[i]);
  });
  return fingerprints;
}

}  // namespace

struct ItemTexts::Loaded {
  std::shared_ptr<const std::string> file;
  std::vector<std::string_view> views;  // each loaded item's text in the file
  // (the fingerprint of an item as read, the index of its view), sorted by the next call
  std::vector<std::pair<std::uint64_t, std::size_t>> by_fingerprint;
};

// Written first into `scratch`, which the caller reuses, then copied into a string of its exact
// size: a kept text holds no spare capacity, and is allocated once instead of at every doubling.
KeptText ItemTexts::written(const Item& item, std::string& scratch) const {
  scratch.clear();
  write_(scratch, item);
  struct Owned {
    std::string text;
    std::string_view view;
  };
  auto owned = std::make_shared<Owned>(Owned{scratch, {}});
  owned->view = owned->text;
  return KeptText(owned, &owned->view);
}

// The fingerprints and the texts to write are worked out in parts at once: a first call without
// loaded texts writes every item, which on one thread is several times a later call's work.
std::vector<KeptText> ItemTexts::texts(std::span<const Item* const> items) {
  ++call_;
  const std::vector<std::uint64_t> fingerprints = fingerprints_of(items);
  if (loaded_) std::sort(loaded_->by_fingerprint.begin(), loaded_->by_fingerprint.end());

  // Each item's entry in the store; none for an id already given out in this call, whose text
  // goes to the reply alone.
  std::vector<Entry*> entry_of(items.size(), nullptr);
  std::vector<std::size_t> to_write;
  entries_.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto [it, added] = entries_.try_emplace(items[i]->id);
    Entry& entry = it->second;
    if (!added && entry.used == call_) {
      to_write.push_back(i);
      continue;
    }
    if (added || entry.fingerprint != fingerprints[i] || !entry.text) {
      entry.fingerprint = fingerprints[i];
      entry.text = loaded_ ? loaded_text(fingerprints[i]) : nullptr;
      if (!entry.text) to_write.push_back(i);
    }
    entry.used = call_;
    entry_of[i] = &entry;
  }
  std::vector<KeptText> out(items.size());
  for_each_part(to_write.size(), [&](std::size_t begin, std::size_t end) {
    std::string scratch;
    for (std::size_t k = begin; k < end; ++k) {
      const std::size_t i = to_write[k];
      out[i] = written(*items[i], scratch);
      if (entry_of[i]) entry_of[i]->text = out[i];
    }
  });
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!out[i]) out[i] = entry_of[i]->text;
  }
  loaded_.reset();  // a loaded text not taken now is of an item that has changed since
  if (entries_.size() > items.size()) {
    std::erase_if(entries_, [&](const auto& e) { return e.second.used != call_; });
  }
  return out;
}

// Only the fingerprints are worked out here, on several threads: the store itself is filled by the
// next call, so that a load costs hardly more.
void ItemTexts::keep_loaded(std::shared_ptr<const std::string> file,
                            std::span<const Item* const> items, std::span<const TextSpan> spans) {
  auto loaded = std::make_shared<Loaded>();
  loaded->views.reserve(spans.size());
  std::size_t kept = 0;
  for (const TextSpan& span : spans) kept += span.end - span.begin;
  // Most of the file may be texts not kept here (large items): rather than hold all of it then,
  // the kept texts are copied, together, and each lies where the one before it ends.
  const bool copied = kept < file->size() / 2;
  if (copied) {
    auto copy = std::make_shared<std::string>();
    copy->reserve(kept);
    for (const TextSpan& span : spans) copy->append(*file, span.begin, span.end - span.begin);
    file = std::move(copy);
  }
  std::size_t at = 0;
  for (const TextSpan& span : spans) {
    const std::size_t begin = copied ? at : span.begin;
    loaded->views.push_back(std::string_view(*file).substr(begin, span.end - span.begin));
    at += span.end - span.begin;
  }
  loaded->file = std::move(file);
  const std::vector<std::uint64_t> fingerprints = fingerprints_of(items);
  loaded->by_fingerprint.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    loaded->by_fingerprint.emplace_back(fingerprints[i], i);
  loaded_ = std::move(loaded);
}

// The loaded text of an item exactly as it was read; none when no item was read so.
KeptText ItemTexts::loaded_text(std::uint64_t fingerprint) const {
  const auto& list = loaded_->by_fingerprint;
  const auto at =
      std::lower_bound(list.begin(), list.end(), std::pair{fingerprint, std::size_t{0}});
  if (at == list.end() || at->first != fingerprint) return nullptr;
  return KeptText(loaded_, &loaded_->views[at->second]);
}

}  // namespace tessary
