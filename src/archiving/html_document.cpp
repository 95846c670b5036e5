#include "archiving/html_document.h"

#include <modest/finder/finder.h>
#include <mycss/entry.h>
#include <mycss/mycss.h>
#include <mycss/selectors/init.h>
#include <mycss/selectors/list.h>
#include <myhtml/myhtml.h>
#include <myhtml/token.h>
#include <myhtml/tree.h>

#include <algorithm>
#include <array>
#include <unordered_map>

namespace tessary {
namespace {

bool is_combinator(char c) {
  return c == '>' || c == '+' || c == '~';
}
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// An attribute selector's inside ("name", "name=value", "name ~= 'v' i"): a name, and when an
// operator follows, a value after it.
bool attribute_well_formed(std::string_view inside) {
  std::size_t at = 0;
  while (at < inside.size() && is_space(inside[at])) ++at;
  const std::size_t name_start = at;
  while (at < inside.size() && !is_space(inside[at]) && inside[at] != '=' &&
         !(std::string_view("~|^$*").find(inside[at]) != std::string_view::npos &&
           at + 1 < inside.size() && inside[at + 1] == '=')) {
    ++at;
  }
  if (at == name_start) return false;
  while (at < inside.size() && is_space(inside[at])) ++at;
  if (at == inside.size()) return true;
  if (inside[at] != '=') ++at;
  if (at >= inside.size() || inside[at] != '=') return false;
  ++at;
  while (at < inside.size() && is_space(inside[at])) ++at;
  return at < inside.size();
}

// Faults of a selector list that mycss lets pass: an unclosed bracket, parenthesis or string, an
// attribute selector without its value, empty parentheses, and a combinator or comma with no
// selector after it (or a comma with none before it).
bool selector_list_well_formed(std::string_view list) {
  std::vector<char> open;
  std::size_t bracket_start = 0;
  char last = ',';  // the last significant character outside brackets and parentheses
  for (std::size_t at = 0; at < list.size(); ++at) {
    const char c = list[at];
    if (c == '\\') {
      ++at;
      last = 'x';
      continue;
    }
    if (c == '"' || c == '\'') {
      const std::size_t close = [&] {
        for (std::size_t i = at + 1; i < list.size(); ++i) {
          if (list[i] == '\\') {
            ++i;
          } else if (list[i] == c) {
            return i;
          }
        }
        return std::string_view::npos;
      }();
      if (close == std::string_view::npos) return false;
      at = close;
      last = 'x';
      continue;
    }
    if (c == '[' || c == '(') {
      open.push_back(c);
      if (c == '[') bracket_start = at + 1;
      if (c == '(' && at + 1 < list.size()) {
        std::size_t i = at + 1;
        while (i < list.size() && is_space(list[i])) ++i;
        if (i < list.size() && list[i] == ')') return false;
      }
      continue;
    }
    if (c == ']' || c == ')') {
      if (open.empty() || open.back() != (c == ']' ? '[' : '(')) return false;
      open.pop_back();
      if (c == ']' && !attribute_well_formed(list.substr(bracket_start, at - bracket_start))) {
        return false;
      }
      last = 'x';
      continue;
    }
    if (!open.empty() || is_space(c)) continue;
    if ((c == ',' || is_combinator(c)) && (last == ',' || is_combinator(last))) {
      // "a > > b", "a, , b", "> a" at the start of a list entry is left to mycss.
      if (!(is_combinator(c) && last == ',')) return false;
    }
    last = c;
  }
  return open.empty() && last != ',' && !is_combinator(last);
}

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

struct HtmlDocument::Impl {
  myhtml_t* parser = nullptr;
  myhtml_tree_t* tree = nullptr;
  mycss_t* css = nullptr;
  mycss_entry_t* css_entry = nullptr;
  modest_finder_t* finder = nullptr;
  // Position of every node in document order, built at the first query that needs it.
  std::unordered_map<const myhtml_tree_node_t*, std::size_t> order;

  ~Impl() {
    if (finder) modest_finder_destroy(finder, true);
    if (css_entry) mycss_entry_destroy(css_entry, true);
    if (css) mycss_destroy(css, true);
    if (tree) myhtml_tree_destroy(tree);
    if (parser) myhtml_destroy(parser);
  }

  bool ready_for_queries() {
    if (finder) return true;
    css = mycss_create();
    if (!css || mycss_init(css) != MyCSS_STATUS_OK) return false;
    css_entry = mycss_entry_create();
    if (!css_entry || mycss_entry_init(css, css_entry) != MyCSS_STATUS_OK) return false;
    finder = modest_finder_create_simple();
    return finder != nullptr;
  }

