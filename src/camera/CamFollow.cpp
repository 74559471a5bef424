#include "camera/CamFollow.h"

#include "platform/scene/Registry.h"

namespace cr {

// The body comes with the follow-camera work.
void CamFollow::SetFollowObject(Transform* /*followTransform*/, PlayerMovement* /*playerMovement*/) {}

CR_COMPONENT(CamFollow) {}

}  // namespace cr
