#include "common/html_parse.h"

#include <myhtml/myhtml.h>
#include <myhtml/token.h>
#include <myhtml/tree.h>

#include <array>
#include <cstddef>
#include <unordered_map>

namespace tessary {
namespace {

// Limits on the tree builder's work (see the header).
constexpr std::size_t kMaxOpenElements = 512;
constexpr std::size_t kMaxFormattingEntries = 64;
constexpr unsigned kMaxTextAppends = 16;

// The elements the tree builder keeps in its list of formatting elements, to reopen them.
bool is_formatting_tag(myhtml_tag_id_t tag) {
  switch (tag) {
    case MyHTML_TAG_A:
    case MyHTML_TAG_B:
    case MyHTML_TAG_BIG:
    case MyHTML_TAG_CODE:
    case MyHTML_TAG_EM:
    case MyHTML_TAG_FONT:
    case MyHTML_TAG_I:
    case MyHTML_TAG_NOBR:
    case MyHTML_TAG_S:
    case MyHTML_TAG_SMALL:
    case MyHTML_TAG_STRIKE:
    case MyHTML_TAG_STRONG:
    case MyHTML_TAG_TT:
    case MyHTML_TAG_U:
      return true;
    default:
      return false;
  }
}

bool is_table_part(myhtml_tree_node_t* node) {
  if (!node || myhtml_node_namespace(node) != MyHTML_NAMESPACE_HTML) return false;
  switch (myhtml_node_tag_id(node)) {
    case MyHTML_TAG_TABLE:
    case MyHTML_TAG_TBODY:
    case MyHTML_TAG_TFOOT:
    case MyHTML_TAG_THEAD:
    case MyHTML_TAG_TR:
      return true;
    default:
      return false;
  }
}

std::size_t text_length(myhtml_tree_node_t* node) {
  std::size_t length = 0;
  myhtml_node_text(node, &length);
  return length;
}

// Runs before each token reaches the tree builder (single-threaded parsing calls it between
// tokens, with the builder's open elements and lists as the tokens so far left them): drops start
// tags that would open elements too deep, and ends a text node that keeps taking appended pieces.
class ParseGuard {
 public:
  static void* before_token(myhtml_tree_t* tree, myhtml_token_node_t* token, void* self) {
    auto& guard = *static_cast<ParseGuard*>(self);
    guard.end_grown_text(tree);
    guard.drop_deep_tag(tree, token);
    guard.watch_text_targets(tree);
    return self;
  }

 private:
  struct Watched {
    myhtml_tree_node_t* node = nullptr;
    std::size_t length = 0;
  };

  // A tag read as a comment opens and closes nothing; its name becomes the comment's text.
  static void read_as_comment(myhtml_token_node_t* token) {
    token->tag_id = MyHTML_TAG__COMMENT;
    token->type = MyHTML_TOKEN_TYPE_COMMENT;
    token->attr_first = nullptr;
    token->attr_last = nullptr;
  }

  void drop_deep_tag(myhtml_tree_t* tree, myhtml_token_node_t* token) {
    const myhtml_tag_id_t tag = token->tag_id;
    if (tag == MyHTML_TAG__UNDEF || tag == MyHTML_TAG__TEXT || tag == MyHTML_TAG__COMMENT ||
        tag == MyHTML_TAG__DOCTYPE || tag == MyHTML_TAG__END_OF_FILE) {
      return;
    }
    // Inside a script, style, title or text area only its own end tag may end the text.
    if (tree->insert_mode == MyHTML_INSERTION_MODE_TEXT) return;
    if (token->type & MyHTML_TOKEN_TYPE_CLOSE) {
      const auto it = dropped_.find(tag);
      if (it == dropped_.end()) return;
      if (--it->second == 0) dropped_.erase(it);
      read_as_comment(token);
      return;
    }
    const std::size_t formatting = tree->active_formatting->length;
    if (tree->open_elements->length < kMaxOpenElements && formatting < kMaxOpenElements &&
        !(formatting >= kMaxFormattingEntries && is_formatting_tag(tag))) {
      return;
    }
    ++dropped_[tag];
    read_as_comment(token);
  }

  // The text node that text would be appended to now, in place or (inside a table) before the
  // table; none when text would start a new node.
  static Watched text_target(myhtml_tree_t* tree, bool foster_parenting) {
    const bool before = tree->foster_parenting;
    tree->foster_parenting = foster_parenting;
    myhtml_tree_insertion_mode mode = MyHTML_TREE_INSERTION_MODE_DEFAULT;
    myhtml_tree_node_t* place = myhtml_tree_appropriate_place_inserting(tree, nullptr, &mode);
    tree->foster_parenting = before;
    if (!place) return {};
    myhtml_tree_node_t* node = mode == MyHTML_TREE_INSERTION_MODE_BEFORE ? myhtml_node_prev(place)
                               : mode == MyHTML_TREE_INSERTION_MODE_AFTER
                                   ? place
                                   : myhtml_node_last_child(place);
    if (!node || myhtml_node_tag_id(node) != MyHTML_TAG__TEXT) return {};
    return {node, text_length(node)};
  }

  void watch_text_targets(myhtml_tree_t* tree) {
    watched_ = {};
    if (tree->open_elements->length == 0) return;
    watched_[0] = text_target(tree, false);
    if (is_table_part(myhtml_tree_current_node(tree))) watched_[1] = text_target(tree, true);
  }

  // Every piece appended to a text node copies the whole node, so a node that has taken enough
  // of them is ended with an empty comment, and the next piece starts a new node.
  void end_grown_text(myhtml_tree_t* tree) {
    for (std::size_t i = 0; i < watched_.size(); ++i) {
      myhtml_tree_node_t* node = watched_[i].node;
      if (!node || (i > 0 && node == watched_[0].node)) continue;
      if (text_length(node) == watched_[i].length) continue;
      if (++appends_[node] < kMaxTextAppends) continue;
      appends_.erase(node);
      myhtml_tree_node_t* end =
          myhtml_node_create(tree, MyHTML_TAG__COMMENT, MyHTML_NAMESPACE_HTML);
      myhtml_node_text_set(end, "", 0, MyENCODING_UTF_8);
      myhtml_node_insert_after(node, end);
    }
  }

  // Start tags read as comments, by tag: as many end tags of each are read so too.
  std::unordered_map<myhtml_tag_id_t, std::size_t> dropped_;
  std::unordered_map<myhtml_tree_node_t*, unsigned> appends_;  // pieces appended per text node
  std::array<Watched, 2> watched_;
};

}  // namespace

void parse_html_bounded(myhtml_tree_t* tree, std::string_view html) {
  ParseGuard guard;
  myhtml_callback_before_token_done_set(tree, &ParseGuard::before_token, &guard);
  myhtml_parse(tree, MyENCODING_UTF_8, html.data(), html.size());
  myhtml_callback_before_token_done_set(tree, nullptr, nullptr);
}

}  // namespace tessary
