#pragma once
// The one place where the window's mouse and touches reach the game: a finger going down, moving
// and lifting, queued for the engine's next frame in the game's screen pixels (x from the left, y
// from the bottom of the drawable). Presses reach screen controls in the engine's input stage.

#include "platform/base/Math.h"
#include "platform/kinds/Input.h"

namespace cr::app {

// Queues one finger event on Input's touch queue.
void FeedFinger(int finger, TouchPhase phase, Vec2 gamePixel);

// A window position (window units, y from the top) in game pixels: scaled to the drawable's pixels
// (high-DPI screens have more pixels than window units), then counted from the bottom. Screen must
// hold the drawable's size.
Vec2 WindowToGamePixel(float x, float y, int windowWidth, int windowHeight);

}  // namespace cr::app
