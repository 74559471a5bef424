#pragma once
// The one place where the window's mouse and touches reach the game: a finger going down, moving
// and lifting, in the game's screen pixels (x from the left, y from the bottom of the drawable).

#include "platform/base/Math.h"

namespace cr {
class Scene;
}

namespace cr::app {

enum class FingerPhase { Down, Move, Up };

// Feeds one finger event to the engine's input; a finger going down also taps the screen control
// under it.
void FeedFinger(Scene& scene, int finger, FingerPhase phase, Vec2 gamePixel);

// A window position (window units, y from the top) in game pixels of a drawable of another size
// (high-DPI screens have more pixels than window units).
Vec2 WindowToGamePixel(float x, float y, int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);

}  // namespace cr::app
