#pragma once
// A pedestrian or balcony person: plays its start animation, and once made pullable falls as a
// physics body on the pullable layer until the player's puller picks it up.

#include <string>

#include "platform/data/Reflect.h"
#include "platform/kinds/Animator.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Component.h"
#include "player/HumanState.h"

namespace cr {

class HumanController : public Component {
 public:
  Ref<Animator> anim;
  std::string pullabnleLayerName = "Pullable";
  Ref<Rigidbody> rb;
  bool isPulled = false;
  HumanState startState = HumanState::Idle;

  void Reflect(FieldVisitor& v) override;
  // Plays the start state.
  void OnEnable() override;

  // Plays the animator state named as `state`.
  void PlayState(HumanState state);
  // Falls as a free body on the pullable layer; nothing once it is being pulled.
  void SetPullable();
  // Held by the puller: at rest, no gravity, kinematic.
  void StartBeingPulled();
};

}  // namespace cr
