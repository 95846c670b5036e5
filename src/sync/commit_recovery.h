#pragma once
// A pass's commit record in its staging folder: the media folder moves it plans, written before the
// first move and marked once items.json is replaced, so that a commit stopped half way (the process
// killed) can be put back by the next start or pass.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "common/result.h"
#include "sync/record.h"

namespace tessary {

inline constexpr std::string_view kCommitPlanFileName = "commit-plan.json";

enum class CommitStage {
  Moving,     // media folders may be moving; items.json not yet known to be replaced
  Committed,  // items.json holds the applied records: the moves stay
  Undoing,    // the commit failed and is putting the moves back
};

// Writes <staging>/commit-plan.json for the records about to be applied: per item whether its media
// folder exists now and whether the record brings media in, and which items.json file stands now
// (also kept under a second name in the staging folder). Fails with the system's text.
Result<void> write_commit_plan(const std::filesystem::path& library_dir,
                               const std::filesystem::path& staging_dir,
                               const std::map<std::string, Record>& records);

// Rewrites the plan's stage, atomically.
Result<void> mark_commit_plan(const std::filesystem::path& staging_dir, CommitStage stage);

// Finds the staging folders a stopped pass left in the library folder. A commit that had not
// replaced items.json (or was undoing) has its media folder moves and items.json put back; one
// that had keeps them. Then every ".sync-staging-*" entry is removed, a link as a link (never
// followed), except a folder whose moves could not be put back, which stays for the next try. Also
// removes a stopped sync write of items.json. Gives the first failure's text.
Result<void> recover_interrupted_commit(const std::filesystem::path& library_dir);

}  // namespace tessary
