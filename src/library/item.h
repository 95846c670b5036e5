#pragma once
// One saved capture and its media files.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/timestamp.h"

namespace tessary {

enum class AssetKind { Image, Live, Video };
enum class ItemStatus { Pending, Ready, Failed };

// "image", "live", "video" / "pending", "ready", "failed": the stored texts, exact case.
std::string_view asset_kind_text(AssetKind kind);
std::string_view item_status_text(ItemStatus status);
std::optional<AssetKind> asset_kind_from_text(std::string_view text);
std::optional<ItemStatus> item_status_from_text(std::string_view text);

struct Asset {
  AssetKind kind = AssetKind::Image;
  std::string file;  // relative to the library folder, "/" separators: media/<item id>/<file name>
  std::optional<std::string> videoFile;  // the video part of a live asset
  bool operator==(const Asset&) const = default;
};

// The inbox: the folder of every new item unless a capture target says otherwise.
inline constexpr std::string_view kDefaultCollection = "收件箱";
inline std::string default_collection() {
  return std::string(kDefaultCollection);
}

struct Item {
  std::string id;   // lowercase hyphenated UUID v4 for items this program makes
  std::string url;  // the normalised link; empty for a text item
  std::string title;
  std::string text;
  std::string sourceName;
  std::optional<std::string> author;
  Timestamp createdAt{};
  ItemStatus status = ItemStatus::Pending;
  std::optional<std::string> error;
  std::vector<Asset> assets;
  std::string collection = default_collection();
  std::vector<std::string> tags;
  bool favorite = false;
  std::optional<std::string> likeCount;
  std::optional<std::string> commentCount;
  bool operator==(const Item&) const = default;
};

}  // namespace tessary
