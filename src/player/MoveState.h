#pragma once
// The player controller's states.

#include "platform/data/Reflect.h"

namespace cr {

CR_ENUM(moveState, run, climb, jump, punchReady, goToPunch)

}  // namespace cr
