#pragma once
// The enemy robot at the street's end. Only its type is declared here, for the level root to
// find; the robot work fills it in.

#include "platform/scene/Component.h"

namespace cr {

class Robot : public Component {
 public:
  void Reflect(FieldVisitor& v) override;
};

}  // namespace cr
