#pragma once
// The size-coded colours of hittable objects. Each kind's shared materials are painted by where
// the player's target size stands against the kind's window: cannot break, breaks and grows,
// breaks without growing. Cars and trucks are also outlined while they cannot be broken. The
// frame pass only ever moves a kind up from "cannot break"; a new level resets every kind.

#include <array>

#include "core/Singleton.h"
#include "destructibles/DestructableContainer.h"

namespace cr {

class DestructableController : public Component {
 public:
  enum class DestructableColorStates : int { Ineffective, Effective, GodMode };

  static inline Ref<DestructableController> _instance;
  // The single controller, or null.
  static DestructableController* Instance();

  std::array<DestructableContainer, 5> arr;  // one per kind, in the kinds' order

  void Reflect(FieldVisitor& v) override;
  // Hooks building destruction to the hittable objects under the building.
  void Awake() override;
  // Paints each kind the target size can break.
  void Update() override;

  // arr[type] for the five kinds; any other value gives the car record.
  const DestructableContainer& GetContainer(DestructableType type) const;
  // Every kind back to "cannot break", outlines refreshed; called at each level start.
  void StartMethod();
  // Paints one kind in one state (and switches the car or truck outline).
  void ChangeMaterials(DestructableType newType, DestructableColorStates dstColorState);
};

}  // namespace cr
