/*
 * Turns a note's image links into archive paths. `note_images` runs the link pattern over the
 * body, and `image_link_target` picks the group that matched. `resolve_image_target` normalizes
 * that target against the note's folder and keeps it only when the archive holds that exact path.
 * When no link resolves, the folder's own images stand in.
 */
#include "export/note_images.h"

#include <algorithm>

#include "common/percent_decoding.h"
#include "common/unicode_text.h"
#include "export/file_kind.h"

namespace tessary {

std::optional<std::string> image_link_target(const RegexMatch& match) {
  if (auto target = match.group(1)) return std::string(*target);
  // Group 2 is asked for only when the match reports more than two groups.
  if (match.group_count() > 2) {
    if (auto target = match.group(2)) return std::string(*target);
  }
  return std::nullopt;
}

std::optional<std::string> resolve_image_target(std::string_view target, std::string_view folder,
                                                const ArchiveFiles& files) {
  target = target.substr(0, target.find_first_of("?#"));
  target = trim_unicode(target);
  // Web addresses are recognized by a leading "http" in exact case, before any decoding.
  if (target.empty() || target.starts_with("http")) return std::nullopt;
  const std::string decoded = utf8_lossy(percent_decode(target));

  std::vector<std::string_view> segments;
  const auto each_segment = [](std::string_view text, auto&& visit) {
    std::size_t at = 0;
    for (;;) {
      const std::size_t slash = text.find('/', at);
      // The segments are views into `folder` and into `decoded`, and both outlive `segments`.
      if (!visit(text.substr(at, slash == std::string_view::npos ? slash : slash - at))) {
        return false;
      }
      if (slash == std::string_view::npos) return true;
      at = slash + 1;
    }
  };
  // With no folder the walk starts at the top, and a leading "/" only yields an empty segment that
  // is ignored.
  if (!folder.empty()) {
    each_segment(folder, [&](std::string_view s) {
      segments.push_back(s);
      return true;
    });
  }
  const bool inside = each_segment(decoded, [&](std::string_view s) {
    if (s.empty() || s == ".") return true;
    // ".." may also pop folder segments. For folder "a/b", "../c.png" gives "a/c.png", while for
    // folder "a", "../../x.png" runs out of segments and gives none.
    if (s == "..") {
      if (segments.empty()) return false;
      segments.pop_back();
      return true;
    }
    segments.push_back(s);
    return true;
  });
  if (!inside) return std::nullopt;
  std::string path;
  for (std::string_view s : segments) {
    if (!path.empty()) path.push_back('/');
    path.append(s);
  }
  // The match is exact, with no case folding.
  if (!files.contains(path)) return std::nullopt;
  return path;
}

std::vector<std::string> note_images(const Regex& link_pattern, std::string_view body,
                                     std::string_view folder, const ArchiveFiles& files) {
  std::vector<std::string> images;
  link_pattern.for_each(body, [&](const RegexMatch& match) {
    if (auto target = image_link_target(match)) {
      if (auto path = resolve_image_target(*target, folder, files)) {
        images.push_back(std::move(*path));
      }
    }
    return true;
  });
  if (images.empty() && !folder.empty()) {
    // Only the images of the folder are visited, not its notes and other files.
    const std::string prefix = std::string(folder) + "/";
    const std::span<const std::string_view> all = files.image_paths();
    // `lower_bound` needs `image_paths()` in sorted order. The trailing "/" keeps folder "a" from
    // taking "ab/x.png".
    for (auto it = std::lower_bound(all.begin(), all.end(), std::string_view(prefix));
         it != all.end() && it->starts_with(prefix); ++it) {
      images.emplace_back(*it);
    }
  }
  // `unique` only removes neighbors, so ["x", "y", "x"] stays as it is.
  images.erase(std::unique(images.begin(), images.end()), images.end());
  return images;
}

}  // namespace tessary
