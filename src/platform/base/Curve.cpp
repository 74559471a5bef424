#include "platform/base/Curve.h"

#include <algorithm>
#include <cmath>

namespace cr {

namespace {

template <class K>
void SortByTime(std::vector<K>& keys) {
  // Stable: keys at the same time keep the order they were given in (a step in the curve).
  std::stable_sort(keys.begin(), keys.end(), [](const K& a, const K& b) { return a.time < b.time; });
}

// The segment [i - 1, i] that holds t, for t strictly inside the keys' range.
template <class K>
size_t SegmentEnd(const std::vector<K>& keys, float t) {
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const K& k) { return v < k.time; });
  return static_cast<size_t>(it - keys.begin());
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) { SetKeys(std::move(keys)); }

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Both tangents on the slope: the Hermite segment is then the straight line itself.
  float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
  return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float v) {
  return AnimationCurve({{t0, v, 0.0f, 0.0f}, {t1, v, 0.0f, 0.0f}});
}

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
  keys_ = std::move(keys);
  SortByTime(keys_);
}

void AnimationCurve::AddKey(Keyframe key) {
  auto at = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                             [](float v, const Keyframe& k) { return v < k.time; });
  keys_.insert(at, key);
}

float AnimationCurve::Evaluate(float t) const {
  if (keys_.empty()) return 0.0f;
  if (t <= keys_.front().time) return keys_.front().value;
  if (t >= keys_.back().time) return keys_.back().value;
  if (std::isnan(t)) return keys_.front().value;

  const size_t i = SegmentEnd(keys_, t);
  const Keyframe& a = keys_[i - 1];
  const Keyframe& b = keys_[i];
  const float span = b.time - a.time;  // > 0: a.time <= t < b.time
  // An infinite tangent holds the left key's value up to the next key (a stepped curve).
  if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;

  const float s = (t - a.time) / span;
  const float s2 = s * s, s3 = s2 * s;
  const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  const float h10 = s3 - 2.0f * s2 + s;
  const float h01 = -2.0f * s3 + 3.0f * s2;
  const float h11 = s3 - s2;
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

Gradient::Gradient()
    : colorKeys_{{Color::white(), 0.0f}, {Color::white(), 1.0f}}, alphaKeys_{{1.0f, 0.0f}, {1.0f, 1.0f}} {}

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
  colorKeys_ = std::move(colorKeys);
  alphaKeys_ = std::move(alphaKeys);
  SortByTime(colorKeys_);
  SortByTime(alphaKeys_);
}

Color Gradient::Evaluate(float t) const {
  Color rgb = Color::white();
  if (!colorKeys_.empty()) {
    if (!(t > colorKeys_.front().time)) {
      rgb = colorKeys_.front().color;
    } else if (t >= colorKeys_.back().time) {
      rgb = colorKeys_.back().color;
    } else {
      const size_t i = SegmentEnd(colorKeys_, t);
      const auto& a = colorKeys_[i - 1];
      const auto& b = colorKeys_[i];
      rgb = Color::Lerp(a.color, b.color, (t - a.time) / (b.time - a.time));
    }
  }
  float alpha = 1.0f;
  if (!alphaKeys_.empty()) {
    if (!(t > alphaKeys_.front().time)) {
      alpha = alphaKeys_.front().alpha;
    } else if (t >= alphaKeys_.back().time) {
      alpha = alphaKeys_.back().alpha;
    } else {
      const size_t i = SegmentEnd(alphaKeys_, t);
      const auto& a = alphaKeys_[i - 1];
      const auto& b = alphaKeys_[i];
      alpha = Mathf::Lerp(a.alpha, b.alpha, (t - a.time) / (b.time - a.time));
    }
  }
  // The alpha keys alone decide the alpha.
  return {rgb.r, rgb.g, rgb.b, alpha};
}

}  // namespace cr
