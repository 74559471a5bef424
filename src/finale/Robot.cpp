#include "finale/Robot.h"

#include "platform/scene/Registry.h"

namespace cr {

// No fields yet; the robot work adds them.
void Robot::Reflect(FieldVisitor& /*v*/) {}

CR_COMPONENT(Robot) {}

}  // namespace cr
