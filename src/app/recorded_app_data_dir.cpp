#include "app/recorded_app_data_dir.h"

#include <atomic>
#include <mutex>

namespace tessary {
namespace {

// Set once and never freed, so a reader needs no lock: it sees either nothing or the final value.
std::atomic<const std::filesystem::path*> recorded{nullptr};
std::once_flag recording;

}  // namespace

void record_app_data_dir(const std::filesystem::path& folder) {
  std::call_once(recording, [&] {
    recorded.store(new std::filesystem::path(folder), std::memory_order_release);
  });
}

std::optional<std::filesystem::path> recorded_app_data_dir() {
  const std::filesystem::path* folder = recorded.load(std::memory_order_acquire);
  if (!folder) return std::nullopt;
  return *folder;
}

}  // namespace tessary
