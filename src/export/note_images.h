#pragma once
// The images an imported note brings along: the archive files its image links name, resolved
// against the note's folder, or else every image in its folder.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/regex.h"
#include "export/archive_files.h"

namespace tessary {

// A Markdown image "![..](target ...)" (group 1) or an HTML "<img ... src='target'>" (group 2).
inline constexpr std::string_view kImageLinkPattern =
    R"re(!\[[^\]]*\]\(([^)\s]+)[^)]*\)|<img[^>]+src=["']([^"']+)["'])re";

// The target of one match of the image link pattern: group 1, else group 2.
std::optional<std::string> image_link_target(const RegexMatch& match);

// The archive path a link target names, or none: cut at "?" or "#", trimmed, web addresses
// dropped, percent-decoded (invalid UTF-8 as U+FFFD), resolved against the note's folder ("." and
// empty segments ignored, ".." above the top drops it, a leading "/" stays relative), and kept
// only when the archive holds exactly that path.
std::optional<std::string> resolve_image_target(std::string_view target, std::string_view folder,
                                                const ArchiveFiles& files);

// The images of a note, in order, consecutive repeats removed: the resolved targets of its image
// links; when none resolves and the note is in a folder, every image under that folder at any
// depth, in path order.
std::vector<std::string> note_images(const Regex& link_pattern, std::string_view body,
                                     std::string_view folder, const ArchiveFiles& files);

}  // namespace tessary
