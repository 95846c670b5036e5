/*
 * Carries out and undoes part swaps by renames, and decides what to undo from what stands on disk,
 * not from a record of the steps taken.
 */
#include "sync/part_swap.h"

#include <system_error>

#include "platform/file_system.h"

namespace tessary {

Result<void> move_part(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (auto renamed = platform::file_system().rename(from, to); !renamed) {
    return fail(renamed.error().reason());
  }
  return {};
}

bool part_present(const std::filesystem::path& path) {
  auto exists = platform::file_system().exists(path);
  return !exists || *exists;
}

Result<void> set_old_part_aside(const PartSwap& swap, const PartMove& move) {
  if (!swap.had_old) return {};
  return move(swap.place, swap.set_aside);
}

Result<void> move_new_part_in(const PartSwap& swap, const PartMove& move) {
  if (!swap.brings_new) return {};
  return move(swap.waiting, swap.place);
}

Result<void> remove_new_part(const PartSwap& swap) {
  std::error_code error;
  std::filesystem::remove_all(swap.place, error);
  if (error) return fail(error.message());
  return {};
}

Result<void> put_part_back(const PartSwap& swap, const NewPartOut& take_out) {
  const bool old_is_aside = part_present(swap.set_aside);
  // Example: an old part existed and the swap stopped after it went aside but before the new one
  // moved in. Then set_aside exists and place does not, so nothing is taken out and the old part
  // returns.
  const bool new_in_place =
      part_present(swap.place) &&
      (old_is_aside || (!swap.had_old && swap.brings_new && !part_present(swap.waiting)));
  if (new_in_place) {
    if (auto out = take_out(swap); !out) return out;
  }
  // After a put-back, set_aside is gone, so a repeat finds nothing to take out or move.
  if (old_is_aside) return move_part(swap.set_aside, swap.place);
  return {};
}

Result<void> put_parts_back(std::span<const PartSwap> swaps, const NewPartOut& take_out) {
  for (auto swap = swaps.rbegin(); swap != swaps.rend(); ++swap) {
    if (auto back = put_part_back(*swap, take_out); !back) return back;
  }
  return {};
}

}  // namespace tessary
