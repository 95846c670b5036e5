#include "archiving/site_rules_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "archiving/builtin_rules.h"
#include "archiving/rules_document.h"
#include "common/unicode_text.h"

namespace tessary {
namespace {

std::string errno_text(int error) {
  return std::system_category().message(error);
}

// Writes the whole text to a new file next to `path` and renames it over `path`.
Result<void> replace_file(const std::filesystem::path& path, std::string_view text) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path temp = path;
  temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return fail(errno_text(errno));
  auto give_up = [&](int error) -> Result<void> {
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(errno_text(error));
  };
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return give_up(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return give_up(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return fail(errno_text(error));
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return fail(errno_text(error));
  }
  return {};
}

// An existing file that is no valid rules document may be the user's own work: move it aside
// under a free name rather than overwrite or delete it.
Result<void> keep_invalid_file_aside(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)) ||
      load_user_rules(path)) {
    return {};
  }
  for (int n = 1; n < 1000; ++n) {
    std::filesystem::path aside = path;
    aside += n == 1 ? std::string(".invalid") : ".invalid-" + std::to_string(n);
    if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
    std::filesystem::rename(path, aside, ec);
    if (ec) return fail(ec.message());
    return {};
  }
  return fail(std::make_error_code(std::errc::file_exists).message());
}

}  // namespace

std::optional<Rules> load_user_rules(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  const std::string text = std::move(buffer).str();
  if (!is_valid_utf8(text)) return std::nullopt;
  auto rules = parse_rules_json(text);
  if (!rules) return std::nullopt;
  return std::move(*rules);
}

Result<void> save_user_rules(const std::filesystem::path& path,
                             const std::vector<SortedJson>& raw_sites) {
  const auto aside = keep_invalid_file_aside(path);
  if (raw_sites.empty()) {
    // Nothing left to keep: remove the file, ignoring every failure. An invalid file that could
    // not be moved aside stays where it is.
    if (aside) {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
    return {};
  }
  if (!aside) return fail(aside.error());
  SortedJson document = SortedJson::object();
  document["sites"] = SortedJson::array();
  for (const SortedJson& site : raw_sites) document["sites"].push_back(site);
  document["version"] = 1;
  std::string text;
  try {
    text = document.dump(2);
  } catch (const SortedJson::exception& e) {
    return fail(e.what());
  }
  return replace_file(path, text);
}

Rules merge_builtin_rules(std::optional<Rules> user_rules) {
  auto builtin = parse_rules_json(builtin_rules_json());
  if (!builtin) {
    std::fprintf(stderr, "fatal: the built-in site rules do not read: %s\n",
                 builtin.error().c_str());
    std::abort();
  }
  Rules merged = std::move(*builtin);
  if (!user_rules) return merged;
  for (std::size_t i = 0; i < user_rules->sites.size(); ++i) {
    SiteRule& site = user_rules->sites[i];
    for (std::size_t j = 0; j < merged.sites.size(); ++j) {
      if (merged.sites[j].id == site.id) {
        merged.sites.erase(merged.sites.begin() + static_cast<std::ptrdiff_t>(j));
        merged.raw_sites.erase(merged.raw_sites.begin() + static_cast<std::ptrdiff_t>(j));
        break;
      }
    }
    merged.imported_ids.push_back(site.id);
    merged.sites.insert(merged.sites.begin(), std::move(site));
    merged.raw_sites.insert(merged.raw_sites.begin(), std::move(user_rules->raw_sites[i]));
  }
  return merged;
}

}  // namespace tessary
