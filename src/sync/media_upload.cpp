/*
 * Uploads the media copies staged for the pass. For each dirty entry with files, a remote folder
 * named by its media revision is made, then every staged file is sent by PUT under its last path
 * piece. The first failure ends the step, and later entries are not sent in that run.
 */
#include "sync/media_upload.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "sync/webdav_request.h"

namespace tessary {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Sends one staged file as the body of a PUT, with its size taken beforehand as the request's
// length; any status outside 200 to 299 fails.
Result<void> put_file(const WebDavTarget& target, const std::filesystem::path& staged,
                      const std::string& remote_path) {
  std::error_code ec;
  const std::uint64_t size = std::filesystem::file_size(staged, ec);
  if (ec) return fail(ec.message());
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(staged.c_str(), "rb"));
  if (!file) return fail(std::error_code(errno, std::generic_category()).message());
  // Reads of 4096 bytes, so a large file is never held in memory.
  std::setvbuf(file.get(), nullptr, _IOFBF, 4096);

  auto request = webdav_request(target, "PUT", remote_path);
  if (!request) return fail(request.error());
  request->body_file = file.get();
  request->body_file_size = size;
  // The reply's body is read and dropped.
  request->body_sink = [](std::string_view) { return true; };
  auto response = target.http_client->send(*request);
  if (!response) return fail(response.error());
  if (response->status < 200 || response->status > 299) {
    return fail(webdav_status_error(response->status));
  }
  return {};
}

}  // namespace

// Example: "media/abc/photo.jpg" gives "photo.jpg"; a path without "/" is returned whole.
std::string_view remote_file_name(std::string_view media_path) {
  const auto slash = media_path.rfind('/');
  return slash == std::string_view::npos ? media_path : media_path.substr(slash + 1);
}

StepResult upload_dirty_media(SyncPass& pass, AppState&) {
  for (const auto& [id, entry] : pass.own_state.entries) {
    const Record& record = entry.record;
    // Entries with no files need no remote folder.
    if (!entry.media_dirty || record.files.empty()) continue;
    const std::string folder = std::string(kSyncObjects) + "/" + record.mediaRevision;
    if (auto made = webdav_mkcol(pass.target, folder); !made) return fail(made.error());
    for (const auto& [media_path, size] : record.files) {
      // The staged copy's path follows the snapshot's layout, <staging>/<mediaRevision>/<media
      // path>.
      const auto staged = pass.staging_dir / record.mediaRevision / media_path;
      const std::string remote = folder + "/" + std::string(remote_file_name(media_path));
      if (auto put = put_file(pass.target, staged, remote); !put) return fail(put.error());
    }
  }
  return StepEnd::Continue;
}

}  // namespace tessary
