#pragma once
// Events from the back end to the pages. A page receives an event only while it listens to it.
#include <string>
#include <string_view>

#include "common/json.h"

namespace tessary::platform {

class Events {
 public:
  virtual ~Events() = default;
  // To every window's page; callable from any thread (delivery happens on the main thread).
  virtual void emit(std::string_view event, const Json& payload) = 0;
  // To the page of one window only.
  virtual void emit_to(std::string_view label, std::string_view event, const Json& payload) = 0;
};

}  // namespace tessary::platform
