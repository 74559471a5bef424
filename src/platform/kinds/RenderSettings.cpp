#include "platform/kinds/RenderSettings.h"

#include "platform/scene/Scene.h"

namespace cr {
namespace {
constexpr bool kFog = true;
constexpr Color kFogColor{0.5f, 0.5f, 0.5f, 1.0f};
constexpr float kFogStart = 60.0f;
constexpr float kFogEnd = 300.0f;
constexpr Color kAmbient{0.6f, 0.6f, 0.65f, 1.0f};
constexpr Color kSky{0.45f, 0.65f, 0.9f, 1.0f};
}  // namespace

// Defined here, not inline, so every user links this file and the scene reset below with it.
bool RenderSettings::fog = kFog;
Color RenderSettings::fogColor = kFogColor;
float RenderSettings::fogStart = kFogStart;
float RenderSettings::fogEnd = kFogEnd;
Color RenderSettings::ambientLight = kAmbient;
Color RenderSettings::skyColor = kSky;

void RenderSettings::Reset() {
  fog = kFog;
  fogColor = kFogColor;
  fogStart = kFogStart;
  fogEnd = kFogEnd;
  ambientLight = kAmbient;
  skyColor = kSky;
}

namespace {
[[maybe_unused]] const bool kResets = (Scene::AddStaticReset([] { RenderSettings::Reset(); }), true);
}  // namespace

}  // namespace cr
