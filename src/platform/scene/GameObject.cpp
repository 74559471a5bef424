#include "platform/scene/GameObject.h"

#include <stdexcept>

#include "platform/data/Project.h"
#include "platform/scene/Scene.h"

namespace cr {

GameObject::GameObject(Scene* scene, std::string name) : scene_(scene), name_(std::move(name)) {
  auto t = std::make_unique<Transform>();
  t->gameObject_ = this;
  t->type_ = &TypeOf<Transform>();
  t->awoken_ = true;
  t->started_ = true;
  transform_ = t.get();
  components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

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
  RefreshActive(p ? p->gameObject()->activeInHierarchy_ : true);
}

void GameObject::RefreshActive(bool parentActive) {
  bool now = activeSelf_ && parentActive;
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  scene_->ActivationChanged(this);
  if (invalidated() || transform_->children().empty()) return;
  // The hooks above may have changed this object's state or its children: walk a snapshot and
  // hand down the state as it is now.
  std::vector<Ref<GameObject>> children;
  children.reserve(transform_->children().size());
  for (Transform* c : transform_->children()) children.emplace_back(c->gameObject());
  for (Ref<GameObject>& r : children)
    if (GameObject* child = r.get(); child && child->transform_->parent() == transform_)
      child->RefreshActive(activeInHierarchy_);
}

Component* GameObject::AddComponent(const ComponentType& type) {
  if (!type.addTo) throw std::logic_error("component type " + type.name + " cannot be created from scene data");
  return type.addTo(*this);
}

Component* GameObject::Attach(std::unique_ptr<Component> c, const ComponentType& type) {
  Component* raw = c.get();
  raw->gameObject_ = this;
  raw->type_ = &type;
  components_.push_back(std::move(c));
  scene_->OnAttached(raw);
  return raw;
}

std::string GameObject::Path() const {
  std::string path = name_;
  for (Transform* p = transform_->parent(); p; p = p->parent()) path = p->gameObject()->name() + "/" + path;
  return path;
}

}  // namespace cr
