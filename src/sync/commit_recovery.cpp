#include "sync/commit_recovery.h"

#include <sys/stat.h>

#include <optional>
#include <system_error>

#include "common/json.h"
#include "platform/atomic_file.h"
#include "sync/media_swap.h"
#include "sync/part_swap.h"
#include "sync/staged_plan.h"
#include "sync/sync_id.h"
#include "sync/sync_pass.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Which file stands at the path now (a rename over it gives another); none when nothing does.
std::optional<FileIdentity> file_identity(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<unsigned long long>(info.st_dev),
                      static_cast<unsigned long long>(info.st_ino)};
}

// The items.json the commit began with, kept under a second name until the pass ends.
constexpr std::string_view kItemsBeforeFileName = "items-before.json";

constexpr StageNames<CommitStage, 3> kStageNames{{{
    {CommitStage::Moving, "moving"},
    {CommitStage::Committed, "committed"},
    {CommitStage::Undoing, "undoing"},
}}};

// The plan in the staging folder; a discarded value when there is none, or none that reads as JSON.
Result<Json> read_plan(const fs::path& staging_dir) {
  const fs::path path = staging_dir / kCommitPlanFileName;
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(path, error))) return Json();
  auto plan = read_plan_file(path);
  if (!plan) return fail(std::move(plan.error()));
  if (!*plan || !(*plan)->is_object()) return Json();
  return std::move(**plan);
}

bool moves_stay(const fs::path& library_dir, const Json& plan) {
  const std::optional<CommitStage> stage = kStageNames.of(plan);
  if (stage == CommitStage::Committed) return true;
  if (stage == CommitStage::Undoing) return false;
  // Stopped before the mark: items.json was replaced when another file stands there now.
  const auto now = file_identity(library_dir / "items.json");
  if (!now) return false;
  const Json& before = plan.value("itemsFile", Json());
  if (!before.is_object()) return true;
  return FileIdentity{plan_member(before, "device", 0ULL), plan_member(before, "inode", 0ULL)} !=
         *now;
}

Result<void> recover_staging(const fs::path& library_dir, const fs::path& staging_dir) {
  auto plan = read_plan(staging_dir);
  if (!plan) return fail(std::move(plan.error()));
  if (!plan->is_object() || moves_stay(library_dir, *plan)) return {};
  const Json& moves = plan->value("moves", Json::array());
  if (!moves.is_array()) return {};
  std::vector<PartSwap> swaps;
  for (const Json& move : moves) {
    const std::string id = plan_member(move, "id", std::string());
    if (!check_sync_id(id)) continue;
    swaps.push_back(media_folder_swap(library_dir, staging_dir, id,
                                      plan_member(move, "hadMedia", true),
                                      plan_member(move, "bringsMedia", false)));
  }
  if (auto back = put_parts_back(swaps, remove_new_part); !back) return back;
  // An undo stopped before it rewrote items.json: the old one goes back too.
  const fs::path before = staging_dir / kItemsBeforeFileName;
  const auto kept = file_identity(before);
  if (kept && file_identity(library_dir / "items.json") != kept) {
    std::error_code error;
    fs::rename(before, library_dir / "items.json", error);
    if (error) return fail(error.message());
  }
  return {};
}

}  // namespace

Result<void> write_commit_plan(const fs::path& library_dir, const fs::path& staging_dir,
                               const std::map<std::string, Record>& records) {
  Json plan = Json::object();
  plan["stage"] = kStageNames.name(CommitStage::Moving);
  if (auto items = file_identity(library_dir / "items.json")) {
    plan["itemsFile"] = Json{{"device", items->device}, {"inode", items->inode}};
    // A second name keeps the old list should an undo be stopped half way; without it (a file
    // system with no hard links) the media are still put back.
    std::error_code ignored;
    fs::create_hard_link(library_dir / "items.json", staging_dir / kItemsBeforeFileName, ignored);
  } else {
    plan["itemsFile"] = nullptr;
  }
  Json moves = Json::array();
  for (const auto& [id, record] : records) {
    std::error_code ignored;
    moves.push_back(Json{{"id", id},
                         {"hadMedia", fs::exists(fs::status(library_dir / "media" / id, ignored))},
                         {"bringsMedia", record.item.has_value()}});
  }
  plan["moves"] = std::move(moves);
  return write_plan_file(staging_dir / kCommitPlanFileName, plan);
}

Result<void> mark_commit_plan(const fs::path& staging_dir, CommitStage stage) {
  auto plan = read_plan(staging_dir);
  if (!plan) return fail(std::move(plan.error()));
  if (!plan->is_object()) return {};
  (*plan)["stage"] = kStageNames.name(stage);
  return write_plan_file(staging_dir / kCommitPlanFileName, *plan);
}

Result<void> recover_interrupted_commit(const fs::path& library_dir) {
  Result<void> outcome;
  std::error_code error;
  fs::directory_iterator entries(library_dir, error);
  // No library folder yet (a first start): nothing was stopped in it.
  if (error == std::errc::no_such_file_or_directory) return {};
  if (error) return fail(error.message());
  std::vector<fs::path> leftovers;
  for (const fs::directory_entry& entry : entries) {
    if (entry.path().filename().string().starts_with(kStagingPrefix)) {
      leftovers.push_back(entry.path());
    }
  }
  for (const fs::path& staging : leftovers) {
    if (fs::is_directory(fs::symlink_status(staging, error))) {
      if (auto recovered = recover_staging(library_dir, staging); !recovered) {
        if (outcome) outcome = recovered;
        continue;
      }
    }
    // remove_all never follows a link: a linked staging folder goes as a link.
    fs::remove_all(staging, error);
    if (error && outcome) outcome = fail(error.message());
  }
  // A sync write of items.json stopped before its rename.
  platform::remove_stale_temporaries(library_dir, {"items.sync-tmp"});
  if (fs::is_regular_file(fs::symlink_status(library_dir / "items.sync-tmp", error))) {
    fs::remove(library_dir / "items.sync-tmp", error);
  }
  return outcome;
}

}  // namespace tessary
