#pragma once
// The trigger at the street's end: the player entering it walks to the punch position.

#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace cr {

class LevelScript;

class TriggerLose : public Component {
 public:
  LayerMask characterLayerMask;
  // While set the trigger does nothing.
  bool isActivated = false;
  Ref<LevelScript> currentLevel;

  void Reflect(FieldVisitor& v) override;
  // Takes the level root in play.
  void Start() override;
  // A player entering sends the level's player to the punch position; others are ignored.
  void OnTriggerEnter(Collider* other) override;
};

}  // namespace cr