  void number_nodes() {
    if (!order.empty()) return;
    std::size_t next = 0;
    myhtml_tree_node_t* node = myhtml_tree_get_document(tree);
    while (node) {
      order.emplace(node, next++);
      if (myhtml_tree_node_t* child = myhtml_node_child(node)) {
        node = child;
        continue;
      }
      while (node && !myhtml_node_next(node)) node = myhtml_node_parent(node);
      if (node) node = myhtml_node_next(node);
    }
  }
};

HtmlDocument::HtmlDocument(std::string_view html) : impl_(std::make_unique<Impl>()) {
  impl_->parser = myhtml_create();
  if (!impl_->parser ||
      myhtml_init(impl_->parser, MyHTML_OPTIONS_PARSE_MODE_SINGLE, 1, 0) != MyHTML_STATUS_OK) {
    return;
  }
  impl_->tree = myhtml_tree_create();
  if (!impl_->tree || myhtml_tree_init(impl_->tree, impl_->parser) != MyHTML_STATUS_OK) {
    if (impl_->tree) myhtml_tree_destroy(impl_->tree);
    impl_->tree = nullptr;
    return;
  }
  ParseGuard guard;
  myhtml_callback_before_token_done_set(impl_->tree, &ParseGuard::before_token, &guard);
  myhtml_parse(impl_->tree, MyENCODING_UTF_8, html.data(), html.size());
  myhtml_callback_before_token_done_set(impl_->tree, nullptr, nullptr);
  // The doctype is no element, but the finder would count it as a sibling of the root element in
  // :nth-child and the like; it plays no other part here.
  myhtml_tree_node_t* node = myhtml_node_child(myhtml_tree_get_document(impl_->tree));
  while (node) {
    myhtml_tree_node_t* next = myhtml_node_next(node);
    if (myhtml_node_tag_id(node) == MyHTML_TAG__DOCTYPE) myhtml_node_delete(node);
    node = next;
  }
}

HtmlDocument::~HtmlDocument() = default;

std::optional<std::vector<HtmlElement>> HtmlDocument::select(std::string_view selectors) const {
  Impl& d = *impl_;
  if (!d.tree || !selector_list_well_formed(selectors) || !d.ready_for_queries()) {
    return std::nullopt;
  }
  mystatus_t status = 0;
  mycss_selectors_t* parser = mycss_entry_selectors(d.css_entry);
  mycss_selectors_list_t* list =
      mycss_selectors_parse(parser, MyENCODING_UTF_8, selectors.data(), selectors.size(), &status);
  if (!list) return std::nullopt;
  if (status != MyCSS_STATUS_OK || (list->flags & MyCSS_SELECTORS_FLAGS_SELECTOR_BAD) ||
      list->entries_list_length == 0) {
    mycss_selectors_list_destroy(parser, list, true);
    return std::nullopt;
  }
  myhtml_collection_t* found = nullptr;
  modest_finder_by_selectors_list(d.finder, myhtml_tree_get_document(d.tree), list, &found);
  std::vector<myhtml_tree_node_t*> nodes;
  if (found) nodes.assign(found->list, found->list + found->length);
  myhtml_collection_destroy(found);
  const bool several = list->entries_list_length > 1;
  mycss_selectors_list_destroy(parser, list, true);
  if (several && nodes.size() > 1) {
    // The finder answers selector by selector; put the elements in document order, each once.
    d.number_nodes();
    std::sort(nodes.begin(), nodes.end(),
              [&](const myhtml_tree_node_t* a, const myhtml_tree_node_t* b) {
                return d.order.at(a) < d.order.at(b);
              });
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  }
  std::vector<HtmlElement> out;
  out.reserve(nodes.size());
  for (myhtml_tree_node_t* node : nodes) out.emplace_back(node);
  return out;
}

std::optional<std::string_view> HtmlElement::attribute(std::string_view name) const {
  myhtml_tree_attr_t* attr = myhtml_attribute_by_key(node_, name.data(), name.size());
  if (!attr) return std::nullopt;
  std::size_t length = 0;
  const char* value = myhtml_attribute_value(attr, &length);
  if (!value) return std::string_view{};
  return std::string_view(value, length);
}

std::vector<std::string_view> HtmlElement::text_nodes() const {
  std::vector<std::string_view> out;
  myhtml_tree_node_t* node = myhtml_node_child(node_);
  while (node) {
    if (myhtml_node_tag_id(node) == MyHTML_TAG__TEXT) {
      std::size_t length = 0;
      const char* text = myhtml_node_text(node, &length);
      if (text) out.emplace_back(text, length);
    }
    if (myhtml_tree_node_t* child = myhtml_node_child(node)) {
      node = child;
      continue;
    }
    while (node && node != node_ && !myhtml_node_next(node)) node = myhtml_node_parent(node);
    if (!node || node == node_) break;
    node = myhtml_node_next(node);
  }
  return out;
}

}  // namespace tessary
