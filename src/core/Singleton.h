#pragma once
// How managers are reached: the scene holds one of each, found lazily on first access and cached.
// Nothing registers itself at creation; the cache fills on the first `I()` / `Instance()` call,
// and an instance whose object was destroyed (or is being destroyed) reads as empty, so the next
// access searches again. Every new scene starts with empty caches.

#include <stdexcept>
#include <string>

#include "platform/scene/GameObject.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"

namespace cr {

// The shared lookup of both patterns: the cached instance if it still lives, else the scene's
// first active T (possibly none), stored in the cache.
template <class T>
T* FindInstance(Ref<T>& cache) {
  if (T* t = cache.get(); t && !t->gameObject()->destroyPending()) return t;
  Scene* scene = Scene::Current();
  cache = scene ? scene->FindFirstActive<T>() : nullptr;
  return cache.get();
}

// `p` itself; a std::logic_error naming `what` when it is null (a missing manager or an unset
// reference), which the scene reports for the current step.
template <class T>
T& Need(T* p, const char* what) {
  if (!p) throw std::logic_error(std::string(what) + " is missing");
  return *p;
}

// Base of the managers reached through `T::I()`.
template <class T>
class Singleton : public Component {
 public:
  // The single instance, or null when the scene holds no active T.
  static T* I() {
    (void)kResetRegistered;
    return FindInstance(i);
  }

  static inline Ref<T> i;

 private:
  static inline const bool kResetRegistered = (Scene::AddStaticReset([] { i.reset(); }), true);
};

// The second pattern, written out per class: `static Ref<C> _instance;` and `static C* Instance();`
// returning FindInstance(_instance). The class registers `_instance.reset()` with
// Scene::AddStaticReset in its source file.

}  // namespace cr
