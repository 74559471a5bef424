#include "finale/PunchMinigame.h"

#include "platform/scene/Registry.h"

namespace cr {

// The body comes with the finale work.
void PunchMinigame::StartPunching() {}

CR_COMPONENT(PunchMinigame) {}

}  // namespace cr
