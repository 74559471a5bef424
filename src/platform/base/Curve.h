#pragma once
// Designer curves (keys with tangents, Hermite between keys, clamped outside them) and colour
// gradients (colour and alpha keys blended linearly).

#include <vector>

#include "platform/base/Math.h"

namespace cr {

struct Keyframe {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;
  float outTangent = 0.0f;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);
  // A straight line from (t0, v0) to (t1, v1).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  static AnimationCurve Constant(float t0, float t1, float v);
  // The value at t; the first or last key's value outside the keys; 0 with no keys.
  float Evaluate(float t) const;
  const std::vector<Keyframe>& keys() const { return keys_; }
  // Keys are kept sorted by time.
  void SetKeys(std::vector<Keyframe> keys);
  void AddKey(Keyframe key);
  int length() const { return static_cast<int>(keys_.size()); }

 private:
  std::vector<Keyframe> keys_;
};

struct GradientColorKey {
  Color color;
  float time = 0.0f;
};
struct GradientAlphaKey {
  float alpha = 1.0f;
  float time = 0.0f;
};

class Gradient {
 public:
  Gradient();  // white, opaque
  // Colour and alpha blended linearly between neighbouring keys, clamped outside them.
  Color Evaluate(float t) const;
  void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);
  const std::vector<GradientColorKey>& colorKeys() const { return colorKeys_; }
  const std::vector<GradientAlphaKey>& alphaKeys() const { return alphaKeys_; }

 private:
  std::vector<GradientColorKey> colorKeys_;
  std::vector<GradientAlphaKey> alphaKeys_;
};

}  // namespace cr
