#pragma once
// The clean-up zone: broken wall pieces that enter it are switched off, and small hittable
// objects switch themselves off when they touch its "Optimizer" collider, so debris stops costing
// physics and drawing. Its colliders are on from the level start until the punch position.

#include <vector>

#include "core/Singleton.h"
#include "platform/physics/Collider.h"

namespace cr {

class OptimizerScript : public Singleton<OptimizerScript> {
 public:
  std::vector<Ref<Collider>> _optimizationColliders;

  void Reflect(FieldVisitor& v) override;
  // Switches the zone's colliders on or off, in list order.
  void SetOptimisation(bool isActive);
  // Switches off a "BrokenWall" piece that enters.
  void OnTriggerEnter(Collider* other) override;
};

}  // namespace cr
