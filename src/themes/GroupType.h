#pragma once
// The colour groups of the city. The fog is coloured through the scene's render settings; every
// other group through the shared materials a theme changer lists for it.

#include "platform/data/Reflect.h"

namespace cr {

CR_ENUM(GroupType, S_RendererFog, SkyBoxLow, SkyBoxHigh, Building1, Building2, Building3, Building4, Building5, Car1,
        Car2, Car3, Car4, Car5, Prop1, Prop2, Prop3, Prop4, Prop5)

}  // namespace cr
