/*
 * Does easing, angle, vector and rotation arithmetic, with angles passed in and out as degrees and
 * turned to radians around the trigonometric calls. Rotations build on AngleAxis and the
 * quaternion product: Euler chains three of them, and eulerAngles reads the same order back. A
 * vector or quaternion too short to normalise becomes zero or the identity. Nothing is remembered
 * between calls, so callers of SmoothDamp carry its velocity themselves.
 */
#include "platform/base/Math.h"

namespace cr {

// Floor rounds downwards, so negative input wraps too: Repeat(-30, 360) is -30 + 360 = 330. The
// clamp catches rounding just outside the range.
float Mathf::Repeat(float t, float length) {
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

// Folds a sawtooth of twice the length into a triangle: PingPong(5, 3) repeats to 5 of 6, then
// gives 3 - |5 - 3| = 1.
float Mathf::PingPong(float t, float length) {
  t = Repeat(t, length * 2.0f);
  return length - std::fabs(t - length);
}

// The shortest signed turn, above -180 and up to 180: from 10 to 350 the difference 340 becomes
// -20.
float Mathf::DeltaAngle(float current, float target) {
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

float Mathf::LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

// The weight 3t² - 2t³ has zero slope at both ends; t = 0.25 gives 0.15625.
float Mathf::SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

// `velocity` is both input and output: pass the same variable on every step of one motion.
float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                        float maxSpeed) {
  // Critically damped spring, as game cameras have always done it.
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  // A rational approximation of exp(-x), the spring's decay over this step.
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float original = target;
  float maxChange = maxSpeed * smoothTime;
  // Limiting the distance the spring sees limits its speed; the target is then moved to match the
  // shortened distance.
  change = Clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // True when the step went past the real target: land on it with velocity 0. The max keeps a zero
  // deltaTime from dividing 0 by 0.
  if ((original - current > 0.0f) == (out > original)) {
    out = original;
    velocity = (out - original) / std::max(deltaTime, 1e-9f);
  }
  return out;
}

Vec2 Vec2::normalized() const {
  float m = magnitude();
  return m > kNormalizeEpsilon ? *this / m : Vec2{};
}

Vec3 Vec3::normalized() const {
  float m = magnitude();
  return m > kNormalizeEpsilon ? *this / m : Vec3{};
}

Vec3 Vec3::MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
  Vec3 d = target - current;
  float dist = d.magnitude();
  // Returning the target itself ends the motion exactly. The zero test matters for a negative
  // maxDelta, where the first test fails and the division would be by 0.
  if (dist <= maxDelta || dist == 0.0f) return target;
  return current + d / dist * maxDelta;
}

Vec3 Vec3::ClampMagnitude(Vec3 v, float maxLength) {
  float sq = v.sqrMagnitude();
  if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
  return v;
}

// Dividing by the squared length means onNormal need not be a unit vector.
Vec3 Vec3::Project(Vec3 v, Vec3 onNormal) {
  float sq = Dot(onNormal, onNormal);
  if (sq < 1e-15f) return zero();
  return onNormal * (Dot(v, onNormal) / sq);
}

Vec3 Vec3::ProjectOnPlane(Vec3 v, Vec3 planeNormal) { return v - Project(v, planeNormal); }

float Vec3::Angle(Vec3 from, Vec3 to) {
  float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (denom < 1e-15f) return 0.0f;
  // Rounding can push the cosine slightly past 1, where acos returns NaN.
  float d = Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f);
  return std::acos(d) * kRad2Deg;
}

float Vec3::SignedAngle(Vec3 from, Vec3 to, Vec3 axis) {
  float a = Angle(from, to);
  return Dot(axis, Cross(from, to)) < 0.0f ? -a : a;
}

