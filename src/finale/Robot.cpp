#include "finale/Robot.h"

#include "platform/scene/Registry.h"

namespace cr {

// No fields yet; the robot work adds them.
void Robot::Reflect(FieldVisitor& /*v*/) {}
void Robot::ActivateRobotLaser() {}
void Robot::ActivateRobotPunch() {}

CR_COMPONENT(Robot) {}

}  // namespace cr
