#include "platform/scene/GameObject.h"

#include <algorithm>
#include <stdexcept>

#include "platform/data/Project.h"
#include "platform/scene/Scene.h"

namespace cr {

GameObject::GameObject(Scene* scene, std::string name, size_t componentRoom)
    : scene_(scene), name_(std::move(name)) {
  // Slab blocks come in steps of 16 bytes, two entries: the room of a whole block costs nothing more,
  // and a component added at the start (a floor's sound) then needs no new list.
  components_.reserve((std::max<size_t>(componentRoom, 1) + 1) & ~size_t{1});
  auto t = Make<Transform>();
  t->gameObject_ = this;
  t->transform_ = t.get();
  t->type_ = &TypeOf<Transform>();
  t->awoken_ = true;
  t->started_ = true;
  transform_ = t.get();
  components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

namespace {
constinit SlabPool g_objectPool(sizeof(GameObject), alignof(GameObject));
}  // namespace

void* GameObject::operator new(std::size_t size) {
  if (size == sizeof(GameObject)) return g_objectPool.Allocate();
  return ::operator new(size);
}

void GameObject::operator delete(void* block, std::size_t size) {
  if (size == sizeof(GameObject))
    SlabPool::Free(block);
  else
    ::operator delete(block);
}

void GameObject::SetTag(std::string tag) {
  if (!scene_->project().HasTag(tag)) throw std::invalid_argument("Tag: " + tag + " is not defined.");
  tag_ = std::move(tag);
}

void GameObject::SetLayer(int layer) {
  if (layer < 0 || layer >= kLayerCount) throw std::out_of_range("layer must be 0..31");
  if (layer == layer_) return;
  layer_ = layer;
  if (onLayerChanged) onLayerChanged(*this);
}

void GameObject::SetActive(bool value) {
  if (activeSelf_ == value) return;
  activeSelf_ = value;
  Transform* p = transform_->parent();
  // Under an inactive parent only activeSelf_ changes: the derived state stays false and the scene
  // is not told.
  RefreshActive(p ? p->gameObject()->activeInHierarchy_ : true);
}

void GameObject::RefreshActive(bool parentActive) {
  bool now = activeSelf_ && parentActive && !dying_;
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  scene_->ActivationChanged(this);
  // The hooks above (and below) may move, add or destroy children: each child is visited once,
  // by index, with the state as it is now, and the walk starts over at the first unvisited child
  // whenever the list changed under it. Nothing is copied, so activating a tree allocates nothing.
  static uint64_t passes = 0;
  const uint64_t pass = ++passes;
  const ChildList& children = transform_->children_;
  size_t i = 0;
  while (!invalidated() && i < children.size()) {
    Transform* ct = children[i];
    GameObject* child = ct->gameObject();
    if (child->refreshPass_ == pass) {
      ++i;
      continue;
    }
    child->refreshPass_ = pass;
    child->RefreshActive(activeInHierarchy_);
    i = i < children.size() && children[i] == ct ? i + 1 : 0;
  }
}

void GameObject::RefreshPending() {
  if (lifetime_ != Lifetime::Alive && lifetime_ != Lifetime::DestroyPending) return;
  Transform* p = transform_->parent();
  // A child moved from a waiting parent to a live one becomes Alive again, unless its own destroy
  // was requested.
  bool pending = destroyRequested_ || (p && p->gameObject()->lifetime_ == Lifetime::DestroyPending);
  Lifetime now = pending ? Lifetime::DestroyPending : Lifetime::Alive;
  if (now == lifetime_) return;
  lifetime_ = now;
  for (Transform* c : transform_->children_) c->gameObject()->RefreshPending();
}

Component* GameObject::AddComponent(const ComponentType& type) {
  if (!type.addTo) throw std::logic_error("component type " + type.name + " cannot be created from scene data");
  return type.addTo(*this);
}

Component* GameObject::Attach(std::unique_ptr<Component> c, const ComponentType& type) {
  if (lifetime_ == Lifetime::Destroying || lifetime_ == Lifetime::Gone)
    throw std::logic_error("cannot add " + type.name + " to \"" + Path() + "\", which is being destroyed");
  Component* raw = c.get();
  raw->gameObject_ = this;
  raw->transform_ = transform_;
  raw->type_ = &type;
  // Listed before the scene is told, so code run from OnAttached can already look the component
  // up.
  components_.push_back(std::move(c));
  scene_->OnAttached(raw);
  return raw;
}

std::string GameObject::Path() const {
  std::string path = name_;
  // For C under B under root A, the path grows from "C" to "B/C" to "A/B/C".
  for (Transform* p = transform_->parent(); p; p = p->parent()) path = p->gameObject()->name() + "/" + path;
  return path;
}

}  // namespace cr
