#include "app/FingerInput.h"

#include "platform/kinds/Input.h"
#include "platform/kinds/Ui.h"

namespace cr::app {

void FeedFinger(Scene& scene, int finger, FingerPhase phase, Vec2 gamePixel) {
  Input::SetTouch(finger, gamePixel, phase != FingerPhase::Up);
  if (phase == FingerPhase::Down) ScreenControl::ClickAt(scene, gamePixel);
}

Vec2 WindowToGamePixel(float x, float y, int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
  float sx = windowWidth > 0 ? static_cast<float>(drawableWidth) / static_cast<float>(windowWidth) : 1.0f;
  float sy = windowHeight > 0 ? static_cast<float>(drawableHeight) / static_cast<float>(windowHeight) : 1.0f;
  return {x * sx, static_cast<float>(drawableHeight) - y * sy};
}

}  // namespace cr::app
