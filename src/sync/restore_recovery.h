#pragma once
// A restore's plan beside the library folder, so that a restore stopped half way (the process
// killed between two moves) never leaves a library made of some old and some new parts, or none:
// the next start finishes the restore or puts the old library back before the library is read.
//
// The plan "restore-plan.json" lies in the folder that holds the library folder, next to the two
// folders a restore uses: "restore-<uuid>" (the unpacked backup) and "restore-old-<uuid>" (where
// the old parts go). A restore writes it before it unpacks, rewrites it before the first move and
// once every part is in place, and removes it last.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "sync/part_swap.h"

namespace tessary {

inline constexpr std::string_view kRestorePlanFileName = "restore-plan.json";

// The parts of the library a restore replaces, in the order they move.
inline constexpr std::array<std::string_view, 3> kRestoredParts = {"media", "items.json",
                                                                    "collections.json"};

enum class RestoreStage {
  Unpacking,  // the backup is being unpacked; the library is untouched
  Moving,     // old parts are moving out, then new ones in
  Undoing,    // a move failed: the old parts are going back
  Replaced,   // every new part is in place: only the two folders are left to remove
};

struct RestorePlan {
  std::string unpacked;   // "restore-<uuid>", beside the library folder
  std::string set_aside;  // "restore-old-<uuid>", beside the library folder
  std::vector<std::string> old_parts;  // the parts the library had before
  std::vector<std::string> new_parts;  // the parts the backup brings
  RestoreStage stage = RestoreStage::Unpacking;
};

// The library's parts that exist in `folder`, in move order.
std::vector<std::string> parts_present(const std::filesystem::path& folder);

// Writes the plan beside the library folder through the atomic writer (synced).
Result<void> write_restore_plan(const std::filesystem::path& library_dir, const RestorePlan& plan);

// Moves the old parts out of the library into the set-aside folder, then the new ones in, with
// `move`. Stops at the first failure and gives it.
Result<void> move_restored_parts(const std::filesystem::path& library_dir, const RestorePlan& plan,
                                 const PartMove& move);

// Makes the moves durable and marks the plan Replaced (the restore stands from then on).
Result<void> mark_restore_replaced(const std::filesystem::path& library_dir, RestorePlan& plan);

// Puts every old part back where it was and the new ones back into the unpacked folder, whatever
// part of the moves happened. Safe to repeat.
Result<void> put_old_library_back(const std::filesystem::path& library_dir,
                                  const RestorePlan& plan);

// Removes what the plan leaves beside the library: the unpacked folder; the set-aside folder (with
// everything in it once the plan is Replaced, only when empty otherwise); then the plan itself.
void remove_restore_leftovers(const std::filesystem::path& library_dir, const RestorePlan& plan);

// At start-up, before the library is read. With a plan: a restore stopped while unpacking or
// undoing leaves the library as it was; one stopped while moving is finished when every new part
// is still at hand, and undone otherwise; then the leftovers go. A plan that cannot be read or
// acted on stays, with everything it names, and the failure is given. Then any other
// "restore-old-*" folder (left by a program that kept no plan) gives back each part the library
// lacks (a media folder that is missing or empty); nothing in the library is replaced.
Result<void> recover_interrupted_restore(const std::filesystem::path& library_dir);

}  // namespace tessary
