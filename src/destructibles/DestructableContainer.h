#pragma once
// The size window and colours of one kind of hittable object, with the shared materials painted.

#include <memory>
#include <vector>

#include "destructibles/DestructableType.h"
#include "platform/base/Math.h"
#include "platform/data/Reflect.h"
#include "platform/kinds/Material.h"

namespace cr {

struct DestructableContainer {
  DestructableType type = DestructableType::Car;
  Vec2 minMaxSize;  // x: lower bound, y: upper bound
  std::vector<std::shared_ptr<Material>> changedMats;
  Color nonDestroyableColor;
  Color destroyableColor;
  Color bigChongusColor;

  void Reflect(FieldVisitor& v) {
    v.Field("type", type);
    v.Field("minMaxSize", minMaxSize);
    v.Field("changedMats", changedMats);
    v.Field("nonDestroyableColor", nonDestroyableColor);
    v.Field("destroyableColor", destroyableColor);
    v.Field("bigChongusColor", bigChongusColor);
  }
};

}  // namespace cr
