#pragma once
// A scene object: name, tag, layer, activation, one Transform and its components in order.
// Objects are made and destroyed only through the Scene.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/ComponentType.h"
#include "platform/scene/Transform.h"

namespace cr {

// Where an object is in its life. A destroy first marks the object and its whole subtree as
// waiting (lookups skip it; an object moved out leaves the tree whole and lives on); at the end of
// the frame the tree is switched off (OnDisable), then locked while its OnDestroy hooks run (a move
// in or out is refused), then its handles empty and its memory goes at the end of the stage.
enum class Lifetime : uint8_t { Alive, DestroyPending, Destroying, Gone };

// An object's components, the Transform first.
using ComponentList = std::vector<std::unique_ptr<Component>, SlabAllocator<std::unique_ptr<Component>>>;

class GameObject final : public Object {
 public:
  ~GameObject() override;
  // Objects come from their own slab pool, apart from the components the frame walks over.
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size);

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  // Tags must be among the project's tags ("Untagged" is always known).
  void SetTag(std::string tag);
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer);
  // Physics hook: told after a layer change, so that queries see the new layer at once.
  static inline void (*onLayerChanged)(GameObject&) = nullptr;

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool value);
  Lifetime lifetime() const { return lifetime_; }
  // Waiting to be destroyed (itself or an ancestor), being destroyed, or gone.
  bool destroyPending() const { return lifetime_ != Lifetime::Alive; }

  Transform* transform() const { return transform_; }
  Scene* scene() const { return scene_; }

  // Adds a component; on an active object outside instantiation it wakes at once.
  template <class T>
  T* AddComponent();
  Component* AddComponent(const ComponentType& type);

  // The component as a T, or null: one compare of its type record for a final class (a level's
  // thousands of lookups); otherwise a dynamic_cast the first time a component type is asked
  // about, and the answer kept by that type's id from then on (a component's type record is its
  // exact class, and what a class derives from never changes).
  template <class T>
  static T* ComponentAs(Component* c) {
    if constexpr (std::is_final_v<T>) {
      return &c->type() == &TypeOf<T>() ? static_cast<T*>(c) : nullptr;
    } else {
      std::array<int8_t, kKnownTypes>& known = KnownIsA<T>();
      const uint32_t id = c->type().id;
      if (id < known.size() && known[id] != 0) return known[id] > 0 ? static_cast<T*>(c) : nullptr;
      T* t = dynamic_cast<T*>(c);
      if (id < known.size()) known[id] = t ? 1 : -1;
      return t;
    }
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = ComponentAs<T>(c.get()); t && !c->destroyed_) return t;
    return nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (auto* t = ComponentAs<T>(c.get()); t && !c->destroyed_) out.push_back(t);
  }
  // Self first, then descendants depth first in child order.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_->children())
      if (T* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return;
    GetComponents<T>(out);
    for (Transform* child : transform_->children())
      child->gameObject()->GetComponentsInChildren<T>(out, includeInactive);
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    GetComponentsInChildren<T>(out, includeInactive);
    return out;
  }
  // Self first, then each parent up to the root.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    for (Transform* t = transform_; t; t = t->parent()) {
      GameObject* go = t->gameObject();
      if (!includeInactive && !go->activeInHierarchy_) continue;
      if (T* c = go->GetComponent<T>()) return c;
    }
    return nullptr;
  }
  // Adds T when the object has none.
  template <class T>
  T* GetOrAddComponent() {
    if (T* t = GetComponent<T>()) return t;
    return AddComponent<T>();
  }

  const ComponentList& components() const { return components_; }
  // The object's path from the scene root, for messages.
  std::string Path() const;

 private:
  friend class Scene;
  friend class Transform;
  friend class Component;
  GameObject(Scene* scene, std::string name, size_t componentRoom);
  Component* Attach(std::unique_ptr<Component> c, const ComponentType& type);
  // Makes a T in its class's own pool (or on the heap when too large for one).
  template <class T>
  static std::unique_ptr<T> Make() {
    if constexpr (SlabPool::Fits(sizeof(T), alignof(T))) {
      static constinit SlabPool pool(sizeof(T), alignof(T));
      return std::unique_ptr<T>(new (pool) T());
    } else {
      return std::make_unique<T>();
    }
  }
  // Per T, by component type id: 1 is a T, -1 is not, 0 not asked yet. Static storage, not a
  // vector made on first use: the first lookup of a T may come in play (a manager found lazily)
  // and must allocate nothing. Types past the table are answered by the cast every time.
  static constexpr size_t kKnownTypes = 512;
  template <class T>
  static std::array<int8_t, kKnownTypes>& KnownIsA() {
    static constinit std::array<int8_t, kKnownTypes> known{};
    return known;
  }
  void RefreshActive(bool parentActive);
  // Hands the waiting-to-be-destroyed state down the subtree after a destroy or a move.
  void RefreshPending();

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  Lifetime lifetime_ = Lifetime::Alive;
  bool destroyRequested_ = false;  // Destroy was called on this very object
  bool dying_ = false;  // its tree is being switched off for a destroy: it stays inactive
  uint64_t refreshPass_ = 0;  // last activation walk that visited it
  size_t sceneIndex_ = 0;
  Transform* transform_ = nullptr;
  ComponentList components_;
};

template <class T>
T* GameObject::AddComponent() {
  static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
  return static_cast<T*>(Attach(Make<T>(), TypeOf<T>()));
}

template <class T>
T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
  return gameObject_->GetComponentInParent<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return gameObject_->GetComponentsInChildren<T>(includeInactive);
}

}  // namespace cr
