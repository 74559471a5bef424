#pragma once
// The traffic generator of a level. Only the operation the level root calls is declared here;
// the traffic work fills it in.

#include "platform/scene/Component.h"

namespace cr {

class VehicleGenerator : public Component {
 public:
  // Puts the level's vehicles on the lanes.
  void GenerateVehicles();
};

}  // namespace cr
