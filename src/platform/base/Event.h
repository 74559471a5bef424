#pragma once
// Events that scene data wires to methods of other components by target and method name, as the
// hit events of destructables and the screen controls are. A listener's method takes the event's
// arguments or none.

#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/scene/Component.h"

namespace cr {

class EventBase {
 public:
  struct Listener {
    Ref<Component> target;
    std::string method;
    // Resolved when the wiring is loaded: calls the method with the packed arguments (or none).
    std::function<void(Component&, const void* args)> call;
  };
  virtual ~EventBase() = default;
  // typeid(void(Args...)) of the event.
  virtual std::type_index signature() const = 0;
  std::vector<Listener> listeners;
};

template <class... Args>
class Event final : public EventBase {
 public:
  std::type_index signature() const override { return typeid(void(Args...)); }
  // Adds a listener from code (not stored with the scene).
  void AddListener(std::function<void(Args...)> fn) { code_.push_back(std::move(fn)); }
  void RemoveAllListeners() {
    code_.clear();
    listeners.clear();
  }
  void Invoke(Args... args) {
    std::tuple<Args...> packed{args...};
    // Copy first: a listener may destroy the object that holds this event.
    std::vector<Listener> wired = listeners;
    std::vector<std::function<void(Args...)>> code = code_;
    for (Listener& l : wired)
      if (Component* c = l.target.get(); c && l.call) l.call(*c, &packed);
    for (auto& fn : code) fn(args...);
  }
  size_t listenerCount() const { return listeners.size() + code_.size(); }

 private:
  std::vector<std::function<void(Args...)>> code_;
};

}  // namespace cr
