/*
 * Writes a plan file whole through the atomic writer and reads it back as JSON.
 */
#include "sync/staged_plan.h"

#include "library/file_io.h"
#include "platform/atomic_file.h"

namespace tessary {

Result<void> write_plan_file(const std::filesystem::path& path, const Json& plan) {
  if (auto written = platform::write_file_atomically(path, plan.dump()); !written) {
    return fail(written.error().reason());
  }
  return {};
}

Result<std::optional<Json>> read_plan_file(const std::filesystem::path& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) return fail(std::move(bytes.error()));
  if (!*bytes) return std::optional<Json>();
  // Parsing without exceptions turns bytes that are not JSON into a discarded value instead of a
  // throw.
  return std::optional<Json>(Json::parse(**bytes, nullptr, false));
}

}  // namespace tessary
