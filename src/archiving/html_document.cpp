/*
 * Wraps Modest so that the rest of the program can parse a page and run CSS selector lists over
 * it. The constructor builds the tree with myhtml and drops top-level doctype nodes. `select`
 * first applies a text check for malformed lists that mycss accepts, then parses the list with
 * mycss and matches it with the finder. Matches are sorted into document order and deduplicated
 * through a node-order map built once on demand. The mycss and finder objects are created at the
 * first query and kept in `Impl`. `HtmlElement` holds raw nodes of the document's tree, so
 * elements and the views they return are usable only while their `HtmlDocument` lives.
 */
#include "archiving/html_document.h"

#include "common/html_parse.h"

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
  // Traces: "href" is a name with nothing after it, so it is true. "a=" has no value after '=', so
  // it is false. In "a ~= 'v' i" the name loop stops at the space before the two-character
  // operator "~=", and a value follows.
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
  // One character before '=' is stepped over as the first half of an operator such as "~=" or
  // "|=".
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
  // `open` is a stack of '[' and '(' not yet closed. `bracket_start` marks where the current
  // attribute selector's inside begins.
  std::vector<char> open;
  std::size_t bracket_start = 0;
  // Starting as ',' makes an empty list, or a list that starts with a comma, fail the same way as
  // one after a comma.
  char last = ',';  // the last significant character outside brackets and parentheses
  for (std::size_t at = 0; at < list.size(); ++at) {
    const char c = list[at];
    // A backslash escapes the next character, which counts as ordinary selector text, so "a\>b"
    // holds no combinator.
    if (c == '\\') {
      ++at;
      last = 'x';
      continue;
    }
    // A quoted string is skipped up to its matching quote, honouring backslash escapes. A string
    // with no closing quote makes the whole list fail.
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
      // Parentheses holding nothing or only white space, as in ":not()" or ":is(  )", fail.
      if (c == '(' && at + 1 < list.size()) {
        std::size_t i = at + 1;
        while (i < list.size() && is_space(list[i])) ++i;
        if (i < list.size() && list[i] == ')') return false;
      }
      continue;
    }
    if (c == ']' || c == ')') {
      // A closing bracket must match the last one opened, so "a[x)" and "a)" fail.
      if (open.empty() || open.back() != (c == ']' ? '[' : '(')) return false;
      open.pop_back();
      if (c == ']' && !attribute_well_formed(list.substr(bracket_start, at - bracket_start))) {
        return false;
      }
      last = 'x';
      continue;
    }
    // Characters inside brackets or parentheses, and spaces, do not count for the comma and
    // combinator checks. So "a > b" compares '>' with 'a'.
    if (!open.empty() || is_space(c)) continue;
    // Examples: "a > > b" fails because '>' follows '>'. "a, , b" fails because ',' follows ','.
    // "a + , b" fails because ',' follows '+'.
    if ((c == ',' || is_combinator(c)) && (last == ',' || is_combinator(last))) {
      // "a > > b", "a, , b", "> a" at the start of a list entry is left to mycss.
      if (!(is_combinator(c) && last == ',')) return false;
    }
    last = c;
  }
  // Traces: "" ends with `last` still ',' and fails. "a >" fails, "a," fails, and "a" passes.
  return open.empty() && last != ',' && !is_combinator(last);
}

}  // namespace

// Owns every Modest object of one document. `tree` stays null when parsing could not start, and
// every query then gives none.
struct HtmlDocument::Impl {
  myhtml_t* parser = nullptr;
  myhtml_tree_t* tree = nullptr;
  mycss_t* css = nullptr;
  mycss_entry_t* css_entry = nullptr;
  modest_finder_t* finder = nullptr;
  // Position of every node in document order, built at the first query that needs it.
  std::unordered_map<const myhtml_tree_node_t*, std::size_t> order;

  // Objects are destroyed in the reverse order of creation: the finder, the CSS objects, then the
  // tree and the parser.
  ~Impl() {
    if (finder) modest_finder_destroy(finder, true);
    if (css_entry) mycss_entry_destroy(css_entry, true);
    if (css) mycss_destroy(css, true);
    if (tree) myhtml_tree_destroy(tree);
    if (parser) myhtml_destroy(parser);
  }

