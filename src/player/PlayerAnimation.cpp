#include "player/PlayerAnimation.h"

#include "platform/scene/Registry.h"

namespace cr {

// Bodies come with the animation work; until then the controller's calls play nothing.
void PlayerAnimation::StartRunning() {}
void PlayerAnimation::SetCrash() {}
void PlayerAnimation::SetPunch(float /*punchSliderPercentage*/) {}
void PlayerAnimation::SetClimb() {}
void PlayerAnimation::SetJump() {}
void PlayerAnimation::SetRun() {}

CR_COMPONENT(PlayerAnimation) {}

}  // namespace cr
