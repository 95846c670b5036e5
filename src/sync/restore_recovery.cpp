/*
 * Reads, writes and acts on the restore plan that lies beside the library folder. part_swaps turns
 * a plan into one PartSwap per restored part, naming its place in the library, in the set-aside
 * folder and in the unpacked folder, and every move and undo works from those. At start-up,
 * recover_interrupted_restore reads the plan and acts by its stage: it finishes the moves, puts
 * the old parts back, or leaves the library as it is. It then removes the leftovers and returns
 * parts from any set-aside folder that has no plan. The library folder and its parent are synced
 * before a plan is marked Replaced.
 */
#include "sync/restore_recovery.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "common/json.h"
#include "platform/atomic_file.h"
#include "platform/file_system.h"
#include "sync/staged_plan.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// kSetAsidePrefix itself starts with kUnpackedPrefix, so each plan field is checked against its
// own prefix, not the shorter one alone.
constexpr std::string_view kUnpackedPrefix = "restore-";
constexpr std::string_view kSetAsidePrefix = "restore-old-";

// Maps each stage to the text stored under "stage". An unknown or missing stage reads as none,
// which makes the whole plan unreadable.
constexpr StageNames<RestoreStage, 4> kStageNames{{{
    {RestoreStage::Unpacking, "unpacking"},
    {RestoreStage::Moving, "moving"},
    {RestoreStage::Undoing, "undoing"},
    {RestoreStage::Replaced, "replaced"},
}}};

// The plan sits in the library folder's parent, the same folder that holds restore-* and
// restore-old-*.
fs::path plan_path(const fs::path& library_dir) {
  return library_dir.parent_path() / kRestorePlanFileName;
}

bool contains(const std::vector<std::string>& parts, std::string_view part) {
  return std::find(parts.begin(), parts.end(), part) != parts.end();
}

// Each part of the library as the plan swaps it, in move order.
std::vector<PartSwap> part_swaps(const fs::path& library_dir, const RestorePlan& plan) {
  const fs::path data_dir = library_dir.parent_path();
  std::vector<PartSwap> swaps;
  for (std::string_view part : kRestoredParts) {
    swaps.push_back(PartSwap{.place = library_dir / part,
                             .set_aside = data_dir / plan.set_aside / part,
                             .waiting = data_dir / plan.unpacked / part,
                             .had_old = contains(plan.old_parts, part),
                             .brings_new = contains(plan.new_parts, part)});
  }
  return swaps;
}

// A new part taken out of the library goes back into the unpacked folder.
Result<void> back_to_unpacked(const PartSwap& swap) {
  // Fails rather than overwrite when the unpacked folder already holds this part; the message
  // names the part.
  if (part_present(swap.waiting)) return fail("恢复无法撤销：" + swap.place.filename().string());
  return move_part(swap.place, swap.waiting);
}

