/*
 * Keeps subscriptions in one guarded state as window label, then event name, then a set of ids,
 * with ids drawn from a counter. listen creates the nested entries on demand. unlisten prunes
 * empty sets and empty windows, so listening only has to test whether the event key is present.
 */
#include "web/event_listeners.h"

namespace tessary {

std::uint32_t EventListeners::listen(std::string_view label, std::string_view event) {
  std::uint32_t id = 0;
  {
    auto state = state_.lock();
    // The lock is held while the id is taken, so concurrent listen calls never get the same id.
    id = state->next_id++;
    auto window = state->by_window.try_emplace(std::string(label)).first;
    window->second.try_emplace(std::string(event)).first->second.insert(id);
  }
  // The hook is called after the lock's scope ends, so it can itself call listening or listen on
  // this object.
  if (on_listen_) on_listen_(label, event);
  return id;
}

void EventListeners::unlisten(std::string_view label, std::string_view event, std::uint32_t id) {
  auto state = state_.lock();
  auto window = state->by_window.find(label);
  if (window == state->by_window.end()) return;
  auto ids = window->second.find(event);
  if (ids == window->second.end()) return;
  ids->second.erase(id);
  // Pruning is what keeps listening correct: an event left with an empty id set would still count
  // as listened to.
  if (ids->second.empty()) window->second.erase(ids);
  if (window->second.empty()) state->by_window.erase(window);
}

bool EventListeners::listening(std::string_view label, std::string_view event) const {
  auto state = state_.lock();
  auto window = state->by_window.find(label);
  return window != state->by_window.end() && window->second.contains(event);
}

void EventListeners::forget(std::string_view label) {
  auto state = state_.lock();
  if (auto window = state->by_window.find(label); window != state->by_window.end())
    state->by_window.erase(window);
}

}  // namespace tessary
