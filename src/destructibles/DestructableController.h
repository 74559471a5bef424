#pragma once
// The size-coded colours of hittable objects. Only the operation the level root calls is declared
// here; the destructable colours work fills it in.

#include "core/Singleton.h"

namespace cr {

class DestructableController : public Component {
 public:
  static inline Ref<DestructableController> _instance;
  // The single controller, or null.
  static DestructableController* Instance();

  // Prepares the colours for a new level.
  void StartMethod();
};

}  // namespace cr
