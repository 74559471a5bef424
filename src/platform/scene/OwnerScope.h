#pragma once
// Which component's code is running: the scene sets it around every hook, routine step, tween
// callback, event callback and contact callback. Tweens, delayed calls and code listeners made
// while it is set belong to that component's object and end silently with it.

#include "platform/scene/GameObject.h"

namespace cr {

class OwnerScope {
 public:
  // Code of `owner` runs until the scope ends; null runs code that belongs to no object. Cheap: it
  // is set around every hook, so it touches only the component being called.
  explicit OwnerScope(Component* owner)
      : component_(owner), componentId_(owner ? owner->id() : ObjectId{}), set_(owner != nullptr), prev_(top_) {
    top_ = this;
  }
  // Code that belongs to `object` (when `owned`) or to nobody, as a tween's callbacks do.
  OwnerScope(const Ref<GameObject>& object, bool owned)
      : object_(owned ? &object : nullptr), set_(owned), prev_(top_) {
    top_ = this;
  }
  ~OwnerScope() { top_ = prev_; }
  OwnerScope(const OwnerScope&) = delete;
  OwnerScope& operator=(const OwnerScope&) = delete;

  // True while owned code runs: what is made now is owned (possibly by an object already gone, and
  // then it ends at once).
  static bool active() { return top_ && top_->set_; }
  // The running component, or null (none, gone, or the code belongs to an object).
  static Component* component() {
    return top_ && top_->component_ && Object::IsAlive(top_->componentId_) ? top_->component_ : nullptr;
  }
  // The object the running code belongs to; empty when none, or once that object is destroyed.
  static Ref<GameObject> object() {
    if (!active()) return {};
    if (top_->object_) return *top_->object_;
    Component* c = component();
    return c ? Ref<GameObject>(c->gameObject()) : Ref<GameObject>();
  }

 private:
  static inline const OwnerScope* top_ = nullptr;
  Component* component_ = nullptr;
  ObjectId componentId_;
  const Ref<GameObject>* object_ = nullptr;  // set for code that belongs to an object
  bool set_;
  const OwnerScope* prev_;
};

}  // namespace cr
