#pragma once
// The clean-up zone that follows the player. Only the operation the level root calls is declared
// here; the clean-up zone work fills it in.

#include "core/Singleton.h"

namespace cr {

class OptimizerScript : public Singleton<OptimizerScript> {
 public:
  // Switches the zone's colliders on or off.
  void SetOptimisation(bool isActive);
};

}  // namespace cr
