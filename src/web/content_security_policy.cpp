/*
 * Assembles the page policy string, adding the loopback reply origin to connect-src only when one
 * is given, and decides which content types receive the policy.
 */
#include "web/content_security_policy.h"

namespace tessary {

std::string page_content_security_policy(std::string_view reply_origin) {
  std::string connect = "; connect-src 'self' tessary-asset:";
  if (!reply_origin.empty()) {
    connect += ' ';
    connect += reply_origin;
  }
  return "default-src 'self'; script-src 'self'; style-src 'self'"
         "; img-src 'self' tessary-asset: data: https:"
         "; media-src 'self' tessary-asset: http://127.0.0.1:*" +
         connect +
         "; font-src 'self' data:"
         "; object-src 'none'; base-uri 'none'; frame-src 'none'; form-action 'none'";
}

bool carries_page_policy(std::string_view content_type) {
  // Parameters after ';' are cut off, so "text/html; charset=utf-8" matches. The comparison is
  // exact and case-sensitive, so "Text/HTML" does not.
  const std::string_view type = content_type.substr(0, content_type.find(';'));
  return type == "text/html" || type == "text/javascript";
}

}  // namespace tessary
