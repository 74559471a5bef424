#pragma once
// The tap-to-charge punch minigame at the level end. Only the operation the player controller
// calls is declared here; the finale work fills it in.

#include "core/Singleton.h"

namespace cr {

class PunchMinigame : public Singleton<PunchMinigame> {
 public:
  // Starts the minigame once the player stands at the punch position.
  void StartPunching();
};

}  // namespace cr
