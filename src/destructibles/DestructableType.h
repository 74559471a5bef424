#pragma once
// Kinds of hittable objects; each kind has one size window and one colour set.

#include "platform/data/Reflect.h"

namespace cr {

CR_ENUM(DestructableType, Car, Truck, AirConditioner, Human, Passive)

}  // namespace cr
