#pragma once
// Touch input: the list of active fingers, each with its screen position in pixels (x from the
// left edge, y from the bottom) and whether it touches now and touched in the previous frame.
// A finger stays in the list for the frame in which it lifts. The window or a script feeds the
// raw state; BeginFrame (run by the engine at the top of each frame) makes it this frame's list.

#include <vector>

#include "platform/base/Math.h"

namespace cr {

struct Finger {
  int index = 0;
  Vec2 screenPosition;
  bool isTouching = false;    // touching in this frame
  bool lastTouching = false;  // touching in the previous frame
  bool wentDown() const { return isTouching && !lastTouching; }
  bool lifted() const { return !isTouching && lastTouching; }
};

struct Screen {
  static inline int width = 1080;
  static inline int height = 1920;
};

class Input {
 public:
  // The raw state for the next frame: finger `id` is down at pos (or up).
  static void SetTouch(int id, Vec2 screenPosition, bool down);
  static void ReleaseAll();
  static void BeginFrame();
  // Active fingers, in the order they went down.
  static const std::vector<Finger>& fingers();
  static void Reset();
};

}  // namespace cr
