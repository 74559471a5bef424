#pragma once
// The trail the player's hand leaves on a wall beside it while climbing: every emitPeriod real
// seconds a short ray from the hand looks for the wall, and where it meets it a pooled effect is
// laid flat on the wall, sized by the player's size and attached to the building. Each emission
// schedules the next; killing the pending one ends the chain (a jump, a new start, or the
// player's object going away, which takes the pending call with it).

#include "core/ObjectType.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"
#include "platform/time/Tween.h"

namespace cr {

class BodyParticlesManager : public Component {
 public:
  float emitPeriod = 0.2f;  // 0..0.2
  ObjectType _effectType = ObjectType::None;
  Ref<Transform> _leftRaySource;
  Ref<Transform> _leftRayTarget;
  Ref<Transform> currentParent;
  int currentSide = 0;
  Tween particleEmitter;

  void Reflect(FieldVisitor& v) override;
  void Validate() const override;

  // Restarts emission on a side wall: the first effect one full period from now.
  void StartParticleOnSide(int side, Transform* parentTransform, bool scaled);
  // Ends emission without emitting.
  void StopEmit();
  // One emission where the hand's ray meets the wall, then the next one scheduled.
  void CreateParticle(int side);
  // The hand's ray against the player's ground mask; false when it meets nothing.
  bool GetContactInfo(int contactSide, RaycastHit& hit) const;

 private:
  void ScheduleNext();
};

}  // namespace cr
