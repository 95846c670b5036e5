#pragma once
// One part of the library (a file or a folder) replaced by another so that the change can be
// undone, by the same run or, after the process was killed half way, by the next start: the old
// part is set aside under a name of its own, then the new one moves in from where it waited.
// Putting back looks only at what stands in those three places, so it holds after a stop anywhere.
#include <filesystem>
#include <functional>
#include <span>

#include "common/result.h"

namespace tessary {

// Moves a file or folder to a free name.
using PartMove =
    std::function<Result<void>(const std::filesystem::path& from, const std::filesystem::path& to)>;

// A rename through the file system in use; fails with the system's text.
Result<void> move_part(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether the name exists; a link is not followed, and a name that cannot be looked at counts as
// there (so nothing is moved onto it).
bool part_present(const std::filesystem::path& path);

struct PartSwap {
  std::filesystem::path place;      // where the part stands in the library
  std::filesystem::path set_aside;  // where the old part goes
  std::filesystem::path waiting;    // where the new part waits until it moves in
  bool had_old = false;             // the library had the part when the swap was planned
  bool brings_new = false;          // a new part comes in
};

// Moves the old part from its place to the set-aside name, when there was one.
Result<void> set_old_part_aside(const PartSwap& swap, const PartMove& move = move_part);

// Moves the new part from where it waits into the place, when one comes.
Result<void> move_new_part_in(const PartSwap& swap, const PartMove& move = move_part);

// Takes a new part out of its place while the swap is put back.
using NewPartOut = std::function<Result<void>(const PartSwap& swap)>;

// Removes the new part from its place, a link as a link; fails with the system's text.
Result<void> remove_new_part(const PartSwap& swap);

// Puts the place back as it was before the swap, whatever part of it happened: what stands in the
// place is the new part when the old one is aside, or when there was no old one and the new one no
// longer waits; `take_out` takes it out, and the old part comes back. Safe to repeat.
Result<void> put_part_back(const PartSwap& swap, const NewPartOut& take_out);

// Puts every swap back, the last one first; stops at the first failure and gives it.
Result<void> put_parts_back(std::span<const PartSwap> swaps, const NewPartOut& take_out);

}  // namespace tessary
