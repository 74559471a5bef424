#pragma once
// Smooth motion for bodies whose interpolation is on: physics steps at a fixed rate, frames come
// at another, so a body written back only after a step stands still in frames without one. Each
// frame, after its physics steps, the transform of such a body shows the pose between its last
// two steps (as far between as the time left over in the step accumulator); before the next
// frame's steps its true pose is put back, so physics code and the solver see only true poses.
// A move made by code in between is kept: a pose set on the body itself (a teleport, a new
// rotation) stands as set; a parent's move is applied to the true pose as the change it made to
// the shown one.

#include <vector>

#include "platform/base/Math.h"
#include "platform/scene/Object.h"

namespace cr {

class Rigidbody;
class Transform;

class BodyInterpolator {
 public:
  // Called by Rigidbody while it is enabled with interpolation on.
  static void Add(Rigidbody& body);
  static void Remove(Rigidbody& body);
  // The engine, once per frame before its physics steps: true poses back.
  static void BeforeSteps();
  // The engine, before each step: the pose the step starts from.
  static void BeforeStep();
  // The engine, after the frame's steps; alpha = leftover time / step length, in 0..1.
  static void AfterSteps(float alpha);
  static int count();
  // Forgets every body (a new scene).
  static void Clear();

 private:
  struct Entry {
    Ref<Rigidbody> body;
    Vec3 prevPosition, truePosition, shownPosition;
    Quat prevRotation, trueRotation, shownRotation;
    Vec3 shownLocalPosition;  // to tell a pose set on the body from a parent's move
    Quat shownLocalRotation;
    bool shown = false;  // the transform shows an in-between pose
  };
  static std::vector<Entry>& entries();
  // Puts the true pose back into a transform moved by code since it was shown.
  static void KeepMove(const Entry& e, Transform* t);
};

}  // namespace cr
