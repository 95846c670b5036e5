#pragma once
// One saved capture and its media files.
#include <optional>
#include <string>
#include <vector>

namespace tessary {

enum class AssetKind { Image, Live, Video };
enum class ItemStatus { Pending, Ready, Failed };

struct Asset {
  AssetKind kind = AssetKind::Image;
  std::string file;  // relative to the library folder, "/" separators: media/<item id>/<file name>
  std::optional<std::string> videoFile;
  bool operator==(const Asset&) const = default;
};

struct Item {
  std::string id;
  std::string url;
  std::string title;
  std::string text;
  std::string sourceName;
  std::optional<std::string> author;
  std::string createdAt;  // RFC 3339, UTC
  ItemStatus status = ItemStatus::Pending;
  std::optional<std::string> error;
  std::vector<Asset> assets;
  std::string collection = "收件箱";
  std::vector<std::string> tags;
  bool favorite = false;
  std::optional<std::string> likeCount;
  std::optional<std::string> commentCount;
  bool operator==(const Item&) const = default;
};

}  // namespace tessary
