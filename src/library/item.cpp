/*
 * Maps asset kinds and item statuses to the texts stored in the files and back; reading back gives
 * none for any text that is not an exact, case-sensitive match.
 */
#include "library/item.h"

namespace tessary {

std::string_view asset_kind_text(AssetKind kind) {
  switch (kind) {
    case AssetKind::Image:
      return "image";
    case AssetKind::Live:
      return "live";
    case AssetKind::Video:
      return "video";
  }
  // Reached only for a value outside the enumerators; it is written as "image", the same as Image.
  return "image";
}

std::string_view item_status_text(ItemStatus status) {
  switch (status) {
    case ItemStatus::Pending:
      return "pending";
    case ItemStatus::Ready:
      return "ready";
    case ItemStatus::Failed:
      return "failed";
  }
  return "pending";
}

std::optional<AssetKind> asset_kind_from_text(std::string_view text) {
  if (text == "image") return AssetKind::Image;
  if (text == "live") return AssetKind::Live;
  if (text == "video") return AssetKind::Video;
  return std::nullopt;
}

std::optional<ItemStatus> item_status_from_text(std::string_view text) {
  if (text == "pending") return ItemStatus::Pending;
  if (text == "ready") return ItemStatus::Ready;
  if (text == "failed") return ItemStatus::Failed;
  return std::nullopt;
}

}  // namespace tessary
