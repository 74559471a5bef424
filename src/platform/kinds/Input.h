#pragma once
// Touch input: the list of active fingers, each with its screen position in pixels (x from the
// left edge, y from the bottom) and whether it touches now and touched in the previous frame.
// A finger stays in the list for the frame in which it lifts.
//
// The window and the headless runner queue touch events (down, move, up) as they happen;
// BeginFrame (run by the engine at the top of each frame) plays the queue into this frame's list
// so that no press or release is lost, however short:
//  - each press is seen in exactly one frame as went-down, each release in exactly one frame as
//    lifted (or folded into the next press, below);
//  - a press and its release between two frames: went-down now, lifted next frame;
//  - a release and a new press of a touching finger in one frame: went-down now (touching now,
//    not touching before), so the new tap counts;
//  - at most one press per finger per frame: further events of that finger wait for the next
//    frame, in order, so a burst of taps is spread over frames and each counts once.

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

enum class TouchPhase { Down, Move, Up };

struct TouchEvent {
  int finger = 0;       // the device's id for the finger (the mouse is 0)
  TouchPhase phase = TouchPhase::Down;
  Vec2 screenPosition;  // pixels, x from the left, y from the bottom
};

class Input {
 public:
  // Queues an event for the next BeginFrame. A move or release of a finger that is not down, and
  // a press of one that is, only update its position.
  static void Queue(const TouchEvent& event);
  static void Down(int finger, Vec2 screenPosition) { Queue({finger, TouchPhase::Down, screenPosition}); }
  static void Move(int finger, Vec2 screenPosition) { Queue({finger, TouchPhase::Move, screenPosition}); }
  static void Up(int finger, Vec2 screenPosition) { Queue({finger, TouchPhase::Up, screenPosition}); }
  // A press and its release at one place (a bot's tap, a click).
  static void Tap(Vec2 screenPosition, int finger = 0);
  // Releases every finger that is down or pressed in the queue (the window lost focus).
  static void ReleaseAll();
  // A window position (y from the top edge) in Input's pixels (y from the bottom).
  static Vec2 FromWindow(float x, float yFromTop) { return {x, static_cast<float>(Screen::height) - yFromTop}; }

  // Makes this frame's finger list from the queue.
  static void BeginFrame();
  // Active fingers, in the order they went down.
  static const std::vector<Finger>& fingers();
  // The list's room, and the room a copy of it should keep: a hand's fingers.
  static constexpr size_t kFingerRoom = 10;
  // Events still waiting for a later frame.
  static size_t queuedEvents();
  static void Reset();
};

}  // namespace cr
