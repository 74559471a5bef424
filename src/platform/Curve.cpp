// Placeholder until the curve implementation lands.
#include "platform/Curve.h"

namespace cr {
// Takes the list by value and moves it in, so a caller passing a temporary pays for no copy.
AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {}
float AnimationCurve::Evaluate(float) const { return 0.0f; }
void AnimationCurve::SetKeys(std::vector<Keyframe> keys) { keys_ = std::move(keys); }
// Appends without sorting; the order of calls is the order of the keys.
void AnimationCurve::AddKey(Keyframe key) { keys_.push_back(key); }
AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}
// Constant(0, 1, 5) stores value 5 at both times 0 and 1.
AnimationCurve AnimationCurve::Constant(float t0, float t1, float v) { return AnimationCurve({{t0, v, 0, 0}, {t1, v, 0, 0}}); }
Gradient::Gradient() {}
Color Gradient::Evaluate(float) const { return Color::white(); }
void Gradient::SetKeys(std::vector<GradientColorKey> c, std::vector<GradientAlphaKey> a) {
  colorKeys_ = std::move(c);
  alphaKeys_ = std::move(a);
}
}  // namespace cr
