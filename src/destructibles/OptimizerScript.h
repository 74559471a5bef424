#pragma once
// The clean-up zone: broken wall pieces that reach it are switched off, and small hittable
// objects switch themselves off when they touch its "Optimizer" collider, so debris stops costing
// physics and drawing. Its colliders are on from the level start until the punch position.
//
// A piece goes only once it lies wholly below the zone's top, so that nothing vanishes while part
// of it still shows above the street (a building that sank under a climber has its ground floor
// partly below the street). Until then the zone keeps it in a list and looks at its bounds every
// physics step; one that is held up there, not falling, shrinks away quickly and is then switched
// off, so no piece is left standing in the street.

#include <vector>

#include "core/Singleton.h"
#include "platform/physics/Collider.h"

namespace cr {

class OptimizerScript : public Singleton<OptimizerScript> {
 public:
  std::vector<Ref<Collider>> _optimizationColliders;

  // A piece in the zone this long and not falling is held up: it shrinks away over kShrinkTime.
  static constexpr float kHeldAfter = 0.25f;
  static constexpr float kNotFallingSpeed = 1.0f;
  static constexpr float kShrinkTime = 0.25f;

  void Reflect(FieldVisitor& v) override;
  void Awake() override;
  // Switches the zone's colliders on or off, in list order. Off, the zone lets go of the pieces
  // it is watching, at their own size.
  void SetOptimisation(bool isActive);
  // A "BrokenWall" piece that enters is switched off once it is wholly below the zone's top.
  void OnTriggerEnter(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
  void FixedUpdate() override;

  // The highest point of the zone's enabled trigger colliders (the lowest float when none is).
  float Top() const;
  // Pieces partly above the zone's top that it is watching or shrinking.
  size_t watchedCount() const { return watched_.size(); }

 private:
  struct Watched {
    Ref<Collider> piece;
    float inside = 0.0f;   // seconds in the zone
    float shrunk = -1.0f;  // seconds of shrinking, or below 0 before it starts
    Vec3 scale;            // the piece's own local scale
  };
  // The index of a watched piece, or watched_.size() when it is not watched.
  size_t Find(const Collider* piece) const;
  // Drops an entry (the last takes its place).
  void Forget(size_t index);
  void SwitchOff(size_t index);
  void Release();

  std::vector<Watched> watched_;
};

}  // namespace cr
