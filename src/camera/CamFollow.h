#pragma once
// The main camera rig. Only the operation the player calls is declared here; the follow-camera
// work fills in the rig's fields, its modes and its after-frame update.

#include "core/Singleton.h"

namespace cr {

class PlayerMovement;
class Transform;

class CamFollow : public Singleton<CamFollow> {
 public:
  // Makes the rig trail followTransform and react to the player's size; called by every new player.
  void SetFollowObject(Transform* followTransform, PlayerMovement* playerMovement);
};

}  // namespace cr
