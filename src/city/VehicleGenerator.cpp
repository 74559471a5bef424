#include "city/VehicleGenerator.h"

#include "platform/scene/Registry.h"

namespace cr {

// Traffic comes with the traffic work; until then the lanes stay empty.
void VehicleGenerator::GenerateVehicles() {}

CR_COMPONENT(VehicleGenerator) {}

}  // namespace cr
