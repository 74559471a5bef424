/*
 * Forwards the player's arrival at the trigger to the player held by the level root that was
 * current when Start ran.
 */
#include "core/TriggerLose.h"

#include "core/LevelManager.h"
#include "core/LevelScript.h"
#include "core/Singleton.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Registry.h"
#include "player/PlayerMovement.h"

namespace cr {

void TriggerLose::Reflect(FieldVisitor& v) {
  v.Field("characterLayerMask", characterLayerMask);
  v.Field("isActivated", isActivated);
  v.Field("currentLevel", currentLevel);
}

void TriggerLose::Start() { currentLevel = LevelManager::_currentLevel; }

void TriggerLose::OnTriggerEnter(Collider* other) {
  // The component is looked up on the collider's own object, so a collider without PlayerMovement
  // beside it is ignored.
  if (isActivated || !other || !other->gameObject()->GetComponent<PlayerMovement>()) return;
  LevelScript& level = Need(currentLevel.get(), "currentLevel");
  Need(level.currentPlayer.get(), "the level's currentPlayer").GoToPunchPosition();
}

CR_COMPONENT(TriggerLose) {}

}  // namespace cr
