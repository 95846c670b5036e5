#include "sync/restore_recovery.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "common/json.h"
#include "library/file_io.h"
#include "platform/atomic_file.h"
#include "platform/file_system.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUnpackedPrefix = "restore-";
constexpr std::string_view kSetAsidePrefix = "restore-old-";

constexpr std::string_view stage_name(RestoreStage stage) {
  switch (stage) {
    case RestoreStage::Unpacking:
      return "unpacking";
    case RestoreStage::Moving:
      return "moving";
    case RestoreStage::Undoing:
      return "undoing";
    case RestoreStage::Replaced:
      return "replaced";
  }
  return "unpacking";
}

std::optional<RestoreStage> stage_named(std::string_view name) {
  for (RestoreStage stage : {RestoreStage::Unpacking, RestoreStage::Moving, RestoreStage::Undoing,
                             RestoreStage::Replaced}) {
    if (stage_name(stage) == name) return stage;
  }
  return std::nullopt;
}

fs::path plan_path(const fs::path& library_dir) {
  return library_dir.parent_path() / kRestorePlanFileName;
}

// Whether the name exists; a link is not followed, and a name that cannot be looked at counts as
// there (so nothing is moved onto it).
bool present(const fs::path& path) {
  auto exists = platform::file_system().exists(path);
  return !exists || *exists;
}

bool contains(const std::vector<std::string>& parts, std::string_view part) {
  return std::find(parts.begin(), parts.end(), part) != parts.end();
}

