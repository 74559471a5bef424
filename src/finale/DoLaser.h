#pragma once
// A state behaviour the robot's laser state carries in its controller; it reacts to no state
// event (the laser itself runs from animation events).

#include "platform/kinds/Animator.h"

namespace cr {

class DoLaser : public StateBehaviour {};

}  // namespace cr
