#pragma once
// Which window's page listens to which event. Pages subscribe through the call layer; the shell
// asks `listening` before it delivers an event to a page, and forgets a window's subscriptions when
// its page goes away (reload, close). Safe to use from any thread.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "common/guarded.h"

namespace tessary {

class EventListeners {
 public:
  using ListenHook = std::function<void(std::string_view label, std::string_view event)>;
  // Runs after every new subscription, outside the lock (work that waits for a page to listen,
  // such as start-up notices). Set once at start-up, before pages can subscribe.
  void on_listen(ListenHook hook) { on_listen_ = std::move(hook); }

  // A new subscription of the window's page to the event; its id is unique for this run.
  std::uint32_t listen(std::string_view label, std::string_view event);
  // Ends one subscription; an id that is not subscribed changes nothing.
  void unlisten(std::string_view label, std::string_view event, std::uint32_t id);
  bool listening(std::string_view label, std::string_view event) const;
  void forget(std::string_view label);

 private:
  using Subscriptions =
      std::map<std::string, std::map<std::string, std::set<std::uint32_t>, std::less<>>,
               std::less<>>;
  struct State {
    std::uint32_t next_id = 1;
    Subscriptions by_window;
  };
  mutable Guarded<State> state_{"event_listeners"};
  ListenHook on_listen_;
};

}  // namespace tessary
