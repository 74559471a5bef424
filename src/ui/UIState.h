#pragma once
// The screens the UI controller switches between.

#include "platform/data/Reflect.h"

namespace cr {

CR_ENUM(UIState, BeforeGame, Ingame, Win, Fail, None, Bonus, falan)

}  // namespace cr
