/*
 * Parses the HTML with a single-threaded MyHTML parser and walks the tree depth first without
 * recursion, starting at the root element's first child and appending the bytes of each text node.
 */
#include "export/html_text.h"

#include "common/html_parse.h"

#include <myhtml/myhtml.h>
#include <myhtml/token.h>
#include <myhtml/tree.h>

#include <array>
#include <unordered_map>

namespace tessary {

std::string html_text(std::string_view html) {
  std::string out;
  myhtml_t* parser = myhtml_create();
  // Any setup failure returns the empty string, and the parser and tree are destroyed on every
  // path.
  if (!parser || myhtml_init(parser, MyHTML_OPTIONS_PARSE_MODE_SINGLE, 1, 0) != MyHTML_STATUS_OK) {
    if (parser) myhtml_destroy(parser);
    return out;
  }
  myhtml_tree_t* tree = myhtml_tree_create();
  if (tree && myhtml_tree_init(tree, parser) == MyHTML_STATUS_OK) {
    parse_html_bounded(tree, html);
    myhtml_tree_node_t* root = myhtml_tree_get_node_html(tree);
    myhtml_tree_node_t* node = root ? myhtml_node_child(root) : nullptr;
    bool first = true;
    while (node) {
      if (myhtml_node_tag_id(node) == MyHTML_TAG__TEXT) {
        std::size_t length = 0;
        const char* text = myhtml_node_text(node, &length);
        // n text nodes give n-1 newlines.
        if (!first) out.push_back('\n');
        if (text) out.append(text, length);
        first = false;
      }
      if (myhtml_tree_node_t* child = myhtml_node_child(node)) {
        node = child;
        continue;
      }
      while (node && node != root && !myhtml_node_next(node)) node = myhtml_node_parent(node);
      if (!node || node == root) break;
      node = myhtml_node_next(node);
    }
  }
  if (tree) myhtml_tree_destroy(tree);
  myhtml_destroy(parser);
  return out;
}

}  // namespace tessary
