/*
 * Computes a figure's pose from a state name and a time: KindOf picks a kind by words found in the
 * name, and For fills in the limb angles, lean, tilt and bob of that kind. Nothing is kept between
 * calls, so equal inputs give equal poses. Index 0 of each limb pair is the left side, 1 the
 * right.
 */
#include "platform/render/FigurePose.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace cr::render {
namespace {

constexpr float kTwoPi = 6.2831853f;

bool Has(const std::string& name, const char* word) { return name.find(word) != std::string::npos; }

// Left and right in turn: +a on the left while the right has -a.
void Alternate(float (&side)[2], float base, float swing, float s) {
  side[0] = base + swing * s;
  side[1] = base - swing * s;
}

}  // namespace

FigurePose::Kind FigurePose::KindOf(std::string_view stateName) {
  std::string n(stateName);
  // Matching ignores case. The unsigned char matters: std::tolower is undefined for negative
  // values other than EOF.
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (Has(n, "climb")) return Kind::Climb;
  // The first match wins, so this test must precede the plain "punch" one: "PunchIdle" gives
  // Guard, "PunchLeft" gives Punch.
  if (Has(n, "punchidle") || Has(n, "fight") || Has(n, "guard")) return Kind::Guard;
  if (Has(n, "punch")) return Kind::Punch;
  if (Has(n, "jump")) return Kind::Jump;
  if (Has(n, "fall")) return Kind::Fall;
  if (Has(n, "danc")) return Kind::Dance;
  if (Has(n, "run")) return Kind::Run;
  if (Has(n, "walk")) return Kind::Walk;
  if (Has(n, "sit")) return Kind::Sit;
  if (Has(n, "lean") || Has(n, "balcony")) return Kind::Lean;
  // An empty name or one with none of these words ends here.
  return Kind::Idle;
}

FigurePose FigurePose::For(std::string_view stateName, float seconds, float phase) {
  FigurePose p;
  p.kind = KindOf(stateName);
  // The phase counts in cycles, not radians: 0.25 starts the wave at its peak, 0.5 reverses it.
  auto wave = [&](float cyclesPerSecond) { return std::sin(kTwoPi * (seconds * cyclesPerSecond + phase)); };
  switch (p.kind) {
    case Kind::Idle:
      p.bob = 0.006f * wave(0.5f);
      p.armPitch[0] = p.armPitch[1] = 4.0f;
      break;
    case Kind::Run: {
      const float s = wave(1.4f);
      // At s = 1 the left leg is at 47 degrees and the right at -37.
      Alternate(p.legPitch, 5.0f, 42.0f, s);
      // The negative swing sets each arm against the leg on its side: at s = 1 the left arm is at
      // -38, the right at 58.
      Alternate(p.armPitch, 10.0f, -48.0f, s);
      p.armSpread[0] = p.armSpread[1] = 12.0f;
      p.lean = 14.0f;
      // The absolute value peaks twice a cycle, once for each leg's forward swing.
      p.bob = 0.025f * std::fabs(s);
      break;
    }
    case Kind::Walk: {
      const float s = wave(0.9f);
      Alternate(p.legPitch, 0.0f, 24.0f, s);
      Alternate(p.armPitch, 0.0f, -22.0f, s);
      p.lean = 3.0f;
      p.bob = 0.01f * std::fabs(s);
      break;
    }
    case Kind::Climb: {
      // Hand over hand up the wall, knees working below.
      const float s = wave(1.25f);
      Alternate(p.armPitch, 162.0f, 15.0f, s);
      p.armSpread[0] = p.armSpread[1] = 16.0f;
      // The knee rises on the side whose arm is low: at s = 1 the left arm is at 177 and the left
      // leg at 2, the right leg at 58.
      Alternate(p.legPitch, 30.0f, -28.0f, s);
      p.legSpread[0] = p.legSpread[1] = 8.0f;
      p.lean = 8.0f;
      break;
    }
    // A held pose: time and phase change nothing here, nor in Punch and Sit.
    case Kind::Jump:
      p.armPitch[0] = p.armPitch[1] = 172.0f;
      p.armSpread[0] = p.armSpread[1] = 28.0f;
      p.legPitch[0] = 55.0f;
      p.legPitch[1] = -25.0f;
      p.lean = 4.0f;
      break;
    case Kind::Guard: {
      const float s = wave(1.6f);
      p.armPitch[0] = p.armPitch[1] = 75.0f + 6.0f * s;
      p.armSpread[0] = p.armSpread[1] = -10.0f;  // fists in front of the chest
      p.legPitch[0] = 18.0f;
      p.legPitch[1] = -14.0f;
      p.legSpread[0] = p.legSpread[1] = 10.0f;
      p.lean = 8.0f;
      p.bob = 0.012f * std::fabs(s);
      break;
    }
    case Kind::Punch:
      p.armPitch[0] = 55.0f;   // the guard hand
      p.armSpread[0] = -12.0f;
      p.armPitch[1] = 92.0f;   // the right fist straight ahead
      p.armSpread[1] = -4.0f;
      p.legPitch[0] = 30.0f;
      p.legPitch[1] = -30.0f;
      p.lean = 22.0f;
      break;
    case Kind::Fall: {
      const float s = wave(3.0f);
      Alternate(p.armPitch, 150.0f, 25.0f, s);
      p.armSpread[0] = p.armSpread[1] = 55.0f;
      Alternate(p.legPitch, 10.0f, 30.0f, -s);
      p.legSpread[0] = p.legSpread[1] = 12.0f;
      p.lean = -18.0f;
      p.tilt = 20.0f;
      break;
    }
    case Kind::Dance: {
      const float s = wave(1.25f);
      Alternate(p.armPitch, 160.0f, 14.0f, s);
      p.armSpread[0] = 30.0f + 22.0f * s;
      p.armSpread[1] = 30.0f - 22.0f * s;
      p.legSpread[0] = p.legSpread[1] = 6.0f + 5.0f * std::fabs(s);
      // Signed, so the body rocks to both sides, while the bob below stays upward.
      p.tilt = 9.0f * s;
      p.bob = 0.035f * std::fabs(s);
      break;
    }
    case Kind::Sit:
      p.legPitch[0] = p.legPitch[1] = 88.0f;
      p.armPitch[0] = p.armPitch[1] = 30.0f;
      p.bob = -0.22f;
      break;
    case Kind::Lean:
      p.lean = 24.0f + 3.0f * wave(0.3f);
      p.armPitch[0] = p.armPitch[1] = 70.0f;
      break;
  }
  return p;
}

}  // namespace cr::render
