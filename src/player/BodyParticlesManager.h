#pragma once
// The side particles the player leaves on a wall it climbs. The climbing work gives it its
// fields and its start and stop operations; the controller only holds a reference for now.

#include "platform/scene/Component.h"

namespace cr {

class BodyParticlesManager : public Component {};

}  // namespace cr
