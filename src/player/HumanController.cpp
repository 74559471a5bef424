/*
 * Moves a person between animation, free fall and being held. Enabling plays startState;
 * SetPullable hands the body to physics, and StartBeingPulled takes it back and sets isPulled,
 * which makes later SetPullable calls do nothing. No method here clears that flag.
 */
#include "player/HumanController.h"

#include <stdexcept>

#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"

namespace cr {

namespace {
// An unset reference throws with the field's name, so callers use the result without a null check.
template <class T>
T& NeedField(const Ref<T>& ref, const char* field) {
  if (T* t = ref.get()) return *t;
  throw std::runtime_error(std::string("HumanController.") + field + " is not set");
}
}  // namespace

void HumanController::Reflect(FieldVisitor& v) {
  v.Field("anim", anim);
  v.Field("pullabnleLayerName", pullabnleLayerName);
  v.Field("rb", rb);
  v.Field("isPulled", isPulled);
  v.Field("startState", startState);
}

void HumanController::OnEnable() { PlayState(startState); }

void HumanController::PlayState(HumanState state) { NeedField(anim, "anim").Play(ToString(state)); }

void HumanController::SetPullable() {
  if (isPulled) return;
  PlayState(HumanState::Falling);
  Rigidbody& b = NeedField(rb, "rb");
  b.SetIsKinematic(false);
  b.SetUseGravity(true);
  const int layer = LayerMask::NameToLayer(pullabnleLayerName);
  // A negative index means no layer has that name.
  if (layer < 0) throw std::runtime_error("HumanController.pullabnleLayerName: no layer \"" + pullabnleLayerName + "\"");
  gameObject()->SetLayer(layer);
}

void HumanController::StartBeingPulled() {
  isPulled = true;
  Rigidbody& b = NeedField(rb, "rb");
  // Cleared before the body turns kinematic, so no fall speed is carried over.
  b.SetVelocity(Vec3::zero());
  b.SetUseGravity(false);
  b.SetIsKinematic(true);
}

CR_COMPONENT(HumanController) {
  r.Method("SetPullable", &HumanController::SetPullable);
  r.Method("StartBeingPulled", &HumanController::StartBeingPulled);
}

}  // namespace cr
