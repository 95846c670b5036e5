#pragma once
// The archive task: a captured link's page fetched, its note extracted by the site's rule, its
// media downloaded, and the item made ready or failed (one already ready stays as it was).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archiving/note_extraction.h"
#include "archiving/rules.h"
#include "library/item.h"

namespace tessary {

namespace platform {
class AppHandle;
}
struct AppState;
class LibraryStore;

// A note's like and comment counts as the social-data API gives them; each may be absent.
struct NoteCounts {
  std::optional<std::string> likes;
  std::optional<std::string> comments;
};

// What one archive learned: a failure text for the item, or the note and its media.
struct ArchiveOutcome {
  std::optional<std::string> error;
  ExtractedNote note;
  std::vector<Asset> assets;
  std::optional<NoteCounts> counts;  // none: not fetched, the item keeps its counts
};

// The first rule, in the rules' order, with a host entry that the host is or lies under.
const SiteRule* find_site_rule(const Rules& rules, std::string_view host);

// What writing an outcome into the library came to.
struct ArchivedItem {
  // A copy of the item when it is now ready and saved.
  std::optional<Item> ready;
  // The failure of an archive again of an item that was ready: the item keeps its note, pictures
  // and status, nothing is saved and nothing is sent; the failure is for the user to be told.
  std::optional<std::string> kept_ready;
};

// Writes the outcome into the item and saves items.json. Nothing comes back when the item failed,
// could not be saved (then it stays as it was, in memory as on disk) or is no longer in the
// library (then nothing changes and nothing is sent).
ArchivedItem update_archived_item(LibraryStore& store, std::string_view id, ArchiveOutcome outcome);

// Archives one item's link; never fails outward. Runs on the archive lane.
void archive_item(platform::AppHandle& app, const std::shared_ptr<AppState>& state,
                  const std::string& id, const std::string& url);

}  // namespace tessary
