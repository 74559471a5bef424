#pragma once
// Holds a finger down at a position, or lifts it, through the engine's touch queue, the way a
// player's finger moves between frames.

#include "platform/kinds/Input.h"

namespace cr {

inline void SetTouch(int finger, Vec2 at, bool touching) {
  bool held = false;
  for (const Finger& f : Input::fingers())
    if (f.index == finger && f.isTouching) held = true;
  if (!touching) Input::Up(finger, at);
  else if (held) Input::Move(finger, at);
  else Input::Down(finger, at);
}

}  // namespace cr