// Turns the direction and blends the length separately: lengths 2 and 4 at t = 0.5 give 3. Without
// a usable direction it blends in a straight line.
Vec3 Vec3::Slerp(Vec3 a, Vec3 b, float t) {
  t = Mathf::Clamp01(t);
  float ma = a.magnitude(), mb = b.magnitude();
  if (ma < kNormalizeEpsilon || mb < kNormalizeEpsilon) return LerpUnclamped(a, b, t);
  Vec3 na = a / ma, nb = b / mb;
  float angle = std::acos(Mathf::Clamp(Dot(na, nb), -1.0f, 1.0f));
  float len = Mathf::LerpUnclamped(ma, mb, t);
  if (angle < 1e-5f) return LerpUnclamped(na, nb, t).normalized() * len;
  Vec3 axis = Cross(na, nb);
  if (axis.sqrMagnitude() < 1e-12f) {
    // Opposite directions: any perpendicular axis will do.
    axis = Cross(na, std::fabs(na.x) < 0.9f ? right() : up());
  }
  return Quat::AngleAxis(angle * t * kRad2Deg, axis.normalized()) * na * len;
}

// Each axis is damped alone, so maxSpeed applies per component, not to the vector's length.
Vec3 Vec3::SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime,
                      float maxSpeed) {
  return {Mathf::SmoothDamp(current.x, target.x, velocity.x, smoothTime, deltaTime, maxSpeed),
          Mathf::SmoothDamp(current.y, target.y, velocity.y, smoothTime, deltaTime, maxSpeed),
          Mathf::SmoothDamp(current.z, target.z, velocity.z, smoothTime, deltaTime, maxSpeed)};
}

