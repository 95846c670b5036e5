/*
 * Downloads a note's media into a folder, each file only once its whole body has arrived.
 * `download_assets` removes stale partial files, numbers the stems, and fetches live photos,
 * images and the video in that order. It keeps a byte budget for the note and stops once one
 * medium passes it. `download_media` sends one request with a Referer chosen by host and checks
 * the answer's head for an error status or an announced size over the limit. It then streams the
 * body into a hidden `PartialFile`, which becomes "<stem>.<extension>" only when the download ends
 * and is at least `kMinMediaBytes`. Saved files are recorded as assets with paths relative to the
 * library folder.
 */
#include "archiving/media_download.h"

#include <fmt/format.h>
#include <algorithm>
#include <charconv>
#include <limits>
#include <random>
#include <system_error>

#include "library/path_text.h"
#include "platform/file_system.h"
#include "url/url.h"

namespace tessary {
namespace {

struct RefererRow {
  std::string_view host_suffix;
  std::string_view referer;
};

// Tried in order against the end of the media URL's host.
constexpr RefererRow kRefererTable[] = {
    {"qpic.cn", "https://mp.weixin.qq.com/"},        // WeChat images
    {"qlogo.cn", "https://mp.weixin.qq.com/"},       // WeChat avatars and images
    {"xhscdn.com", "https://www.xiaohongshu.com/"},  // Xiaohongshu CDN
    {"xiaohongshu.com", "https://www.xiaohongshu.com/"},
    {"sinaimg.cn", "https://weibo.com/"},  // Weibo images
};

struct ExtensionRow {
  std::string_view content_type;
  std::string_view extension;
};

// Matched exactly and case-sensitively against the media type once its parameters and surrounding
// blanks are cut.
constexpr ExtensionRow kExtensionTable[] = {
    {"video/quicktime", "mov"}, {"image/webp", "webp"}, {"image/heic", "heic"},
    {"image/jpeg", "jpg"},      {"image/png", "png"},   {"image/gif", "gif"},
    {"image/jpg", "jpg"},       {"video/mp4", "mp4"},
};

// Bytes gathered from the network before they go to the file.
constexpr std::size_t kGatherBytes = std::size_t{1} << 20;

// A body being downloaded is written to ".<stem>.<extension>.part-<8 hex digits>": a hidden name
// that no asset ever names, removed once the download ends either way.
constexpr std::string_view kPartMarker = ".part-";
constexpr std::size_t kPartDigits = 8;

// A random value is written as at least eight lower-case hex digits. Stem "01" and extension "jpg"
// give a name such as ".01.jpg.part-1a2b3c4d".
std::string partial_file_name(std::string_view stem, std::string_view extension) {
  std::random_device random;
  return fmt::format(".{}.{}{}{:08x}", stem, extension, kPartMarker, random());
}

bool is_partial_file_name(std::string_view name) {
  // The shortest name that can match is 15 bytes: the leading dot, ".part-" and eight digits.
  if (!name.starts_with('.') || name.size() < 1 + kPartMarker.size() + kPartDigits) return false;
  const std::string_view digits = name.substr(name.size() - kPartDigits);
  const std::string_view marker =
      name.substr(name.size() - kPartDigits - kPartMarker.size(), kPartMarker.size());
  return marker == kPartMarker && std::all_of(digits.begin(), digits.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Partial downloads left behind by a program that stopped during a download.
void remove_partial_files(const std::filesystem::path& folder) {
  // Paths are collected first and removed afterwards, so the folder is not changed while it is
  // being iterated. An iteration error just ends the scan.
  std::vector<std::filesystem::path> stale;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (is_partial_file_name(it->path().filename().native())) stale.push_back(it->path());
  }
  for (const auto& path : stale) (void)platform::file_system().remove(path);
}

bool is_error_status(long status) {
  return status >= 400 && status <= 599;
}

// The body length the answer announces; the largest value for one too large to read.
std::optional<std::uint64_t> announced_length(const HttpResponse& head) {
  const auto value = head.header("Content-Length");
  if (!value) return std::nullopt;
  std::string_view text = *value;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::uint64_t length = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
  if (error == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return length;
}

// The temporary file a body streams into; removed when it does not become the medium.
class PartialFile {
 public:
  explicit PartialFile(platform::FileSystem& files) : files_(files) {}
  // A file that was never kept is closed and removed here, so every early return in
  // `download_media` cleans up.
  ~PartialFile() {
    if (file_.descriptor >= 0) (void)files_.close(file_);
    if (!path_.empty()) (void)files_.remove(path_);
  }
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  bool open(const std::filesystem::path& path) {
    auto created = files_.create(path);
    if (!created) return false;
    file_ = std::move(*created);
    path_ = path;
    return true;
  }
  bool is_open() const { return !path_.empty(); }
  std::uint64_t size() const { return size_; }

  // `size_` grows before any write, so the size check in `download_media` sees the bytes even when
  // writing fails.
  bool append(std::string_view bytes) {
    size_ += bytes.size();
    // Bytes are gathered into 1 MiB writes. With 900 KiB pending and a 200 KiB chunk, the 900 KiB
    // are written first and the chunk starts a new buffer. Flushing first keeps the bytes in
    // order.
    if (pending_.size() + bytes.size() > kGatherBytes && !flush()) return false;
    // A chunk of 1 MiB or more is written directly after the flush instead of being copied into
    // the buffer.
    if (bytes.size() >= kGatherBytes) return platform::write_all(files_, file_, bytes).has_value();
    if (pending_.capacity() == 0) pending_.reserve(kGatherBytes);
    pending_ += bytes;
    return true;
  }

  // Writes what is pending, syncs and closes the file and renames it to the target.
  bool keep_as(const std::filesystem::path& target) {
    // The data is synced before the rename, so the final name never shows an incomplete file. If
    // the rename fails, `path_` stays set and the destructor removes the file.
    if (!flush() || !files_.sync(file_) || !files_.close(file_)) return false;
    if (!files_.rename(path_, target)) return false;
    path_.clear();
    return true;
  }

 private:
  bool flush() {
    // What was pending is dropped even when the write fails, and the failure is returned.
    const bool written = platform::write_all(files_, file_, pending_).has_value();
    pending_.clear();
    return written;
  }

  platform::FileSystem& files_;
  platform::OpenFile file_;
  std::filesystem::path path_;  // empty once renamed, or when never opened
  std::string pending_;
  std::uint64_t size_ = 0;
};

}  // namespace

// The host is matched by a plain text suffix against the table in order. Other hosts send the page
// URL, and a URL without a host sends no Referer.
std::optional<std::string> referer_for_media(std::string_view url, std::string_view page_url) {
  auto parsed = parse_url(url);
  if (!parsed || !parsed->host) return std::nullopt;
  const std::string host = parsed->host_text();
  for (const auto& row : kRefererTable) {
    if (host.ends_with(row.host_suffix)) return std::string(row.referer);
  }
  return std::string(page_url);
}

std::string media_extension(std::optional<std::string_view> content_type, std::string_view url) {
  const auto visible = [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); };
  // A Content-Type with bytes outside printable ASCII and tab is ignored, and the URL decides
  // instead.
  if (content_type && std::all_of(content_type->begin(), content_type->end(), visible)) {
    // Parameters after ';' are cut, so "image/jpeg; charset=x" gives "jpg".
    std::string_view type = content_type->substr(0, content_type->find(';'));
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
    for (const auto& row : kExtensionTable) {
      if (type == row.content_type) return std::string(row.extension);
    }
  }
  // The URL fallback checks for ".mp4" anywhere in it, then "wx_fmt=png", and otherwise uses
  // "jpg".
  if (url.find(".mp4") != std::string_view::npos) return "mp4";
  if (url.find("wx_fmt=png") != std::string_view::npos) return "png";
  return "jpg";
}

std::expected<std::filesystem::path, MediaFailure> download_media(
    const HttpClient& client, std::string_view url, std::string_view page_url,
    const std::filesystem::path& folder, std::string_view stem, std::uint64_t max_bytes) {
  PartialFile part(platform::file_system());
  std::string extension;
  bool too_large = false;

  HttpRequest request;
  request.url = std::string(url);
  if (auto referer = referer_for_media(url, page_url)) {
    request.headers.emplace_back("Referer", std::move(*referer));
  }
  // An answer that is not kept stops the transfer at its head, so `send` fails.
  request.on_head = [&](const HttpResponse& head) {
    // Error statuses (400–599) are refused before any file is opened.
    if (is_error_status(head.status)) return false;
    const auto length = announced_length(head);
    if (length && *length > max_bytes) {
      too_large = true;
      return false;
    }
    // The extension is chosen from the head, so the partial name and the final name share it.
    extension = media_extension(head.header("Content-Type"), url);
    return part.open(folder / partial_file_name(stem, extension));
  };
  request.body_sink = [&](std::string_view chunk) {
    // `size` never exceeds `max_bytes`, because a chunk that would pass it is refused, so the
    // subtraction cannot wrap. With a limit of 10, a size of 8 and a 3-byte chunk, 3 > 2 stops the
    // transfer.
    if (chunk.size() > max_bytes - part.size()) {
      too_large = true;
      return false;
    }
    return part.append(chunk);
  };

  const bool sent = client.send(request).has_value();
  // This is checked before `sent`, because refusing at the limit also makes `send` fail.
  if (too_large) return std::unexpected(MediaFailure::TooLarge);
  // A body that never opened a file, or one shorter than `kMinMediaBytes`, fails, and the
  // destructor removes the file.
  if (!sent || !part.is_open() || part.size() < kMinMediaBytes) {
    return std::unexpected(MediaFailure::Failed);
  }
  std::filesystem::path target = folder / fmt::format("{}.{}", stem, extension);
  if (!part.keep_as(target)) return std::unexpected(MediaFailure::Failed);
  return target;
}

NoteMedia download_assets(const HttpClient& client, const ExtractedNote& note,
                          const std::filesystem::path& media_dir,
                          const std::filesystem::path& library_dir, bool save_live_video,
                          std::uint64_t max_note_bytes) {
  std::error_code ignored;
  // A folder that cannot be created is not reported here. It shows up as failed downloads.
  std::filesystem::create_directories(media_dir, ignored);
  remove_partial_files(media_dir);

  std::uint32_t number = 0;
  // The stems are "01", "02", … with at least two digits, so 100 gives "100". The count stops
  // growing at the 32-bit maximum.
  const auto next_stem = [&number] {
    if (number < std::numeric_limits<std::uint32_t>::max()) ++number;
    return fmt::format("{:02}", number);
  };
  std::uint64_t taken = 0;  // the bytes of the files written so far
  bool full = false;        // a medium passed the note's cap: the rest is left out
  const auto fetch = [&](std::string_view url,
                         std::string_view stem) -> std::optional<std::filesystem::path> {
    // `taken` never exceeds `max_note_bytes`, because each file adds at most `room`, so `room`
    // cannot wrap.
    const std::uint64_t room = max_note_bytes - taken;
    auto file = download_media(client, url, note.final_url, media_dir, stem,
                               std::min(kMaxMediaBytes, room));
    if (!file) {
      // The note is full only when the refusal came from the note's budget. With a cap of 100 MB
      // and 95 MB taken, a 6 MB medium that passes the 5 MB room sets `full`. A file over
      // `kMaxMediaBytes` with room to spare just fails alone.
      full = file.error() == MediaFailure::TooLarge && room < kMaxMediaBytes;
      return std::nullopt;
    }
    std::error_code unknown;
    const std::uintmax_t size = std::filesystem::file_size(*file, unknown);
    // A file whose size cannot be read adds nothing to `taken`.
    taken += unknown ? 0 : std::min<std::uint64_t>(size, room);
    return *file;
  };
  const auto relative = [&](const std::filesystem::path& file) {
    return relative_media_path(file, library_dir);
  };

  NoteMedia media;
  const std::size_t count = note.live_photos.size() + note.images.size() + (note.video ? 1 : 0);
  // The media done with, kept or failed, before one passed the note's cap.
  std::size_t done = 0;
  for (const LivePhoto& live : note.live_photos) {
    if (full) break;
    const std::string stem = next_stem();
    const auto image = fetch(live.image, stem);
    if (!image) {
      // The medium that made the note full is not counted as done, so it is counted in `left_out`.
      done += full ? 0 : 1;
      continue;
    }
    // A motion part that passes the cap leaves the still picture kept, as an image.
    std::optional<std::filesystem::path> motion;
    // The motion part gets the still's stem plus "-live", for example "01-live.mp4". If it fails,
    // the still is kept as a plain image.
    if (save_live_video) motion = fetch(live.video, stem + "-live");
    Asset asset{.kind = motion ? AssetKind::Live : AssetKind::Image, .file = relative(*image)};
    if (motion) asset.videoFile = relative(*motion);
    media.assets.push_back(std::move(asset));
    ++done;
  }
  for (const std::string& url : note.images) {
    if (full) break;
    if (const auto image = fetch(url, next_stem())) {
      media.assets.push_back(Asset{.kind = AssetKind::Image, .file = relative(*image)});
    }
    done += full ? 0 : 1;
  }
  if (note.video && !full) {
    // The note's single video always gets the stem "video".
    if (const auto video = fetch(*note.video, "video")) {
      media.assets.push_back(Asset{.kind = AssetKind::Video, .file = relative(*video)});
    }
    done += full ? 0 : 1;
  }
  // With 5 media, 2 of them done and the third passing the cap, 3 are left out.
  if (full) media.left_out = count - done;
  // The renames into the folder reach the disk before items.json names the files.
  if (!media.assets.empty()) (void)platform::file_system().sync_folder(media_dir);
  return media;
}

std::string relative_media_path(const std::filesystem::path& path,
                                const std::filesystem::path& library_dir) {
  // The paths are compared component by component. A trailing separator on the library folder
  // gives an empty last component, which is dropped first.
  std::vector<std::filesystem::path> base(library_dir.begin(), library_dir.end());
  while (!base.empty() && base.back().empty()) base.pop_back();  // a trailing separator
  auto it = path.begin();
  bool inside = !base.empty();
  for (const auto& component : base) {
    if (it == path.end() || *it != component) {
      inside = false;
      break;
    }
    ++it;
  }
  std::filesystem::path rest;
  // Inside the library, "/lib/media/01.jpg" with "/lib/" gives "media/01.jpg". A path outside it,
  // or an empty library folder, keeps the whole path.
  if (inside) {
    for (; it != path.end(); ++it) rest /= *it;
  } else {
    rest = path;
  }
  std::string text = path_text(rest);
  // Backslashes become '/', so the stored path reads the same on every platform.
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace tessary
