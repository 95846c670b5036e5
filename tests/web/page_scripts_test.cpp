/*
 * Checks the invoke key generator and the JavaScript snippets built for pages: the bootstrap that
 * pins a frozen __TESSARY__ object on window, and the event delivery call.
 */
#include "web/page_scripts.h"

#include <gtest/gtest.h>

#include <set>

namespace tessary {
namespace {

// Fifty calls must give fifty different 32-character lowercase hex keys.
TEST(PageScripts, InvokeKeysAreRandomHex) {
  std::set<std::string> keys;
  for (int i = 0; i < 50; ++i) {
    const std::string key = make_invoke_key();
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), 50u);
}

TEST(PageScripts, CarryValuesAsJson) {
  // Values go in as JSON strings, so the quote inside the key is escaped while the rest of it is
  // kept as given.
  EXPECT_EQ(
      page_bootstrap_script("k\"</script>", "main", "http://127.0.0.1:8080/s"),
      "Object.defineProperty(window, \"__TESSARY__\", {value: "
      "Object.freeze({\"invokeKey\":\"k\\\"</script>\",\"label\":\"main\","
      "\"loopbackBase\":\"http://127.0.0.1:8080/s\"}), writable: false, configurable: false});");
  // settings is added after loopbackBase only when a settings value is passed; the default Json()
  // leaves it out, as it does in the next case.
  EXPECT_EQ(page_bootstrap_script("k", "main", "", Json{{"language", "en"}}),
            "Object.defineProperty(window, \"__TESSARY__\", {value: "
            "Object.freeze({\"invokeKey\":\"k\",\"label\":\"main\",\"loopbackBase\":\"\","
            "\"settings\":{\"language\":\"en\"}}), writable: false, configurable: false});");
  EXPECT_EQ(page_bootstrap_script("k", "pet", "", Json(), {"DejaVu Sans", "Noto Sans CJK SC"}),
            "Object.defineProperty(window, \"__TESSARY__\", {value: "
            "Object.freeze({\"invokeKey\":\"k\",\"label\":\"pet\",\"loopbackBase\":\"\","
            "\"fontFamilies\":[\"DejaVu Sans\",\"Noto Sans CJK SC\"]}), writable: false, "
            "configurable: false});");
  // The call is guarded with &&, so it is skipped if the page has not defined its delivery
  // function.
  EXPECT_EQ(event_delivery_script("notice", "已保存\"');"),
            "window.__TESSARY_DELIVER__ && "
            "window.__TESSARY_DELIVER__({\"event\":\"notice\",\"payload\":\"已保存\\\"');\"});");
  // Text that is not UTF-8 does not stop the delivery.
  EXPECT_NE(event_delivery_script("notice", std::string("a\xFF")).find("a\xEF\xBF\xBD"),
            std::string::npos);
}

}  // namespace
}  // namespace tessary
