#pragma once
// The base of everything the scene data attaches to an object: lifecycle hooks, the enabled flag
// and the typed lookups components use on their own object.

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/base/SlabPool.h"
#include "platform/scene/Object.h"

namespace cr {

class GameObject;
class Transform;
class Scene;
class Component;
class Collider;
struct Collision;
class Routine;
class RoutineHandle;
struct ComponentType;
class FieldVisitor;

// Which hooks a component type overrides; others are never called. A level load wakes, enables,
// disables and destroys tens of thousands of components, most of which override none of the four
// lifecycle hooks.
enum HookBits : uint8_t {
  kHookUpdate = 1,
  kHookLateUpdate = 2,
  kHookFixedUpdate = 4,
  kHookAwake = 8,
  kHookOnEnable = 16,
  kHookOnDisable = 32,
  kHookOnDestroy = 64,
  kHookStart = 128,
};
// A type with none of these never needs the start stage: it is started as soon as it is enabled.
constexpr uint8_t kHooksStarted = kHookStart | kHookUpdate | kHookLateUpdate | kHookFixedUpdate;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  // Components live in slab pools: one per class for those added to an object (so a per-frame walk
  // over one class streams through memory), shared ones by size for any other.
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, std::align_val_t alignment);
  static void* operator new(std::size_t /*size*/, SlabPool& pool) { return pool.Allocate(); }
  static void operator delete(void* block, std::size_t size);
  static void operator delete(void* block, std::size_t size, std::align_val_t alignment);
  static void operator delete(void* block, SlabPool& /*pool*/) { SlabPool::Free(block); }

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const { return transform_; }
  Scene* scene() const;
  const std::string& name() const;
  const ComponentType& type() const { return *type_; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool isActiveAndEnabled() const;
  bool isStarted() const { return started_; }
  // Its OnDestroy has run: it is on its way out with its object or on its own.
  bool isDestroyed() const { return destroyed_; }

  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent(bool includeInactive = false) const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  bool CompareTag(std::string_view tag) const;

  // Starts a timed routine owned by this component: its first step runs now, and it ends when
  // this component is destroyed (with its object or on its own).
  RoutineHandle StartCoroutine(Routine routine);
  void StopCoroutine(const RoutineHandle& handle);
  void StopAllCoroutines();

  // Lists the scene-data fields in declaration order (see Reflect.h).
  virtual void Reflect(FieldVisitor& /*v*/) {}
  // Checks the fields once scene data has filled them; throws std::invalid_argument saying which
  // field is wrong and why. The loader adds file and object path.
  virtual void Validate() const {}

  // Lifecycle hooks, called by the scene.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider* /*other*/) {}
  virtual void OnTriggerExit(Collider* /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}

 private:
  friend class GameObject;
  friend class Scene;
  friend class RoutineScheduler;
  // The flags first: they fill the padding after Object's, and a component stays one cache line.
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool inPendingStart_ = false;
  bool destroyed_ = false;  // OnDestroy has run
  bool wasEnabled_ = false;  // awake, enabled and active: OnEnable has run without a matching OnDisable
  GameObject* gameObject_ = nullptr;
  Transform* transform_ = nullptr;  // its object's, kept here: most hooks start by reading it
  const ComponentType* type_ = nullptr;
  int32_t listIndex_[3] = {-1, -1, -1};  // place in the scene's update, late and fixed lists
  uint32_t routineCount_ = 0;  // routines it owns that are waiting: a destroy without any skips the scan
};

template <class T>
constexpr uint8_t HooksOf() {
  uint8_t m = 0;
  if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= kHookUpdate;
  if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= kHookLateUpdate;
  if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= kHookFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::Awake), void (Component::*)()>) m |= kHookAwake;
  if constexpr (!std::is_same_v<decltype(&T::OnEnable), void (Component::*)()>) m |= kHookOnEnable;
  if constexpr (!std::is_same_v<decltype(&T::OnDisable), void (Component::*)()>) m |= kHookOnDisable;
  if constexpr (!std::is_same_v<decltype(&T::OnDestroy), void (Component::*)()>) m |= kHookOnDestroy;
  if constexpr (!std::is_same_v<decltype(&T::Start), void (Component::*)()>) m |= kHookStart;
  return m;
}

}  // namespace cr
