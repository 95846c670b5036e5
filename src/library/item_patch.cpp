/*
 * Turns the JSON argument of an item update into an ItemPatch and applies it to an Item.
 * read_item_patch takes either an object whose values are looked up by the five names in kFields,
 * or an array of exactly five values in that same order. Both forms hand each value to read_field
 * by its position, which picks that slot's reader. A null or absent value leaves its slot empty,
 * so apply_item_patch changes only the fields that were given.
 */
#include "library/item_patch.h"

#include <fmt/format.h>

#include "app/command_args.h"
#include "common/unicode_text.h"
#include "library/tags.h"

namespace tessary {
namespace {

// Null leaves `out` untouched, so it means no change. Any other value that is not a string fails
// with the type message.
Result<void> read_text(const Json& v, std::optional<std::string>& out) {
  if (v.is_null()) return {};
  if (!v.is_string()) return fail(invalid_type(v, "a string"));
  out = v.get<std::string>();
  return {};
}

Result<void> read_bool(const Json& v, std::optional<bool>& out) {
  if (v.is_null()) return {};
  if (!v.is_boolean()) return fail(invalid_type(v, "a boolean"));
  out = v.get<bool>();
  return {};
}

// The list is built aside and stored only once every entry has proved to be a string. A failure
// part-way leaves `out` as it was.
Result<void> read_list(const Json& v, std::optional<std::vector<std::string>>& out) {
  if (v.is_null()) return {};
  if (!v.is_array()) return fail(invalid_type(v, "a sequence"));
  std::vector<std::string> list;
  for (const Json& e : v) {
    if (!e.is_string()) return fail(invalid_type(e, "a string"));
    list.push_back(e.get<std::string>());
  }
  out = std::move(list);
  return {};
}

// The index is the position in kFields and in the array form: 0 collection, 1 tags, 2 favorite, 3
// title, anything else text. kFields must keep this order.
Result<void> read_field(ItemPatch& patch, int index, const Json& v) {
  switch (index) {
    case 0:
      return read_text(v, patch.collection);
    case 1:
      return read_list(v, patch.tags);
    case 2:
      return read_bool(v, patch.favorite);
    case 3:
      return read_text(v, patch.title);
    default:
      return read_text(v, patch.text);
  }
}

constexpr std::string_view kFields[] = {"collection", "tags", "favorite", "title", "text"};

}  // namespace

Result<ItemPatch> read_item_patch(const Json& value) {
  ItemPatch patch;
  if (value.is_object()) {
    // Keys other than these five are never looked at, so they are ignored. The first field that
    // fails stops the read.
    for (int i = 0; i < 5; ++i) {
      auto it = value.find(kFields[i]);
      if (it == value.end()) continue;
      if (auto r = read_field(patch, i, *it); !r) return fail(r.error());
    }
    return patch;
  }
  if (value.is_array()) {
    // The array form needs exactly five entries. For example, [null, ["a"], true, null, null] sets
    // only tags and favorite.
    if (value.size() != 5) {
      return fail(fmt::format("invalid length {}, expected struct ItemPatch with 5 elements",
                              value.size()));
    }
    for (int i = 0; i < 5; ++i) {
      if (auto r = read_field(patch, i, value[static_cast<std::size_t>(i)]); !r)
        return fail(r.error());
    }
    return patch;
  }
  return fail(invalid_type(value, "struct ItemPatch"));
}

void apply_item_patch(Item& item, const ItemPatch& patch) {
  if (patch.collection) {
    // A collection that trims to nothing keeps the item's old one. Otherwise the trimmed text is
    // stored.
    const std::string_view folder = trim_unicode(*patch.collection);
    if (!folder.empty()) item.collection = std::string(folder);
  }
  if (patch.tags) item.tags = normalize_tags(*patch.tags);
  if (patch.favorite) item.favorite = *patch.favorite;
  if (patch.title) item.title = *patch.title;
  if (patch.text) item.text = *patch.text;
}

}  // namespace tessary
