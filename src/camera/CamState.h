#pragma once
// Modes of the follow camera.

#include "platform/data/Reflect.h"

namespace cr {

CR_ENUM(CamState, streetFollow, otherFollow)

}  // namespace cr