// A folder name the plan may hold: one of the restore's own, directly beside the library.
bool own_folder_name(const std::string& name, std::string_view prefix) {
  return name.size() > prefix.size() && name.starts_with(prefix) &&
         name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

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
  auto bytes = read_whole_file(plan_path(library_dir));
  if (!bytes) return fail(std::move(bytes.error()));
  if (!*bytes) return std::optional<RestorePlan>();
  const Json json = Json::parse(**bytes, nullptr, false);
  if (!json.is_object()) return fail("无法读取恢复记录 " + std::string(kRestorePlanFileName));
  RestorePlan plan;
  plan.unpacked = json.value("unpacked", std::string());
  plan.set_aside = json.value("setAside", std::string());
  auto stage = stage_named(json.value("stage", std::string()));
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

Result<void> sync_folders(const fs::path& library_dir) {
  for (const fs::path& folder : {library_dir, library_dir.parent_path()}) {
    if (auto synced = platform::file_system().sync_folder(folder); !synced) {
      return fail(synced.error().reason());
    }
  }
  return {};
}

// Whether a move into the library has happened: from then on every old part is out.
bool moving_in_started(const fs::path& unpacked, const RestorePlan& plan) {
  return std::any_of(plan.new_parts.begin(), plan.new_parts.end(),
                     [&](const std::string& part) { return !present(unpacked / part); });
}

// Finishes the moves of a plan stopped while moving, when every new part is at hand: in the
// unpacked folder or, moved already, in the library. Gives false when one is missing.
Result<bool> finish_moves(const fs::path& library_dir, RestorePlan& plan) {
  const fs::path unpacked = library_dir.parent_path() / plan.unpacked;
  const fs::path set_aside = library_dir.parent_path() / plan.set_aside;
  for (const std::string& part : plan.new_parts) {
    if (!present(unpacked / part) && !present(library_dir / part)) return false;
  }
  if (!present(set_aside)) return false;
  if (!moving_in_started(unpacked, plan)) {
    for (std::string_view part : kRestoredParts) {
      if (present(library_dir / part) && !present(set_aside / part)) {
        if (auto moved = move_part(library_dir / part, set_aside / part); !moved) {
          return fail(std::move(moved.error()));
        }
      }
    }
  }
  for (const std::string& part : plan.new_parts) {
    if (!present(unpacked / part)) continue;
    if (present(library_dir / part)) return fail("恢复未完成：" + part + " 已存在");
    if (auto moved = move_part(unpacked / part, library_dir / part); !moved) {
      return fail(std::move(moved.error()));
    }
  }
  if (auto marked = mark_restore_replaced(library_dir, plan); !marked) {
    return fail(std::move(marked.error()));
  }
  return true;
}

// Without a plan: gives back from a "restore-old-*" folder each part the library lacks.
Result<void> take_back_set_aside_parts(const fs::path& library_dir) {
  std::error_code error;
  std::vector<fs::path> set_aside;
  for (const fs::directory_entry& entry : fs::directory_iterator(library_dir.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (own_folder_name(name, kSetAsidePrefix) && entry.is_directory(error) &&
        !entry.is_symlink(error)) {
      set_aside.push_back(entry.path());
    }
  }
  if (error == std::errc::no_such_file_or_directory) return {};
  if (error) return fail(error.message());
  std::sort(set_aside.begin(), set_aside.end());
  Result<void> outcome;
  for (const fs::path& folder : set_aside) {
    for (std::string_view part : kRestoredParts) {
      const fs::path kept = folder / part;
      const fs::path in_library = library_dir / part;
      if (!present(kept)) continue;
      if (part == "media" && fs::is_directory(fs::symlink_status(in_library, error)) &&
          fs::is_empty(in_library, error) && !error) {
        fs::remove(in_library, error);  // the empty folder a later start made
      }
      if (present(in_library)) continue;
      if (auto moved = move_part(kept, in_library); !moved && outcome) outcome = moved;
    }
    fs::remove(folder, error);  // only once it is empty
  }
  return outcome;
}

}  // namespace

Result<void> move_part(const fs::path& from, const fs::path& to) {
  if (auto renamed = platform::file_system().rename(from, to); !renamed) {
    return fail(renamed.error().reason());
  }
  return {};
}

std::vector<std::string> parts_present(const fs::path& folder) {
  std::vector<std::string> parts;
  for (std::string_view part : kRestoredParts) {
    if (present(folder / part)) parts.emplace_back(part);
  }
  return parts;
}

Result<void> write_restore_plan(const fs::path& library_dir, const RestorePlan& plan) {
  const Json json{{"stage", stage_name(plan.stage)},
                  {"unpacked", plan.unpacked},
                  {"setAside", plan.set_aside},
                  {"oldParts", plan.old_parts},
                  {"newParts", plan.new_parts}};
  if (auto written = platform::write_file_atomically(plan_path(library_dir), json.dump());
      !written) {
    return fail(written.error().reason());
  }
  return {};
}

Result<void> move_restored_parts(const fs::path& library_dir, const RestorePlan& plan,
                                 const PartMove& move) {
  const fs::path unpacked = library_dir.parent_path() / plan.unpacked;
  const fs::path set_aside = library_dir.parent_path() / plan.set_aside;
  for (const std::string& part : plan.old_parts) {
    if (auto moved = move(library_dir / part, set_aside / part); !moved) return moved;
  }
  for (const std::string& part : plan.new_parts) {
    if (auto moved = move(unpacked / part, library_dir / part); !moved) return moved;
  }
  return {};
}

Result<void> mark_restore_replaced(const fs::path& library_dir, RestorePlan& plan) {
  if (auto synced = sync_folders(library_dir); !synced) return synced;
  plan.stage = RestoreStage::Replaced;
  return write_restore_plan(library_dir, plan);
}

Result<void> put_old_library_back(const fs::path& library_dir, const RestorePlan& plan) {
  const fs::path unpacked = library_dir.parent_path() / plan.unpacked;
  const fs::path set_aside = library_dir.parent_path() / plan.set_aside;
  for (auto part = kRestoredParts.rbegin(); part != kRestoredParts.rend(); ++part) {
    const fs::path in_library = library_dir / *part;
    const bool old_is_aside = present(set_aside / *part);
    // What stands in the library is a new part when its old one is aside, or when there was no
    // old one and the unpacked one has left.
    const bool new_in_library =
        present(in_library) &&
        (old_is_aside || (!contains(plan.old_parts, *part) && contains(plan.new_parts, *part) &&
                          !present(unpacked / *part)));
    if (new_in_library) {
      if (present(unpacked / *part)) return fail("恢复无法撤销：" + std::string(*part));
      if (auto moved = move_part(in_library, unpacked / *part); !moved) return moved;
    }
    if (old_is_aside) {
      if (auto moved = move_part(set_aside / *part, in_library); !moved) return moved;
    }
  }
  return sync_folders(library_dir);
}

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
  if (!*read) return take_back_set_aside_parts(library_dir);
  RestorePlan& plan = **read;
  if (plan.stage == RestoreStage::Moving) {
    auto finished = finish_moves(library_dir, plan);
    if (!finished) return fail(std::move(finished.error()));
    if (!*finished) plan.stage = RestoreStage::Undoing;
  }
  if (plan.stage == RestoreStage::Undoing) {
    if (auto back = put_old_library_back(library_dir, plan); !back) return back;
  }
  remove_restore_leftovers(library_dir, plan);
  return take_back_set_aside_parts(library_dir);
}

}  // namespace tessary
