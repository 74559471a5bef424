#pragma once
// Project-wide settings from assets/project.json: layer names, tags, which layers collide, the
// physics step and gravity.

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"

namespace cr {

constexpr int kLayerCount = 32;

struct LayerMask {
  uint32_t value = 0;
  constexpr LayerMask() = default;
  constexpr explicit LayerMask(uint32_t v) : value(v) {}
  constexpr bool Contains(int layer) const { return layer >= 0 && layer < kLayerCount && (value >> layer) & 1u; }
  constexpr bool operator==(const LayerMask&) const = default;
  static constexpr LayerMask Everything() { return LayerMask{0xFFFFFFFFu}; }
  // Layer index for a name in the current project, or -1.
  static int NameToLayer(std::string_view name);
  static LayerMask GetMask(std::initializer_list<std::string_view> names);
};

class Project {
 public:
  Project();  // the engine's built-in layers and tags only
  // Reads project.json; throws SceneDataError naming the file and the entry that is wrong.
  static Project Load(const std::filesystem::path& file);
  static Project FromJsonText(std::string_view text, const std::string& source);

  int NameToLayer(std::string_view name) const;
  const std::string& LayerName(int layer) const { return layers[static_cast<size_t>(layer)]; }
  bool HasTag(std::string_view tag) const;
  bool LayersCollide(int a, int b) const { return (collisionMasks[static_cast<size_t>(a)] >> b) & 1u; }
  void SetLayersCollide(int a, int b, bool collide);

  std::array<std::string, kLayerCount> layers;
  std::vector<std::string> tags;
  std::array<uint32_t, kLayerCount> collisionMasks;  // bit j of entry i: layer i meets layer j
  float fixedDeltaTime = 0.02f;
  Vec3 gravity{0.0f, -9.81f, 0.0f};
  int solverIterations = 6;

  // The project that the current scene uses (the built-in one when no scene exists).
  static const Project& Active();
};

}  // namespace cr