  // Creates the CSS parser, its entry and the finder on the first query and keeps them for later
  // ones. A non-null `finder` means all three are ready.
  bool ready_for_queries() {
    if (finder) return true;
    css = mycss_create();
    if (!css || mycss_init(css) != MyCSS_STATUS_OK) return false;
    css_entry = mycss_entry_create();
    if (!css_entry || mycss_entry_init(css, css_entry) != MyCSS_STATUS_OK) return false;
    finder = modest_finder_create_simple();
    return finder != nullptr;
  }

  // Numbers every node, the document node included, in a pre-order depth-first walk. A non-empty
  // `order` means the walk is done, so it runs once per document.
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

// If the parser or tree cannot be set up, `tree` is left null and the document answers every query
// with none.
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
  parse_html_bounded(impl_->tree, html);
  // The doctype is no element, but the finder would count it as a sibling of the root element in
  // :nth-child and the like; it plays no other part here.
  myhtml_tree_node_t* node = myhtml_node_child(myhtml_tree_get_document(impl_->tree));
  // Only the document's direct children are checked. `next` is taken before a deletion so the walk
  // can go on after it.
  while (node) {
    myhtml_tree_node_t* next = myhtml_node_next(node);
    if (myhtml_node_tag_id(node) == MyHTML_TAG__DOCTYPE) myhtml_node_delete(node);
    node = next;
  }
}

HtmlDocument::~HtmlDocument() = default;

// Uses its own short-lived CSS objects, so it needs no document and leaves none behind.
bool selector_list_parses(std::string_view selectors) {
  if (!selector_list_well_formed(selectors)) return false;
  mycss_t* css = mycss_create();
  mycss_entry_t* entry = nullptr;
  bool parses = false;
  if (css && mycss_init(css) == MyCSS_STATUS_OK) {
    entry = mycss_entry_create();
    if (entry && mycss_entry_init(css, entry) == MyCSS_STATUS_OK) {
      mystatus_t status = 0;
      mycss_selectors_t* parser = mycss_entry_selectors(entry);
      mycss_selectors_list_t* list = mycss_selectors_parse(
          parser, MyENCODING_UTF_8, selectors.data(), selectors.size(), &status);
      if (list) {
        // A list passes only with an OK status, no bad-selector flag, and at least one entry.
        parses = status == MyCSS_STATUS_OK && !(list->flags & MyCSS_SELECTORS_FLAGS_SELECTOR_BAD) &&
                 list->entries_list_length != 0;
        mycss_selectors_list_destroy(parser, list, true);
      }
    }
  }
  if (entry) mycss_entry_destroy(entry, true);
  if (css) mycss_destroy(css, true);
  return parses;
}

std::optional<std::vector<HtmlElement>> HtmlDocument::select(std::string_view selectors) const {
  Impl& d = *impl_;
  // The cheap checks come before `ready_for_queries`, so a bad selector or an empty document never
  // creates the CSS objects.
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
  // The matches are copied out of the finder's collection before it is destroyed.
  if (found) nodes.assign(found->list, found->list + found->length);
  myhtml_collection_destroy(found);
  // The entry count is read here because `list` is destroyed on the next line.
  const bool several = list->entries_list_length > 1;
  mycss_selectors_list_destroy(parser, list, true);
  // For "a, b", an element matching both entries comes back twice from the finder. Sorting by the
  // numbering puts the copies next to each other, so `unique` keeps one.
  if (several && nodes.size() > 1) {
    // The finder answers selector by selector; put the elements in document order, each once.
    d.number_nodes();
    std::sort(nodes.begin(), nodes.end(),
              [&](const myhtml_tree_node_t* a, const myhtml_tree_node_t* b) {
                // Every found node belongs to this tree, which `number_nodes` has fully numbered,
                // so `at` finds each one.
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
  // The name is passed with its length, so it need not be NUL-terminated.
  myhtml_tree_attr_t* attr = myhtml_attribute_by_key(node_, name.data(), name.size());
  if (!attr) return std::nullopt;
  std::size_t length = 0;
  const char* value = myhtml_attribute_value(attr, &length);
  // A present attribute without a value gives an empty view rather than none.
  if (!value) return std::string_view{};
  return std::string_view(value, length);
}

// Walks the element's descendants in pre-order, not counting the element itself, and keeps the
// text nodes at any depth.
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