// A folder name the plan may hold: one of the restore's own, directly beside the library.
bool own_folder_name(const std::string& name, std::string_view prefix) {
  // The name must be longer than the prefix, so a bare prefix is refused. Having no slash or NUL
  // keeps data_dir / name a single entry of the data folder.
  return name.size() > prefix.size() && name.starts_with(prefix) &&
         name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// Gives none when the key is missing or not an array, or when any element is not a string naming
// one of kRestoredParts. Duplicate names are kept as they are.
std::optional<std::vector<std::string>> read_parts(const Json& plan, const char* key) {
  const Json& parts = plan.value(key, Json());
  if (!parts.is_array()) return std::nullopt;
  std::vector<std::string> read;
  for (const Json& part : parts) {
    if (!part.is_string()) return std::nullopt;
    const std::string name = part.get<std::string>();
    if (std::find(kRestoredParts.begin(), kRestoredParts.end(), name) == kRestoredParts.end()) {
      return std::nullopt;
    }
    read.push_back(name);
  }
  return read;
}

// The plan beside the library; none when there is none. A plan that does not read as one fails.
Result<std::optional<RestorePlan>> read_restore_plan(const fs::path& library_dir) {
  auto read = read_plan_file(plan_path(library_dir));
  if (!read) return fail(std::move(read.error()));
  // With no plan file, nothing was interrupted: that is a success holding none, not a failure.
  if (!*read) return std::optional<RestorePlan>();
  const Json& json = **read;
  if (!json.is_object()) return fail("无法读取恢复记录 " + std::string(kRestorePlanFileName));
  RestorePlan plan;
  plan.unpacked = plan_member(json, "unpacked", std::string());
  plan.set_aside = plan_member(json, "setAside", std::string());
  auto stage = kStageNames.of(json);
  auto old_parts = read_parts(json, "oldParts");
  auto new_parts = read_parts(json, "newParts");
  if (!stage || !old_parts || !new_parts || !own_folder_name(plan.unpacked, kUnpackedPrefix) ||
      !own_folder_name(plan.set_aside, kSetAsidePrefix)) {
    return fail("无法读取恢复记录 " + std::string(kRestorePlanFileName));
  }
  plan.stage = *stage;
  plan.old_parts = std::move(*old_parts);
  plan.new_parts = std::move(*new_parts);
  return std::optional<RestorePlan>(std::move(plan));
}

// The renames move parts between the library folder and folders beside it, so both the library
// folder and its parent are synced.
Result<void> sync_folders(const fs::path& library_dir) {
  for (const fs::path& folder : {library_dir, library_dir.parent_path()}) {
    if (auto synced = platform::file_system().sync_folder(folder); !synced) {
      return fail(synced.error().reason());
    }
  }
  return {};
}

// Whether a move into the library has happened: from then on every old part is out.
bool moving_in_started(const std::vector<PartSwap>& swaps) {
  return std::any_of(swaps.begin(), swaps.end(), [](const PartSwap& swap) {
    return swap.brings_new && !part_present(swap.waiting);
  });
}

// Finishes the moves of a plan stopped while moving, when every new part is at hand: in the
// unpacked folder or, moved already, in the library. Gives false when one is missing.
Result<bool> finish_moves(const fs::path& library_dir, RestorePlan& plan) {
  const std::vector<PartSwap> swaps = part_swaps(library_dir, plan);
  for (const PartSwap& swap : swaps) {
    // A new part that is neither waiting nor in the library cannot be put in place, so the caller
    // turns the plan to undoing.
    if (swap.brings_new && !part_present(swap.waiting) && !part_present(swap.place)) return false;
  }
  // Without the set-aside folder the old parts have nowhere to go, which also ends in undoing.
  if (!part_present(library_dir.parent_path() / plan.set_aside)) return false;
  // Before any move in, whatever the library holds is old; each part goes aside unless the
  // set-aside folder already holds it from an earlier run.
  if (!moving_in_started(swaps)) {
    for (const PartSwap& swap : swaps) {
      if (part_present(swap.place) && !part_present(swap.set_aside)) {
        if (auto moved = move_part(swap.place, swap.set_aside); !moved) {
          return fail(std::move(moved.error()));
        }
      }
    }
  }
  for (const PartSwap& swap : swaps) {
    if (!swap.brings_new || !part_present(swap.waiting)) continue;
    // While the new part is still waiting, anything at its place stops the finish with an error
    // rather than being overwritten.
    if (part_present(swap.place)) {
      return fail("恢复未完成：" + swap.place.filename().string() + " 已存在");
    }
    if (auto moved = move_new_part_in(swap); !moved) return fail(std::move(moved.error()));
  }
  // Synced and marked Replaced, so from here a restart only removes the leftovers.
  if (auto marked = mark_restore_replaced(library_dir, plan); !marked) {
    return fail(std::move(marked.error()));
  }
  return true;
}

// Without a plan: gives back from a "restore-old-*" folder each part the library lacks.
Result<void> take_back_set_aside_parts(const fs::path& library_dir) {
  std::error_code error;
  std::vector<fs::path> set_aside;
  // The listing error is checked after the loop; a missing data folder means there is nothing to
  // take back.
  for (const fs::directory_entry& entry : fs::directory_iterator(library_dir.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (own_folder_name(name, kSetAsidePrefix) && entry.is_directory(error) &&
        !entry.is_symlink(error)) {
      set_aside.push_back(entry.path());
    }
  }
  if (error == std::errc::no_such_file_or_directory) return {};
  if (error) return fail(error.message());
  // Sorted by name, so when several folders hold the same part, the first in name order gives it
  // back; the later folders keep theirs and are not removed.
  std::sort(set_aside.begin(), set_aside.end());
  Result<void> outcome;
  for (const fs::path& folder : set_aside) {
    for (std::string_view part : kRestoredParts) {
      const fs::path kept = folder / part;
      const fs::path in_library = library_dir / part;
      if (!part_present(kept)) continue;
      // An empty media folder in the library counts as missing: it is removed so that the kept
      // media can move in.
      if (part == "media" && fs::is_directory(fs::symlink_status(in_library, error)) &&
          fs::is_empty(in_library, error) && !error) {
        fs::remove(in_library, error);  // the empty folder a later start made
      }
      if (part_present(in_library)) continue;
      // Goes on after a failed move, and the first failure is given at the end.
      if (auto moved = move_part(kept, in_library); !moved && outcome) outcome = moved;
    }
    fs::remove(folder, error);  // only once it is empty
  }
  return outcome;
}

}  // namespace

std::vector<std::string> parts_present(const fs::path& folder) {
  std::vector<std::string> parts;
  for (std::string_view part : kRestoredParts) {
    if (part_present(folder / part)) parts.emplace_back(part);
  }
  return parts;
}

Result<void> write_restore_plan(const fs::path& library_dir, const RestorePlan& plan) {
  return write_plan_file(plan_path(library_dir), Json{{"stage", kStageNames.name(plan.stage)},
                                                      {"unpacked", plan.unpacked},
                                                      {"setAside", plan.set_aside},
                                                      {"oldParts", plan.old_parts},
                                                      {"newParts", plan.new_parts}});
}

// Every old part goes aside before any new part moves in; moving_in_started relies on this order.
Result<void> move_restored_parts(const fs::path& library_dir, const RestorePlan& plan,
                                 const PartMove& move) {
  const std::vector<PartSwap> swaps = part_swaps(library_dir, plan);
  for (const PartSwap& swap : swaps) {
    if (auto moved = set_old_part_aside(swap, move); !moved) return moved;
  }
  for (const PartSwap& swap : swaps) {
    if (auto moved = move_new_part_in(swap, move); !moved) return moved;
  }
  return {};
}

// The sync comes before the stage change, so the plan reads Replaced only once the moves have been
// synced.
Result<void> mark_restore_replaced(const fs::path& library_dir, RestorePlan& plan) {
  if (auto synced = sync_folders(library_dir); !synced) return synced;
  plan.stage = RestoreStage::Replaced;
  return write_restore_plan(library_dir, plan);
}

Result<void> put_old_library_back(const fs::path& library_dir, const RestorePlan& plan) {
  if (auto back = put_parts_back(part_swaps(library_dir, plan), back_to_unpacked); !back) {
    return back;
  }
  return sync_folders(library_dir);
}

// Removal errors are ignored. The data folder is synced only when the plan file was actually
// removed.
void remove_restore_leftovers(const fs::path& library_dir, const RestorePlan& plan) {
  const fs::path data_dir = library_dir.parent_path();
  std::error_code ignored;
  fs::remove_all(data_dir / plan.unpacked, ignored);
  if (plan.stage == RestoreStage::Replaced) {
    fs::remove_all(data_dir / plan.set_aside, ignored);
  } else {
    fs::remove(data_dir / plan.set_aside, ignored);  // only when every old part is back
  }
  if (auto removed = platform::file_system().remove(plan_path(library_dir)); removed) {
    (void)platform::file_system().sync_folder(data_dir);
  }
}

Result<void> recover_interrupted_restore(const fs::path& library_dir) {
  platform::remove_stale_temporaries(library_dir.parent_path(), {kRestorePlanFileName});
  auto read = read_restore_plan(library_dir);
  if (!read) return fail(std::move(read.error()));
  // With no plan, only set-aside folders left without a plan are looked at.
  if (!*read) return take_back_set_aside_parts(library_dir);
  RestorePlan& plan = **read;
  if (plan.stage == RestoreStage::Moving) {
    auto finished = finish_moves(library_dir, plan);
    if (!finished) return fail(std::move(finished.error()));
    // A new part or set-aside folder that is missing turns the plan to undoing, which the next
    // block handles in this same run.
    if (!*finished) plan.stage = RestoreStage::Undoing;
  }
  if (plan.stage == RestoreStage::Undoing) {
    // A failed undo returns before anything is removed, so the plan and its folders stay for the
    // next start.
    if (auto back = put_old_library_back(library_dir, plan); !back) return back;
  }
  // Unpacking plans reach here with the library untouched, and Replaced plans with the new parts
  // in place; both only lose their leftovers.
  remove_restore_leftovers(library_dir, plan);
  return take_back_set_aside_parts(library_dir);
}

}  // namespace tessary
