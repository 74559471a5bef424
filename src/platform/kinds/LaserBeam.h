#pragma once
// A straight laser beam; the renderer draws it from start, end, width and intensity.

#include "platform/data/Reflect.h"
#include "platform/kinds/LaserRay.h"

namespace cr {

class LaserBeam final : public LaserRay {
 public:
  float width = 0.3f;
  Color color{1.0f, 0.1f, 0.1f, 1.0f};

  void Reflect(FieldVisitor& v) override;
  void Validate() const override { ValidateRay("width", width); }
};

}  // namespace cr
