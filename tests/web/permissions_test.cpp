/*
 * Checks the wildcard matcher and the permission set from resolved_permissions: which window
 * labels may call which operations, which URLs the opener scope accepts and the wording of
 * refusals. Grants depend on the exact operation name, the exact label and a local page origin.
 */
#include "web/permissions.h"

#include <gtest/gtest.h>

#include "web/wildcard.h"

namespace tessary {
namespace {

// A star matches any run of characters including none, a question mark exactly one, and the whole
// text must be covered; for example a*b*c fails on a-c-b because no c comes after the b.
TEST(Wildcard, MatchesWholeTextCaseSensitively) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {"main", "main", true},
      {"main", "mainx", false},
      {"main", "Main", false},
      {"*", "", true},
      {"https://*", "https://a/b?c", true},
      {"https://*", "https:/", false},
      {"a*b*c", "a-b-b-c", true},
      {"a*b*c", "a-c-b", false},
      {"?et", "pet", true},
      {"?et", "et", false},
      {"*.png", "x/y.png", true},
      {"*.png", "x/y.png.txt", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wildcard_match(c.pattern, c.text), c.matches) << c.pattern << " ~ " << c.text;
}

TEST(Permissions, GrantEachWindowItsOwnOperations) {
  const Permissions p = resolved_permissions();
  // Thirteen entries, one for each row below that grants main or pet anything.
  EXPECT_EQ(p.table().size(), 13u);
  // Granted to the window: main, pet.
  struct Row {
    const char* operation;
    bool main;
    bool pet;
  };
  const Row rows[] = {
      {"plugin:event|listen", true, true},
      {"plugin:event|unlisten", true, true},
      {"plugin:window|start_dragging", true, true},
      {"plugin:window|outer_position", true, true},
      {"plugin:window|toggle_maximize", true, true},
      {"plugin:window|set_theme", true, false},
      {"plugin:window|set_position", false, true},
      {"plugin:deep-link|get_current", true, false},
      {"plugin:dialog|open", true, false},
      {"plugin:dialog|save", true, false},
      {"plugin:dialog|message", true, false},
      {"plugin:opener|open_url", true, false},
      {"plugin:opener|reveal_item_in_dir", true, false},
      {"plugin:global-shortcut|register", false, false},
      {"plugin:window|close", false, false},
      {"plugin:opener|open_path", false, false},
      {"PLUGIN:dialog|open", false, false},
      {"get_settings", false, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(p.granted(r.operation, "main", PageOrigin::Local), r.main) << r.operation;
    EXPECT_EQ(p.granted(r.operation, "pet", PageOrigin::Local), r.pet) << r.operation;
    // A remote page never gets an operation, even one its window holds.
    EXPECT_FALSE(p.granted(r.operation, "main", PageOrigin::Remote)) << r.operation;
    EXPECT_FALSE(p.granted(r.operation, "pet", PageOrigin::Remote)) << r.operation;
    // Unknown labels and labels differing only in case are refused too.
    EXPECT_FALSE(p.granted(r.operation, "other", PageOrigin::Local)) << r.operation;
    EXPECT_FALSE(p.granted(r.operation, "Main", PageOrigin::Local)) << r.operation;
  }
}

TEST(Permissions, OpenerScopeAllowsWebMailAndPhoneLinksOnly) {
  const Permissions permissions = resolved_permissions();
  const UrlScope& scope = permissions.opener_scope();
  for (const char* url : {"https://example.com/a?b=c", "http://127.0.0.1:8080/", "mailto:a@b.c",
                          "tel:+491234", "https://", "mailto:"})
    EXPECT_TRUE(scope.allows(url)) << url;
  for (const char* url :
       {"HTTPS://example.com", "Http://example.com", "file:///etc/passwd", "ftp://example.com",
        "javascript:alert(1)", "obsidian://open", " https://example.com", "https:/example.com", ""})
    EXPECT_FALSE(scope.allows(url)) << url;
}

// The refusal text quotes the operation and puts the label in backticks; the URL refusal need only
// contain the URL.
TEST(Permissions, RefusalTextsNameTheOperationAndTheUrl) {
  EXPECT_EQ(not_allowed_text("plugin:dialog|open", "pet"),
            "plugin:dialog|open not allowed on window `pet`");
  EXPECT_NE(url_not_allowed_text("file:///x").find("file:///x"), std::string::npos);
}

}  // namespace
}  // namespace tessary