// Uses half the angle because a quaternion acts twice on a vector: 90 degrees gives w = cos 45° ≈
// 0.707. The axis may have any length; a zero one gives the identity.
Quat Quat::AngleAxis(float deg, Vec3 axis) {
  Vec3 n = axis.normalized();
  if (n == Vec3::zero()) return identity();
  float h = deg * kDeg2Rad * 0.5f;
  float s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quat Quat::Euler(float xDeg, float yDeg, float zDeg) {
  // z first, then x, then y: q = qy * qx * qz.
  return AngleAxis(yDeg, Vec3::up()) * AngleAxis(xDeg, Vec3::right()) * AngleAxis(zDeg, Vec3::forward());
}

// Order matters: in a * b, b turns the vector first and a second.
Quat Quat::operator*(Quat o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
          w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
}

// Holds for unit quaternions only, as it skips the division by the squared length.
Vec3 Quat::operator*(Vec3 v) const {
  // v' = v + 2w(q×v) + 2q×(q×v)
  Vec3 q{x, y, z};
  Vec3 t = Vec3::Cross(q, v) * 2.0f;
  return v + t * w + Vec3::Cross(q, t);
}

Quat Quat::normalized() const {
  float m = std::sqrt(x * x + y * y + z * z + w * w);
  if (m < kNormalizeEpsilon) return identity();
  return {x / m, y / m, z / m, w / m};
}

Quat Quat::Inverse(Quat q) {
  float n = Dot(q, q);
  if (n < 1e-20f) return identity();
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

// Expects perpendicular unit columns. Each branch takes its square root for a component that is
// not near 0, since the others are divided by it. For the identity the trace is 3, so s = 4 and w
// = 1.
static Quat FromBasis(Vec3 r, Vec3 u, Vec3 f) {
  // Columns r, u, f of a rotation matrix.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quat q;
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

// `up` is only a hint: it fixes the right vector, and the true up is rebuilt perpendicular to
// both.
Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.normalized();
  if (f == Vec3::zero()) return identity();
  Vec3 r = Vec3::Cross(up, f);
  if (r.sqrMagnitude() < 1e-12f) {
    // Looking straight along `up`: pick any right vector.
    return FromToRotation(Vec3::forward(), f);
  }
  r = r.normalized();
  Vec3 u = Vec3::Cross(f, r);
  return FromBasis(r, u, f);
}

// The cross product with 1 + d, once normalised, is the half-angle quaternion: for perpendicular
// inputs both parts have length 1 and become 0.707, a 90 degree turn. Near opposite directions
// both vanish, so an axis is picked explicitly.
Quat Quat::FromToRotation(Vec3 from, Vec3 to) {
  Vec3 a = from.normalized(), b = to.normalized();
  if (a == Vec3::zero() || b == Vec3::zero()) return identity();
  float d = Vec3::Dot(a, b);
  if (d > 0.999999f) return identity();
  if (d < -0.999999f) {
    Vec3 axis = Vec3::Cross(a, Vec3::right());
    if (axis.sqrMagnitude() < 1e-6f) axis = Vec3::Cross(a, Vec3::up());
    return AngleAxis(180.0f, axis);
  }
  Vec3 c = Vec3::Cross(a, b);
  return Quat{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Quat Quat::SlerpUnclamped(Quat a, Quat b, float t) {
  float d = Dot(a, b);
  // A quaternion and its negation are the same rotation; flipping one takes the shorter way round.
  if (d < 0.0f) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // The sine used as divisor nears 0 here, and a straight blend is practically the same.
  if (d > 0.9995f) return Lerp(a, b, t);
  float theta = std::acos(std::min(d, 1.0f));
  float s = std::sin(theta);
  float wa = std::sin((1.0f - t) * theta) / s, wb = std::sin(t * theta) / s;
  return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

Quat Quat::Slerp(Quat a, Quat b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

Quat Quat::Lerp(Quat a, Quat b, float t) {
  t = Mathf::Clamp01(t);
  float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
  float u = 1.0f - t;
  return Quat{a.x * u + b.x * t * sign, a.y * u + b.y * t * sign, a.z * u + b.z * t * sign,
              a.w * u + b.w * t * sign}
      .normalized();
}

// The absolute value treats q and -q as equal. The cut-off makes angles below about 0.16 degrees
// read as 0.
float Quat::Angle(Quat a, Quat b) {
  float d = std::min(std::fabs(Dot(a.normalized(), b.normalized())), 1.0f);
  return d > 0.999999f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

// The step is a fraction of the whole angle: 30 of 90 degrees gives t = 1/3. An angle read as 0
// jumps to `to`, which also avoids dividing by it.
Quat Quat::RotateTowards(Quat from, Quat to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

Vec3 Quat::eulerAngles() const {
  // In doubles: near x = ±90 the y and z angles come from tiny matrix terms, and float rounding
  // there turned a read-back rotation by up to half a degree.
  const double n = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y +
                             static_cast<double>(z) * z + static_cast<double>(w) * w);
  if (n < kNormalizeEpsilon) return Vec3::zero();
  const double qx = x / n, qy = y / n, qz = z / n, qw = w / n;
  const double m00 = 1 - 2 * (qy * qy + qz * qz);
  const double m02 = 2 * (qx * qz + qw * qy);
  const double m10 = 2 * (qx * qy + qw * qz);
  const double m11 = 1 - 2 * (qx * qx + qz * qz);
  const double m12 = 2 * (qy * qz - qw * qx);
  const double m20 = 2 * (qx * qz - qw * qy);
  const double m22 = 1 - 2 * (qx * qx + qy * qy);
  // cos x from two terms rather than asin of one: asin loses most of its digits next to ±1.
  const double cx = std::sqrt(m10 * m10 + m11 * m11);
  // cx is never negative, so x lies within ±90 before wrapping.
  const double ex = std::atan2(-m12, cx);
  double ey, ez;
  if (cx > 1e-6) {
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else {
    // Gimbal lock: only y - z (or y + z) is defined; fold it all into y.
    ey = std::atan2(-m20, m00);
    ez = 0.0;
  }
  auto wrap = [](double rad) {
    // Fmod keeps the sign, so -30 needs the added 360 to become 330. A tiny negative angle can
    // round to 360 as a float, hence the last test.
    double d = std::fmod(rad * (180.0 / 3.14159265358979323846), 360.0);
    if (d < 0.0) d += 360.0;
    float f = static_cast<float>(d);
    return f >= 360.0f ? 0.0f : f;
  };
  return {wrap(ex), wrap(ey), wrap(ez)};
}

}  // namespace cr
