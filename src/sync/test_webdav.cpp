/*
 * Checks WebDAV settings with a Depth 0 PROPFIND of the base folder, requiring a 2xx reply whose
 * body reads as a multistatus listing; only then is a typed password stored.
 */
#include "sync/test_webdav.h"

#include "app/secrets.h"
#include "common/unicode_text.h"
#include "sync/multistatus.h"
#include "sync/webdav_request.h"
#include "sync/webdav_target.h"

namespace tessary {

Result<void> test_webdav(platform::CredentialStore& store, std::string_view address,
                         std::string_view username, std::string_view password,
                         HttpClientOptions options) {
  const bool typed = !password.empty();
  // With no typed password the stored one is used, or an empty text when none is stored.
  std::string secret = typed ? std::string(trim_unicode(password))
                             : read_secret(store, "webdav-password").value_or("");

  Settings settings;
  settings.webdavAddress = std::string(address);
  settings.webdavUsername = std::string(username);
  // The address passes the backup rule first, then the stricter sync rule, which also builds the
  // HTTP client; either failure's text is returned as it is.
  auto config = resolve_webdav_config(settings, std::move(secret));
  if (!config) return fail(config.error());
  auto target = validate_webdav_address(config->address, config->username, config->password,
                                        std::move(options));
  if (!target) return fail(target.error());

  auto request = webdav_request(*target, "PROPFIND", "");
  if (!request) return fail(request.error());
  request->headers.emplace_back("Depth", "0");
  request->headers.emplace_back("Content-Type", "application/xml; charset=utf-8");
  // A refused status ends the transfer at its head: the body is not read.
  long refused_status = 0;
  request->on_head = [&](const HttpResponse& head) {
    if (head.status >= 200 && head.status <= 299) return true;
    refused_status = head.status;
    return false;
  };
  MultistatusReader listing;
  request->body_sink = [&](std::string_view piece) {
    listing.add(piece);
    return true;
  };
  auto response = webdav_send_capped(*target, propfind_body(std::move(*request)), kListingCap);
  // Checked before the send result, since a head refused in on_head ends the transfer and its
  // status is the error to show.
  if (refused_status != 0) return fail(webdav_status_error(refused_status));
  if (!response) {
    const Url& base = target->base_url;
    if (base.scheme == "https" && base.host && is_webdav_local_host(*base.host) &&
        response.error().kind == HttpFailureKind::CouldNotConnect) {
      return fail(std::string(kLocalHttpsHint));
    }
    return fail(std::move(response.error().text));
  }
  if (response->status < 200 || response->status > 299) {
    return fail(webdav_status_error(response->status));
  }
  if (auto names = listing.finish(); !names) return fail(std::move(names.error()));
  // The password is stored only here, after every check has passed.
  if (typed) return write_secret(store, "webdav-password", std::string(password));
  return {};
}

}  // namespace tessary
