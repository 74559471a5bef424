#pragma once
// Surface behaviour shared by colliders: asset kind "physicMaterial". Scene data names a file
// assets/physics/<name>.json ({"friction": 0.4, "bounciness": 0.2}) or gives that object inline.
// Two touching surfaces use the average of their frictions and of their bouncinesses.

#include <memory>
#include <string>

namespace cr {

struct PhysicMaterial {
  static constexpr const char* kAssetKind = "physicMaterial";
  static constexpr float kDefaultFriction = 0.6f;

  std::string name;  // file name, or "" for an inline material
  float friction = kDefaultFriction;  // 0 = ice; no upper bound
  float bounciness = 0.0f;            // 0 = no bounce .. 1 = keeps all its speed

  // The material every collider without one uses.
  static const std::shared_ptr<PhysicMaterial>& Default();
};

}  // namespace cr
