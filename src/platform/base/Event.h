#pragma once
// Events that scene data wires to methods of other components by target and method name, as the
// hit events of destructables and the screen controls are. A listener's method takes the event's
// arguments or none. Listeners may also be added from code.

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <typeindex>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/OwnerScope.h"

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
  Event() = default;
  Event(const Event& o) : EventBase(o) { CopyCode(o); }
  Event& operator=(const Event& o) {
    if (this != &o) {
      listeners = o.listeners;
      code_.clear();
      CopyCode(o);
    }
    return *this;
  }
  ~Event() override {
    // A listener may destroy what holds this event: the invocations running tell it and stop.
    for (Invocation* i = top_; i; i = i->outer) i->gone = true;
  }

  std::type_index signature() const override { return typeid(void(Args...)); }
  // Adds a listener from code (not stored with the scene). Added while a component's code runs, it
  // belongs to that component's object and is dropped silently once that object is destroyed.
  void AddListener(std::function<void(Args...)> fn) {
    code_.push_back(std::make_shared<Code>(Code{std::move(fn), OwnerScope::object(), OwnerScope::active()}));
  }
  // Adds a listener that belongs to no object: it stays until RemoveAllListeners.
  void AddUnownedListener(std::function<void(Args...)> fn) {
    code_.push_back(std::make_shared<Code>(Code{std::move(fn), {}, false}));
  }
  void RemoveAllListeners() {
    if (top_) {
      // Called from a listener: nothing more is called, and the lists empty once the calls return.
      for (Listener& l : listeners) l.target.reset();
      for (auto& c : code_) c->removed = true;
      clearLater_ = true;
      return;
    }
    code_.clear();
    listeners.clear();
  }
  // Calls the wired listeners, then those added from code, each as its own component's code.
  // Listeners added meanwhile wait for the next call. Allocates nothing.
  void Invoke(Args... args) {
    Invocation inv(*this);
    std::tuple<Args...> packed{args...};
    const size_t wired = listeners.size();
    for (size_t i = 0; i < wired && i < listeners.size(); ++i) {
      Component* c = listeners[i].target.get();
      if (!c || !listeners[i].call) continue;
      OwnerScope scope(c);
      listeners[i].call(*c, &packed);
      if (inv.gone) return;
    }
    const size_t code = code_.size();
    for (size_t i = 0; i < code && i < code_.size(); ++i) {
      // Held by a count of its own: a listener may add listeners (moving the list) or clear it.
      std::shared_ptr<Code> l = code_[i];
      if (l->removed || (l->owned && !l->owner)) continue;
      OwnerScope scope(l->owner, l->owned);
      l->fn(args...);
      if (inv.gone) return;
    }
  }
  // Listeners that would be called now.
  size_t listenerCount() const {
    size_t n = listeners.size();
    for (const auto& c : code_) n += !c->removed && !(c->owned && !c->owner);
    return n;
  }

 private:
  struct Code {
    std::function<void(Args...)> fn;
    Ref<GameObject> owner;
    bool owned = false;
    bool removed = false;
  };
  // One running Invoke; the outermost tidies the lists when it ends.
  struct Invocation {
    Event& event;
    Invocation* outer;
    bool gone = false;
    explicit Invocation(Event& e) : event(e), outer(e.top_) { e.top_ = this; }
    ~Invocation() {
      if (gone) return;
      event.top_ = outer;
      if (!outer) event.Tidy();
    }
    Invocation(const Invocation&) = delete;
    Invocation& operator=(const Invocation&) = delete;
  };
  void Tidy() {
    if (clearLater_) {
      clearLater_ = false;
      code_.clear();
      listeners.clear();
      return;
    }
    std::erase_if(code_, [](const std::shared_ptr<Code>& c) { return c->removed || (c->owned && !c->owner); });
  }
  void CopyCode(const Event& o) {
    for (const auto& c : o.code_)
      if (!c->removed) code_.push_back(std::make_shared<Code>(*c));
  }

  std::vector<std::shared_ptr<Code>> code_;
  Invocation* top_ = nullptr;
  bool clearLater_ = false;
};

}  // namespace cr
