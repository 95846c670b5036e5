/*
 * Writes items and the collections object as JSON through one ItemWriter, whose `pretty` flag
 * chooses between no white space and line breaks with two spaces per level added to a base indent.
 * Members are written in one fixed order. Every open must be matched by a close, because
 * indent_level_ is what newline uses. Free texts go through append_json_string, while keys and the
 * enum texts are copied as they stand.
 */
#include "library/item_json.h"

#include "common/json_text.h"
#include "library/large_buffer.h"

namespace tessary {
namespace {

// One writer for both forms: `pretty` adds the line breaks and two-space indentation.
class ItemWriter {
 public:
  // `indent` is the column of the line the value starts on; nested lines go two spaces further per
  // open bracket.
  ItemWriter(std::string& out, bool pretty, int indent)
      : out_(out), pretty_(pretty), indent_(indent) {}

  void item(const Item& item) {
    open('{');
    // Only the first key passes `true`, which leaves out the comma before it.
    key("id", true);
    append_json_string(out_, item.id);
    key("url");
    append_json_string(out_, item.url);
    key("title");
    append_json_string(out_, item.title);
    key("text");
    append_json_string(out_, item.text);
    key("sourceName");
    append_json_string(out_, item.sourceName);
    key("author");
    optional_text(item.author);
    key("createdAt");
    out_.push_back('"');
    append_rfc3339_utc(out_, item.createdAt);
    out_.push_back('"');
    key("status");
    // Status and kind texts are fixed lowercase words, so they are quoted without escaping.
    plain_text(item_status_text(item.status));
    key("error");
    optional_text(item.error);
    key("assets");
    // An empty list is written "[]" even in the pretty form; open and close would otherwise put a
    // line break and indent between the brackets.
    if (item.assets.empty()) {
      out_ += "[]";
    } else {
      open('[');
      bool first = true;
      for (const Asset& asset : item.assets) {
        element(first);
        first = false;
        this->asset(asset);
      }
      close(']');
    }
    key("collection");
    append_json_string(out_, item.collection);
    key("tags");
    text_list(item.tags);
    key("favorite");
    out_ += item.favorite ? "true" : "false";
    key("likeCount");
    optional_text(item.likeCount);
    key("commentCount");
    optional_text(item.commentCount);
    close('}');
  }

  void collections(const Collections& c) {
    open('{');
    key("folders", true);
    text_list(c.folders);
    key("tags");
    text_list(c.tags);
    close('}');
  }

  // Before each element but the first, a comma; then, in the pretty form, the line break and
  // indent of the current level.
  void element(bool first) {
    if (!first) out_.push_back(',');
    newline();
  }
  void open(char bracket) {
    out_.push_back(bracket);
    ++indent_level_;
  }
  // The level drops before the line break, so the closing bracket lines up with the line its
  // opening bracket was on.
  void close(char bracket) {
    --indent_level_;
    newline();
    out_.push_back(bracket);
  }

 private:
  void asset(const Asset& a) {
    open('{');
    key("kind", true);
    plain_text(asset_kind_text(a.kind));
    key("file");
    append_json_string(out_, a.file);
    // videoFile is left out entirely when absent, unlike the item's optional members, which are
    // written as null.
    if (a.videoFile) {
      key("videoFile");
      append_json_string(out_, *a.videoFile);
    }
    close('}');
  }

  void text_list(const std::vector<std::string>& list) {
    if (list.empty()) {
      out_ += "[]";
      return;
    }
    open('[');
    bool first = true;
    for (const std::string& text : list) {
      element(first);
      first = false;
      append_json_string(out_, text);
    }
    close(']');
  }

  void key(std::string_view name, bool first = false) {
    if (!first) out_.push_back(',');
    newline();
    out_.push_back('"');
    out_ += name;
    out_ += pretty_ ? "\": " : "\":";
  }

  void newline() {
    if (!pretty_) return;
    out_.push_back('\n');
    // Example: indent 2 at level 1 gives 4 spaces, as for the members of each item in items.json.
    out_.append(static_cast<std::size_t>(indent_ + 2 * indent_level_), ' ');
  }

  void plain_text(std::string_view text) {
    out_.push_back('"');
    out_ += text;
    out_.push_back('"');
  }

  void optional_text(const std::optional<std::string>& text) {
    if (text) {
      append_json_string(out_, *text);
    } else {
      out_ += "null";
    }
  }

  std::string& out_;
  bool pretty_;
  int indent_;
  int indent_level_ = 0;
};

}  // namespace

// Adds 2 for the brackets, then per item a fixed 420 plus its id, url, title, text, source and
// folder, 64 per asset plus its file names, and 12 per tag plus its text. Author, error and the
// counts are not summed, so the figure only sizes a reservation.
std::size_t estimated_size(std::span<const Item> items) {
  std::size_t size = 2;
  for (const Item& item : items) {
    size += 420 + item.url.size() + item.title.size() + item.text.size() + item.id.size() +
            item.sourceName.size() + item.collection.size();
    for (const Asset& a : item.assets)
      size += 64 + a.file.size() + (a.videoFile ? a.videoFile->size() + 20 : 0);
    for (const std::string& t : item.tags) size += 12 + t.size();
  }
  return size;
}

void serialize_item(std::string& out, const Item& item) {
  ItemWriter(out, false, 0).item(item);
}

void serialize_item_pretty(std::string& out, const Item& item, int indent) {
  ItemWriter(out, true, indent).item(item);
}

std::string items_pretty_text(std::span<const Item> items) {
  std::string out;
  // Needed for the empty case: the loop below would otherwise leave "[\n]" instead of "[]".
  if (items.empty()) return "[]";
  // The extra 64 per item is added over the compact estimate to leave room for the pretty form's
  // white space.
  reserve_large(out, estimated_size(items) + items.size() * 64);
  out.push_back('[');
  bool first = true;
  for (const Item& item : items) {
    if (!first) out.push_back(',');
    first = false;
    // Each item starts on its own line at two spaces and is written with indent 2, so its members
    // sit at four.
    out += "\n  ";
    serialize_item_pretty(out, item, 2);
  }
  out += "\n]";
  return out;
}

std::string collections_pretty_text(const Collections& collections) {
  std::string out;
  // Base indent 0: the object starts the file, so its keys sit at two spaces.
  ItemWriter(out, true, 0).collections(collections);
  return out;
}

}  // namespace tessary
