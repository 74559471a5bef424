#pragma once
// Which component's code is running: the scene sets it around every hook, routine step, tween
// callback, event callback and contact callback. Tweens, delayed calls and code listeners made
// while it is set belong to that component's object and end silently with it.

#include "platform/scene/GameObject.h"

namespace cr {

namespace detail {
struct OwnerState {
  bool set = false;
  Ref<Component> component;
  Ref<GameObject> object;
};
}  // namespace detail

class OwnerScope {
 public:
  // Code of `owner` runs until the scope ends; null runs code that belongs to no object.
  explicit OwnerScope(Component* owner) : prev_(state_) {
    state_.set = owner != nullptr;
    state_.component = owner;
    state_.object = owner ? Ref<GameObject>(owner->gameObject()) : Ref<GameObject>();
  }
  // Code that belongs to `object` (when `owned`) or to nobody, as a tween's callbacks do.
  OwnerScope(const Ref<GameObject>& object, bool owned);
  ~OwnerScope() { state_ = prev_; }
  OwnerScope(const OwnerScope&) = delete;
  OwnerScope& operator=(const OwnerScope&) = delete;

  // True while a component's code runs: what is made now is owned (possibly by an object already
  // gone, and then it ends at once).
  static bool active() { return state_.set; }
  // The running component, or null (none, or it is gone).
  static Component* component() { return state_.component.get(); }
  // The running component's object; reads empty once that object is destroyed.
  static const Ref<GameObject>& object() { return state_.object; }

 private:
  static inline detail::OwnerState state_;
  detail::OwnerState prev_;
};

}  // namespace cr
