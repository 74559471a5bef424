#pragma once
// People's animation states; each name is also the animator state it plays.

#include "platform/data/Reflect.h"

namespace cr {

CR_ENUM(HumanState, Idle, Dance, Balcony, Falling, Lean, Sitting, StandardWalk, WalkingF)

}  // namespace cr
