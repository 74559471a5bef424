#pragma once
// The robot's laser: StartLaser crashes the player and puts a fresh beam object under FirePoint
// (an earlier one is destroyed); StopLaser fades the beam effects out and removes the object a
// second later. Both are called by the robot's animation events.

#include <memory>

#include "platform/data/Template.h"
#include "platform/kinds/LaserBeam.h"
#include "platform/kinds/LaserBeamGlow.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace cr {

class LaserScript : public Component {
 public:
  Ref<Transform> FirePoint;
  std::shared_ptr<Template> laserTemplate;
  Ref<GameObject> laserInstance;
  Ref<LaserBeam> laser1;
  Ref<LaserBeamGlow> laser2;
  bool firing = false;

  void Reflect(FieldVisitor& v) override;
  // The player crashes; a new beam object replaces the old one; its beams stop on the ground mask.
  void StartLaser();
  // The beams fade out; the beam object goes 1 second later.
  void StopLaser();
};

}  // namespace cr
