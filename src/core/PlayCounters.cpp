/*
 * Zeroes the play totals through a reset hook that is handed to Scene during static
 * initialisation.
 */
#include "core/PlayCounters.h"

#include "platform/scene/Scene.h"

namespace cr {

namespace {
[[maybe_unused]] const bool kReset = (Scene::AddStaticReset([] { PlayCounters::Reset(); }), true);
}  // namespace

void PlayCounters::Reset() {
  buildingsDestroyed = 0;
  floorsBroken = 0;
  destructablesHit = 0;
  climbs = 0;
  crashes = 0;
}

}  // namespace cr
