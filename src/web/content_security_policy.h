#pragma once
// The Content-Security-Policy header sent with every page document and script of
// tessary-app://localhost (a script a page starts as a worker runs under the policy its own
// response carries; a script loaded by a page ignores it):
// scripts and styles from the page build only (no inline script, no eval, no inline style: React
// sets styles through CSSOM properties, which the policy does not govern); pictures from the page
// build, the asset protocol, data: and https:; audio and video from the page build and the asset
// protocol; fetches to those two and to the loopback server's origin (`reply_origin`,
// "http://127.0.0.1:<port>", where the large command replies are read; "" without one) only; no
// plugins, no <base>, no frames, no form submissions.
// WebDriver's injected scripts run under it as they are, so automation gets the same policy.
#include <string>
#include <string_view>

namespace tessary {

std::string page_content_security_policy(std::string_view reply_origin);

// True for the responses that carry the policy: page documents (HTML) and scripts.
bool carries_page_policy(std::string_view content_type);

}  // namespace tessary
