/*
 * Turns a compiled template into live objects in a scene, one step per method. CreateObjects fills
 * objects_ so that entry i is the object of node i, and the later steps rely on that index.
 * AddComponents must follow it, and ApplyPatches comes after both, because a patch may refer to an
 * object or component of a later node. Exceptions caught while working on a node are rethrown
 * through Fail with the template's file and the node's path.
 */
#include "platform/data/Builder.h"

#include <exception>

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/data/SceneDataError.h"
#include "platform/data/FieldApplier.h"

namespace cr::scenedata {

namespace {
// Object lists of finished builds, kept with their room: a level makes tens of thousands of
// instances, and a build inside another's wake takes a list of its own.
std::vector<std::vector<GameObject*>>& SpareLists() {
  static std::vector<std::vector<GameObject*>> spare;
  return spare;
}
}  // namespace

Builder::Builder(Scene& scene, const Template& t) : scene_(scene), t_(t) {
  auto& spare = SpareLists();
  if (!spare.empty()) {
    objects_ = std::move(spare.back());
    spare.pop_back();
  }
}

// Clearing keeps the capacity, so the next Builder gets an empty list with room. SpareLists has no
// lock, so Builders must be made and destroyed on one thread.
Builder::~Builder() {
  objects_.clear();
  if (objects_.capacity() > 0) SpareLists().push_back(std::move(objects_));
}

void Builder::Fail(size_t node, const std::string& what) const {
  throw SceneDataError(t_.file() + ": " + t_.nodes()[node].path + ": " + what);
}

Component* Builder::ComponentAt(size_t node, size_t index) const {
  // The Transform comes first, then the template's components in order.
  return objects_[node]->components()[index + 1].get();
}

void Builder::CreateObjects(Transform* rootParent) {
  const auto& nodes = t_.nodes();
  // Null marks nodes not reached yet, which DestroyAll skips after a failure part way.
  objects_.assign(nodes.size(), nullptr);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Template::Node& n = nodes[i];
    // A parent must come before its children in nodes(), since its object is looked up here.
    Transform* parent = n.parent >= 0 ? objects_[static_cast<size_t>(n.parent)]->transform() : rootParent;
    GameObject* go = scene_.CreateObject(n.name, parent, 1 + n.components.size());
    if (n.childCount > 0) go->transform()->ReserveChildren(n.childCount);
    // Stored before the tag and layer are set, so that DestroyAll still finds the object if either
    // throws.
    objects_[i] = go;
    go->transform()->SetLocalPlacement(n.position, n.rotation, n.scale);
    try {
      if (n.tag != "Untagged") go->SetTag(n.tag);
      if (n.layer != 0) go->SetLayer(n.layer);
    } catch (const std::exception& e) {
      Fail(i, e.what());
    }
  }
}

void Builder::AddComponents() {
  const auto& nodes = t_.nodes();
  for (size_t i = 0; i < nodes.size(); ++i) {
    for (const Template::ComponentEntry& entry : nodes[i].components) {
      try {
        Component* c = objects_[i]->AddComponent(*entry.type);
        if (!entry.enabled) c->SetEnabled(false);
      } catch (const std::exception& e) {
        Fail(i, entry.type->name + ": " + e.what());
      }
    }
  }
}

void Builder::ApplyPatches() {
  const auto& nodes = t_.nodes();
  for (size_t i = 0; i < nodes.size(); ++i) {
    const auto& comps = nodes[i].components;
    for (size_t k = 0; k < comps.size(); ++k) {
      if (comps[k].patches.empty()) continue;
      Component* c = ComponentAt(i, k);
      try {
        for (const RecordValue& patch : comps[k].patches) {
          // Each patch needs a fresh applier, because field positions count from 0 on every
          // Reflect pass. Patches run in order, so a later one overwrites a plain field set by an
          // earlier one.
          FieldApplier apply(objects_, patch);
          c->Reflect(apply);
        }
      } catch (const std::exception& e) {
        Fail(i, comps[k].type->name + ": " + e.what());
      }
    }
  }
}

void Builder::SetActivation() {
  const auto& nodes = t_.nodes();
  for (size_t i = 0; i < nodes.size(); ++i)
    if (!nodes[i].active) objects_[i]->SetActive(false);
}

void Builder::ValidateAll() const {
  const auto& nodes = t_.nodes();
  for (size_t i = 0; i < nodes.size(); ++i) {
    const auto& comps = nodes[i].components;
    for (size_t k = 0; k < comps.size(); ++k) {
      try {
        ComponentAt(i, k)->Validate();
      } catch (const std::exception& e) {
        Fail(i, comps[k].type->name + ": " + e.what());
      }
    }
  }
}

void Builder::DestroyAll() {
  const auto& nodes = t_.nodes();
  // Runs over objects_, not nodes, so it does nothing before CreateObjects or on a second call.
  for (size_t i = 0; i < objects_.size(); ++i)
    if (nodes[i].parent < 0 && objects_[i]) scene_.DestroyImmediate(objects_[i]);
  objects_.clear();
}

}  // namespace cr::scenedata
