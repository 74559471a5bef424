#pragma once
// The puller of knocked-down people round the player. After each of the player's contacts it
// scans a sphere for objects on the pullable layers, takes them out of the simulation and moves
// them, every frame, towards the player at a multiple of the player's own speed: faster far out
// or near in, as the speed curve says. A full scan buffer is handled in batches, one per frame.

#include <string>
#include <vector>

#include "platform/base/Curve.h"
#include "platform/data/Reflect.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Component.h"
#include "platform/time/Routine.h"

namespace cr {

class PullObjectsInRadius : public Component {
 public:
  float sphereCastRadius = 50.0f;  // 5..200
  Ref<Transform> centerTransform;
  Ref<Rigidbody> centerRb;
  AnimationCurve velChangeCurve;
  Vec2 minMaxPullSpeed{4.0f, 20.0f};
  LayerMask hitLayerMask;
  std::string pulledLayerName = "Default";
  int bufferCount = 50;
  int pulledLayer = 0;
  // The scan buffer: filled and read within one scan pass, cleared after it.
  std::vector<Collider*> hitColliders;
  std::vector<Ref<Transform>> pulledTransforms;
  bool isScanning = false;

  void Reflect(FieldVisitor& v) override;
  void Validate() const override;
  // The scan buffer and the pulled layer.
  void OnEnable() override;
  // The pull step.
  void Update() override;

  // Starts a scan unless one is running.
  void ScanObjects();
  // Stops pulling that transform.
  void RemoveTransform(Transform* removedTransform);
  // Sets the radius; a negative one becomes 0.
  void ChangeRadius(float newRadius);
  float GetRadius() const { return sphereCastRadius; }
  // The pulled layer's index (worked out first if this puller has not been enabled yet).
  int GetPulledLayer();
  Vec3 GetCenterPos() const;

 private:
  Routine ScanRoutine();
  void ResolvePulledLayer();
  bool layerResolved_ = false;
};

}  // namespace cr
