#pragma once
// The one library store: `library_store`, the lock around the whole `LibraryData`, the writers'
// lock that keeps one writer of the library's files at a time, and the one way to change the
// library. A change is made under the lock, the files it touches are saved with the lock let go
// (readers go on meanwhile) but the writers' lock kept, and when a save fails the change is taken
// back, so that the library in memory equals its files once a change is answered and a change
// answered "failed" never takes effect later. "library-changed" follows every change, saying which
// items it added, changed or removed (`ChangedItems`). A long read
// of the items (the list's) holds the writers' lock alone, so that the lock's readers go on.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>

#include "common/guarded.h"
#include "common/result.h"
#include "library/changed_items.h"
#include "library/library_data.h"
#include "library/library_files.h"
#include "library/media_size_cache.h"

namespace tessary {

// What one change of the library did: which files must be saved, how to take it back when a save
// fails, what may only happen once the change is saved (removing media files), and which items it
// added, changed or removed (a change of the collections alone names none).
struct LibraryChange {
  bool items = false;                            // save items.json
  bool collections = false;                      // save collections.json
  std::function<void(LibraryData&)> undo;        // puts the library back as it was before
  std::function<void(LibraryData&)> after_save;  // runs under the lock once every save succeeded
  bool changed = true;  // false: the edit found nothing to do; nothing is saved or sent
  ChangedItems what;    // what the listener is told

  static LibraryChange none() { return LibraryChange{.changed = false}; }
};

class LibraryStore {
 public:
  using Access = Guarded<LibraryData>::Access<std::unique_lock<std::mutex>>;
  using Listener = std::function<void(const ChangedItems&)>;

  explicit LibraryStore(LibraryData data) : data_("library_store", std::move(data)) {}

  // What runs after every change once the lock is released, given what the change did: waking the
  // sync scheduler and sending "library-changed". Set once at start-up, before any change.
  void on_changed(Listener listener) { listener_ = std::move(listener); }

  // The library under the lock, for reading and copying. Changes go through `change`.
  Access lock() {
    const Waiting waiting(waiting_);
    return data_.lock();
  }
  // The same without the fatal rule for a poisoned lock (false, without calling f, when poisoned).
  template <class F>
  bool try_with(F&& f) {
    const Waiting waiting(waiting_);
    return data_.try_with(std::forward<F>(f));
  }
  // Whether a thread is waiting for the lock (or has just taken it), for one that holds it in
  // slices to let that thread go first.
  bool has_waiters() const { return waiting_.load() > 0; }
  void poison_for_test() { data_.poison_for_test(); }

  // Keeps every other writer of the library out: held by `change` from its edit until its files
  // are saved, and by whatever else rewrites items.json or collections.json or puts a new library
  // in place (the sync pass's commit, a restore). Whatever changes the items, the collections or
  // the library's folder holds it as well as the lock, so that its holder alone may read those
  // without the lock (`read_saved`). Writes land in the order they were made. Take it before the
  // lock, never while holding it. A reader that must see only what is saved (one that records or
  // sends the library elsewhere) takes it too.
  std::unique_lock<std::mutex> hold_files() { return std::unique_lock(files_); }

  // Runs `read(LibraryData&)` holding the writers' lock and not the lock, for a long read of what
  // only writers change: the items, the collections and the folder stay as last saved meanwhile
  // (a change whose save is under way is waited for), while the lock's readers go on. `read` reads
  // those alone and touches nothing else but `list_texts`, which only holders of the writers' lock
  // touch. A poisoned library ends the program here as it does in `lock`.
  template <class Read>
  decltype(auto) read_saved(Read&& read) {
    const std::unique_lock files = hold_files();
    (void)lock();  // only holders that change none of the above can hold it now: a short wait
    if (saved_read_held_) saved_read_held_();
    return std::forward<Read>(read)(data_.unguarded());
  }
  // For tests: what `read_saved` runs before each read, holding the writers' lock alone, so that a
  // test can hold a reader there. Set before any read.
  void hold_saved_reads_for_test(std::function<void()> hold) { saved_read_held_ = std::move(hold); }

  // The media figures kept for `library_info`; read them while holding the lock. Whatever moves or
  // rewrites an item's media folder outside `change` forgets that folder here.
  MediaSizeCache& media_sizes() { return media_sizes_; }

  // A number that moves on with every change of the library: each `change` that changed
  // something, and each forgetting of media folders (a sync commit and a restore, which change
  // the library outside `change`, forget the folders they move while holding the lock). A reader
  // that copies the library in parts, letting go of the lock between them, compares it from one
  // part to the next.
  std::uint64_t generation() const { return changes_.load() + media_sizes_.forget_count(); }

  // Runs `edit(LibraryData&)` under the lock. The edit returns a `LibraryChange`, or a failure when
  // it changed nothing (then nothing is saved and nothing is sent). The named files are saved
  // after the lock is let go, with `hold_files` kept until the end: readers meanwhile see the
  // change before its save has finished. When a save fails the change is undone in memory (and a
  // file already written for it is written back), and the failure comes back as
  // "无法保存收藏：{cause}" or "无法保存文件夹和标签：{cause}"; the listener, which runs after
  // that, tells the readers to read again every item the change named. The listener runs once
  // everything is let go whenever the edit succeeded.
  template <class Edit>
  Result<void> change(Edit&& edit) {
    Result<void> saved;
    LibraryChange made;
    {
      const std::unique_lock files = hold_files();
      {
        auto library = lock();
        Result<LibraryChange> edited = std::forward<Edit>(edit)(*library);
        if (!edited) return fail(std::move(edited.error()));
        if (!edited->changed) return {};
        made = std::move(*edited);
        ++changes_;
      }
      saved = save_change(made);
    }
    if (listener_) listener_(saved ? made.what : made.what.taken_back());
    return saved;
  }

 private:
  // Counts a thread as waiting from its call until it holds the lock.
  class Waiting {
   public:
    explicit Waiting(std::atomic<int>& count) : count_(count) { ++count_; }
    ~Waiting() { --count_; }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

   private:
    std::atomic<int>& count_;
  };

  // Both called holding `files_` and not the lock.
  Result<void> save_change(LibraryChange& change);
  Result<void> save_file(LibraryFile file);

  std::mutex files_;  // taken before `data_`'s lock
  Guarded<LibraryData> data_;
  Listener listener_;
  std::function<void()> saved_read_held_;
  MediaSizeCache media_sizes_;
  std::atomic<std::uint64_t> changes_{0};
  std::atomic<int> waiting_{0};
};

// A change of the items named in `what` that saves items.json and is taken back by restoring the
// items as they were.
inline LibraryChange items_change(ChangedItems what, std::function<void(LibraryData&)> undo) {
  return LibraryChange{.items = true,
                       .collections = false,
                       .undo = std::move(undo),
                       .after_save = {},
                       .changed = true,
                       .what = std::move(what)};
}

}  // namespace tessary
