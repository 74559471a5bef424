#pragma once
// How a figure (the player, a person) stands in an animator state: the swing of each limb and the
// lean of the body, from the state's name and how long it has played. The states read as a person
// would act them: running and walking swing legs and arms in turn, climbing reaches up hand over
// hand, a jump throws the arms up, the punch drives the right fist forward from a guard, a fall
// flails, a dance waves both arms over the head. Angles in degrees; index 0 is the left side.

#include <string_view>

namespace cr::render {

struct FigurePose {
  enum class Kind { Idle, Run, Walk, Climb, Jump, Guard, Punch, Fall, Dance, Sit, Lean };

  Kind kind = Kind::Idle;
  float legPitch[2] = {0, 0};  // forward swing at the hip (the foot goes ahead)
  float legSpread[2] = {0, 0}; // sideways, away from the body
  float armPitch[2] = {0, 0};  // forward swing at the shoulder (180 is straight up)
  float armSpread[2] = {8, 8};
  float lean = 0.0f;           // the upper body forward at the hips
  float tilt = 0.0f;           // the whole figure to its right about its middle
  float bob = 0.0f;            // the whole figure up, in figure heights

  // The kind a state name shows ("running", "ClimbFront", "PunchIdle", "SweepFall", "Dance", ...).
  static Kind KindOf(std::string_view stateName);
  // The pose `seconds` into a state of that name; `phase` (0..1) shifts its cycle so a crowd does
  // not move in step.
  static FigurePose For(std::string_view stateName, float seconds, float phase = 0.0f);
};

}  // namespace cr::render
