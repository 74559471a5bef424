#pragma once
// One row generator of the street's buildings. Only the operation the level root calls is
// declared here; the city generation work fills it in.

#include "platform/scene/Component.h"

namespace cr {

class BuildingGenerator : public Component {
 public:
  // Lines the street with this generator's rows of buildings.
  void GenerateBuildings();
};

}  // namespace cr
