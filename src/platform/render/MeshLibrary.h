#pragma once
// The meshes the renderer draws: the engine's primitive shapes built once on the GPU (each fits a
// 1 × 1 × 1 box at size 1 and is centred on the origin; a plane lies in x-z facing up, a quad in
// x-y facing -z), and named meshes made of primitives, each shaped so a player tells them apart at
// a glance: a figure (player, person) with legs, body, arms and head in the pose of its animator
// state; a car, low with a glazed cabin and four wheels; a truck, a tall cargo box behind a cab on
// six wheels; a tree, a trunk and a crown; a building floor with its windows. A capsule is built
// for its height-to-width ratio, so its ends stay round however tall it is.

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <map>
#include <string>
#include <vector>

#include "platform/kinds/Material.h"
#include "platform/render/FigurePose.h"

namespace cr::render {

struct GpuMesh {
  unsigned vao = 0, vbo = 0, ebo = 0;
  int indexCount = 0;
  bool twoSided = false;  // flat shapes are seen from both sides
};

// One primitive of what a renderer shows: which mesh, where inside the object, which of the
// renderer's materials, and a shade that multiplies the material's colour (dark wheels).
struct MeshPart {
  int mesh = 0;
  glm::mat4 local{1.0f};
  int materialSlot = 0;
  glm::vec4 tint{1.0f};
};

class MeshLibrary {
 public:
  // Needs a current GL context; the instance buffer feeds per-object attributes 2..6.
  explicit MeshLibrary(unsigned instanceBuffer);
  ~MeshLibrary();
  MeshLibrary(const MeshLibrary&) = delete;
  MeshLibrary& operator=(const MeshLibrary&) = delete;

  // The parts that draw this renderer (primitive or named mesh), in its local space with its size;
  // a figure stands still.
  const std::vector<MeshPart>& PartsOf(const MeshRenderer& renderer);
  // A figure's parts in a pose, for a renderer whose mesh IsFigure.
  const std::vector<MeshPart>& FigureParts(const MeshRenderer& renderer, const FigurePose& pose);
  // Whether a named mesh is a figure that takes poses (player, person).
  static bool IsFigure(const std::string& meshName);
  const GpuMesh& mesh(int id) const { return meshes_[static_cast<size_t>(id)]; }
  int meshCount() const { return static_cast<int>(meshes_.size()); }
  // Points attributes 2..6 of the mesh's vertex array at the instance buffer from byte `offset`.
  void BindInstances(int id, size_t offset) const;

  // Floats per instance: a model matrix and a tint.
  static constexpr int kInstanceFloats = 20;

 private:
  int Upload(const std::vector<float>& vertices, const std::vector<unsigned>& indices, bool twoSided);
  int Capsule(float heightOverWidth);
  std::vector<MeshPart> Named(const std::string& name, glm::vec3 size);
  void BuildFigure(std::vector<MeshPart>& parts, glm::vec3 size, const FigurePose& pose);
  // A capsule part `width` wide, `length` long along y and `depth` deep, centred at the origin.
  MeshPart CapsulePart(float width, float length, float depth);

  unsigned instanceBuffer_;
  std::vector<GpuMesh> meshes_;
  int primitive_[6] = {};
  std::map<int, int> capsules_;  // ratio in eighths -> mesh
  std::vector<MeshPart> scratch_;
  std::map<std::pair<std::string, std::tuple<float, float, float>>, std::vector<MeshPart>> named_;
};

}  // namespace cr::render
