#pragma once
// The first step of archiving a link: its page fetched with the site's cookies, the answer checked
// and the body read as text.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessary {

class HttpClient;

struct FetchedPage {
  std::string final_url;  // after redirects
  std::string host;       // of the final URL; empty when it has none
  std::string body;       // UTF-8, every invalid sequence replaced by U+FFFD
};

// No page is read beyond this; a larger one fails as unreadable.
inline constexpr std::size_t kMaxPageBytes = std::size_t{32} << 20;

// Gives a cookie secret's stored value by its name, or none.
using CookieLookup = std::function<std::optional<std::string>(std::string_view secret)>;

// GETs the link on the shared client. The Cookie header (the stored text of the secret that the
// link's host chooses) goes only to an https link. Fails with the item's error text:
// "无法打开链接：
// {}" when no answer head arrives, "网站返回 {}" for a final status outside 200-299,
// "读取网页失败：
// {}" when the body cannot be read.
Result<FetchedPage> fetch_page(const HttpClient& client, std::string_view url,
                               const CookieLookup& cookies, std::size_t max_bytes = kMaxPageBytes);

}  // namespace tessary
