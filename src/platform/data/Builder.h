#pragma once
// Builds a compiled template's objects in a scene, step by step, inside the caller's batch. Used
// both to instantiate and, while loading, to build the template once for checking.

#include <string>
#include <vector>

#include "platform/data/Template.h"

namespace cr {
class Scene;
}

namespace cr::scenedata {

class Builder {
 public:
  Builder(Scene& scene, const Template& t);
  ~Builder();
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  // Every node as an object at its local placement; roots go under rootParent.
  void CreateObjects(Transform* rootParent);
  void AddComponents();
  void ApplyPatches();
  void SetActivation();
  // Component::Validate on each; the error names file, object path and component.
  void ValidateAll() const;
  // Destroys the roots made so far (nothing has woken inside the batch, so no hooks run).
  void DestroyAll();

  const std::vector<GameObject*>& objects() const { return objects_; }
  Component* ComponentAt(size_t node, size_t index) const;

 private:
  [[noreturn]] void Fail(size_t node, const std::string& what) const;
  Scene& scene_;
  const Template& t_;
  std::vector<GameObject*> objects_;
};

// Where instantiated roots go: under `parent` at their template placement, or (world) with the
// first root moved to a world position and rotation.
struct Placement {
  Transform* parent = nullptr;
  bool world = false;
  Vec3 position;
  Quat rotation;
};

// Builds every object of the template in one batch and wakes them; on failure destroys what was
// made and rethrows.
void Build(Builder& b, Scene& scene, const Placement& place);

}  // namespace cr::scenedata
