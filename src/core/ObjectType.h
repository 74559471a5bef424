#pragma once
// Kinds of pooled effect objects.

#include "platform/data/Reflect.h"

namespace cr {

CR_ENUM(ObjectType, ScaleUp, ScaleDown, Landing, LandingHard, FootPrint, WallJump, TopJump, BuildingDown,
        MiniGameTap, Wall_e, LevelEndPunch, BuildingDestroyed, ScaleObjectDestroyed, None)

}  // namespace cr
