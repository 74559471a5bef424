#pragma once
// Queries on the current scene's physics world. None of them allocates.

#include <limits>

#include "platform/base/Math.h"
#include "platform/data/Project.h"

namespace cr {

class Collider;
class Rigidbody;
class Transform;

enum class QueryTriggers { Ignore, Collide };

struct RaycastHit {
  Vec3 point;
  Vec3 normal;  // unit, on the surface that was hit
  float distance = 0.0f;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the collider's body, or null for a static collider
  Transform* transform = nullptr;  // the body's transform, else the collider's
};

class Physics {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // Longer rays are cut here: past it a float ray loses millimetre precision.
  static constexpr float kMaxRayDistance = 10000.0f;

  // Every layer but "Ignore Raycast".
  static LayerMask DefaultRaycastLayers();

  // The nearest collider on `mask` along the ray within maxDistance. A ray that starts inside a
  // collider does not hit it. Triggers are skipped unless asked for.
  static bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                      LayerMask mask = DefaultRaycastLayers(), QueryTriggers triggers = QueryTriggers::Ignore);
  static bool Raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                      LayerMask mask = DefaultRaycastLayers(), QueryTriggers triggers = QueryTriggers::Ignore);
  static bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                      LayerMask mask = DefaultRaycastLayers(), QueryTriggers triggers = QueryTriggers::Ignore);

  // Colliders on `mask` that overlap the sphere, written to results[0..n); returns n, never more
  // than `size`. Triggers count unless told otherwise.
  static int OverlapSphereNonAlloc(Vec3 centre, float radius, Collider** results, int size,
                                   LayerMask mask = LayerMask::Everything(),
                                   QueryTriggers triggers = QueryTriggers::Collide);

  static Vec3 gravity();
  static void SetGravity(Vec3 value);
};

}  // namespace cr
