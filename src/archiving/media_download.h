#pragma once
// A note's media downloaded into the item's media folder, and described as the item's assets:
// images and the still pictures of Live Photos as "01", "02" ..., their motion parts as "01-live"
// ..., the video as "video", each with the extension of its content type.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archiving/note_extraction.h"
#include "library/item.h"
#include "net/http_client.h"

namespace tessary {

// The largest medium taken: 2 GiB, more than an hour of 1080p video at the bit rates social sites
// stream at (a few Mbit/s). A larger answer is stopped and leaves no file.
inline constexpr std::uint64_t kMaxMediaBytes = std::uint64_t{2} << 30;
// An answer shorter than this is an error page or a placeholder, not a medium.
inline constexpr std::uint64_t kMinMediaBytes = 512;
// The most bytes one note's media take in all: two of the largest videos, or thousands of
// pictures.
inline constexpr std::uint64_t kMaxNoteMediaBytes = std::uint64_t{4} << 30;

// The Referer a media URL is fetched with: the home page of the site whose CDN serves it (WeChat,
// Xiaohongshu, Weibo), else the page URL; none when the media URL is no absolute URL with a host.
std::optional<std::string> referer_for_media(std::string_view url, std::string_view page_url);

// The file extension of a medium from its Content-Type value (type only, exact case), or from the
// URL when the type is none of the known ones: "mp4" for a URL with ".mp4", "png" for one with
// "wx_fmt=png", else "jpg".
std::string media_extension(std::optional<std::string_view> content_type, std::string_view url);

// Why a medium was not written.
enum class MediaFailure {
  Failed,    // not sent, an error status, too short, or not written
  TooLarge,  // over `max_bytes`
};

// Fetches the URL with its Referer and streams the body into a temporary file in the folder, which
// becomes "<stem>.<extension>" (replacing a file of that name) once the whole body has arrived. A
// failure to send, a status 400-599, a body under kMinMediaBytes or over `max_bytes` (judged by
// Content-Length before the body when the answer gives one) or a failed write gives none and
// leaves no file behind.
std::expected<std::filesystem::path, MediaFailure> download_media(
    const HttpClient& client, std::string_view url, std::string_view page_url,
    const std::filesystem::path& folder, std::string_view stem,
    std::uint64_t max_bytes = kMaxMediaBytes);

// The assets of a note's files written, and how many of its media were left out past the note's
// byte cap.
struct NoteMedia {
  std::vector<Asset> assets;
  std::size_t left_out = 0;
};

// Downloads the note's Live Photos (the motion parts only when `save_live_video`), images and
// video one after the other into the media folder (created when missing; temporaries an earlier
// download left there are removed first) and gives the assets of the files written: Live Photos,
// then images, then the video. A failed download gives no asset and its number is not reused.
// The files together take at most `max_note_bytes`: the medium that would pass it and all after
// it are left out (a Live Photo whose motion part passes it keeps its still picture as an image).
NoteMedia download_assets(const HttpClient& client, const ExtractedNote& note,
                          const std::filesystem::path& media_dir,
                          const std::filesystem::path& library_dir, bool save_live_video,
                          std::uint64_t max_note_bytes = kMaxNoteMediaBytes);

// The path relative to the library folder (whole components compared; the whole path when it is
// not inside), as text with "/" separators.
std::string relative_media_path(const std::filesystem::path& path,
                                const std::filesystem::path& library_dir);

}  // namespace tessary
