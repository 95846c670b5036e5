#pragma once
// A web site that answers every page only once the test lets it, so that captures and retries stay
// pending while a test looks at them; their archive tasks end when the test does.
#include <httplib.h>

#include <memory>

#include "app/app_state.h"
#include "support/site_server.h"

namespace tessary {

struct HeldSite {
  SiteServer server;
  std::shared_ptr<Gate> gate = server.gate();

  HeldSite() {
    server.get(".*", hold(gate, [](const httplib::Request&, httplib::Response& res) {
                 res.set_content("<html><head><title>page</title></head></html>", "text/html");
               }));
  }
  std::shared_ptr<HttpClient> client() const { return server.client(); }
  // Lets every page go and waits until the state's archive tasks are done.
  void finish(AppState& state) {
    gate->release();
    state.archive_lane.wait_idle();
  }
};

}  // namespace tessary
