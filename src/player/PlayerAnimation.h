#pragma once
// The player's animation driver. Only the operations the controller calls are declared here;
// the animation work fills in what they play (and the facing, punch and crash sequences).

#include "platform/scene/Component.h"

namespace cr {

class PlayerAnimation : public Component {
 public:
  // Starts the run animation when play begins.
  void StartRunning();
  // Plays the crash.
  void SetCrash();
  // Plays the punch with the minigame's score as its strength.
  void SetPunch(float punchSliderPercentage);
  // Plays the climb, jump and run states.
  void SetClimb();
  void SetJump();
  void SetRun();
};

}  // namespace cr
