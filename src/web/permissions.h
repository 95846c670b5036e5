#pragma once
// Which shell operations the page of each window may call, and the URL scope of the opener.
// Application commands carry no permissions: every local page may call every one of them.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

enum class PageOrigin { Local, Remote };

// One grant of an operation: the window label patterns it names and the origin it admits.
struct Grant {
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  PageOrigin origin = PageOrigin::Local;
};

// A list of URL patterns (shell-style wildcards, case-sensitive, whole text).
struct UrlScope {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
  // True when an allow pattern matches and no deny pattern does.
  bool allows(std::string_view url) const;
};

class Permissions {
 public:
  using Table = std::map<std::string, std::vector<Grant>, std::less<>>;
  Permissions(Table table, UrlScope opener_scope)
      : table_(std::move(table)), opener_scope_(std::move(opener_scope)) {}

  // True when a grant of the operation admits the origin and names the window.
  bool granted(std::string_view operation, std::string_view window_label, PageOrigin origin) const;
  const Table& table() const { return table_; }
  const UrlScope& opener_scope() const { return opener_scope_; }

 private:
  Table table_;
  UrlScope opener_scope_;
};

// The program's grants: the shell operations each window's page uses.
Permissions resolved_permissions();

// "{operation} not allowed on window `{label}`"
std::string not_allowed_text(std::string_view operation, std::string_view window_label);
// The opener's refusal of a URL outside its scope, naming the URL.
std::string url_not_allowed_text(std::string_view url);

}  // namespace tessary
