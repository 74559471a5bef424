#include "finale/DoLaser.h"

namespace cr {

CR_STATE_BEHAVIOUR(DoLaser);

}  // namespace cr
