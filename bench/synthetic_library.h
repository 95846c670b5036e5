// Synthetic libraries for the benchmarks: about 1 KB per item in items.json.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "library/item_json.h"
#include "library/new_item.h"

namespace tessary::bench {

// A Chinese note of a few sentences, three images (the last a live photo), two tags.
inline Item synthetic_item(int n) {
  // Each item gets a distinct nine-digit number in its source URL, counting up from 100000000.
  Item item =
      new_item("https://www.xiaohongshu.com/explore/" + std::to_string(100000000 + n), "小红书");
  item.title = "周末去海边的第" + std::to_string(n) + "次旅行 \"记录\"";
  item.text.clear();
  for (int k = 0; k < 5; ++k) item.text += "今天天气很好，我们沿着海岸线走了很久。\n";
  item.text += "#旅行# #海边# tab\there";
  item.author = "作者" + std::to_string(n % 500);
  // Spreads creation times back by up to 99999 seconds; for n = 3000, 111000 % 100000 = 11000
  // seconds earlier.
  item.createdAt -= std::chrono::seconds(n * 37 % 100000);
  // Every 50th item, starting with item 0, is a failure with an error message.
  item.status = n % 50 == 0 ? ItemStatus::Failed : ItemStatus::Ready;
  if (item.status == ItemStatus::Failed) item.error = "网络错误";
  for (int a = 1; a <= 3; ++a) {
    // Assets 1 and 2 are images; asset 3 is a live photo with a .mov beside its .jpg.
    item.assets.push_back(
        {a == 3 ? AssetKind::Live : AssetKind::Image,
         "media/" + item.id + "/" + std::to_string(a) + ".jpg",
         a == 3 ? std::optional<std::string>("media/" + item.id + "/3.mov") : std::nullopt});
  }
  item.tags = {"旅行", "tag" + std::to_string(n % 20)};
  // Every 7th item, item 0 included, is a favourite.
  item.favorite = n % 7 == 0;
  item.likeCount = "1.2万";
  item.commentCount = std::to_string(n % 1000);
  return item;
}

inline std::vector<Item> synthetic_items(int count) {
  std::vector<Item> items;
  items.reserve(static_cast<std::size_t>(count));
  for (int n = 0; n < count; ++n) items.push_back(synthetic_item(n));
  return items;
}

inline void write_items_json(const std::filesystem::path& dir, const std::vector<Item>& items) {
  // Writes in binary mode, so the pretty-printed text reaches items.json byte for byte.
  std::ofstream(dir / "items.json", std::ios::binary) << items_pretty_text(items);
}

}  // namespace tessary::bench
