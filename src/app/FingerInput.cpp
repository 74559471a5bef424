/*
 * Turns finger events into calls on Input's touch queue, and window positions into the game pixels
 * those calls take.
 */
#include "app/FingerInput.h"

namespace cr::app {

void FeedFinger(int finger, TouchPhase phase, Vec2 gamePixel) {
  switch (phase) {
    case TouchPhase::Down:
      Input::Down(finger, gamePixel);
      break;
    case TouchPhase::Move:
      Input::Move(finger, gamePixel);
      break;
    case TouchPhase::Up:
      Input::Up(finger, gamePixel);
      break;
  }
}

Vec2 WindowToGamePixel(float x, float y, int windowWidth, int windowHeight) {
  // A 1280 wide window on a 2560 pixel drawable gives 2, so x 100 becomes 200; a zero width gives
  // 1.
  float sx = windowWidth > 0 ? static_cast<float>(Screen::width) / static_cast<float>(windowWidth) : 1.0f;
  float sy = windowHeight > 0 ? static_cast<float>(Screen::height) / static_cast<float>(windowHeight) : 1.0f;
  return Input::FromWindow(x * sx, y * sy);
}

}  // namespace cr::app
