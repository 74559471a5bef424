#pragma once
// Shared materials with named colour properties, the material library (assets/materials.json)
// and the mesh renderer that draws a primitive or named mesh with a list of shared materials.
// A material is one object per name for the whole process: a colour written to it recolours
// every renderer that uses it, in this level and later ones, until it is written again.
//
// assets/materials.json:
//   { "Building1": {"colors": {"_Color": [0.8, 0.7, 0.6, 1]}, "instancing": false}, ... }
// Colours are [r, g, b] or [r, g, b, a] in 0..1.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/data/Assets.h"
#include "platform/scene/Component.h"
#include "platform/base/Math.h"
#include "platform/data/Reflect.h"

namespace cr {

class Material {
 public:
  static constexpr const char* kAssetKind = "material";
  // The main colour that SetColor(Color) and color() use.
  static constexpr const char* kMainColor = "_Color";

  explicit Material(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  // Transparent black for a property the material does not have.
  Color GetColor(std::string_view property) const;
  // A property the material did not have is added: it takes the value without visible effect.
  void SetColor(std::string_view property, Color value);
  bool HasColor(std::string_view property) const;
  Color color() const { return GetColor(kMainColor); }
  void SetColor(Color value) { SetColor(kMainColor, value); }
  const std::vector<std::pair<std::string, Color>>& colors() const { return colors_; }

  bool enableInstancing() const { return enableInstancing_; }
  void SetEnableInstancing(bool on);
  // Grows whenever a colour or the instancing flag really changes, so a renderer re-uploads only then.
  uint64_t changeCount() const { return changes_; }

 private:
  std::string name_;
  std::vector<std::pair<std::string, Color>> colors_;  // few per material: a list beats a map
  bool enableInstancing_ = false;
  uint64_t changes_ = 0;
};

// The shared materials of assets/materials.json, read on first use.
class MaterialLibrary {
 public:
  // The material of that name; SceneDataError when the library has none.
  static std::shared_ptr<Material> Get(std::string_view name);
  static bool Has(std::string_view name);
  // The material of that name when the library has been read and holds it, else null; never reads.
  static std::shared_ptr<Material> FindLoaded(std::string_view name);
  // Names in file order.
  static std::vector<std::string> Names();
  // Reads a library file (replacing what was read before); SceneDataError naming file and entry.
  static void Load(const std::filesystem::path& file);
  // Forgets every material; the next Get reads assets/materials.json again.
  static void Clear();
};

CR_ENUM(MeshShape, Box, Sphere, Capsule, Cylinder, Plane, Quad)

class MeshRenderer final : public Component {
 public:
  // Scene data.
  MeshShape shape = MeshShape::Box;
  Vec3 size{1, 1, 1};  // of the primitive, before the object's scale
  std::string mesh;  // a named mesh instead of the primitive, when set
  // A slab block, not the heap: a level makes and frees this list for each of its thousands of meshes.
  std::vector<std::shared_ptr<Material>, SlabAllocator<std::shared_ptr<Material>>> materials;

  void Reflect(FieldVisitor& v) override {
    v.Field("shape", shape);
    v.Field("size", size);
    v.Field("mesh", mesh);
    v.Field("materials", materials);
  }
  void Validate() const override;

  // The first material, or null.
  Material* sharedMaterial() const { return materials.empty() ? nullptr : materials.front().get(); }
  void SetSharedMaterial(std::shared_ptr<Material> m);
};

}  // namespace cr
