#include "platform/kinds/Input.h"

#include <algorithm>

namespace cr {
namespace {
// What a finger did so far in the frame being made.
struct FrameMark {
  int finger;
  bool pressed;  // its one press of this frame is used
  bool waiting;  // its later events wait for the next frame
};
struct State {
  std::vector<TouchEvent> queue;    // events since the last frame, in arrival order
  std::vector<TouchEvent> later;    // scratch: events left for the next frame
  std::vector<FrameMark> marks;     // scratch, per frame
  std::vector<Finger> active;       // this frame's list
  // Room for a hand's fingers and a busy frame's events: the first touch of play allocates nothing.
  State() {
    for (auto* v : {&queue, &later}) v->reserve(64);
    marks.reserve(Input::kFingerRoom);
    active.reserve(Input::kFingerRoom);
  }
};
State& S() {
  static State s;
  return s;
}

Finger* Find(std::vector<Finger>& fingers, int id) {
  for (Finger& f : fingers)
    if (f.index == id) return &f;
  return nullptr;
}

FrameMark& Mark(std::vector<FrameMark>& marks, int id) {
  for (FrameMark& m : marks)
    if (m.finger == id) return m;
  return marks.emplace_back(FrameMark{id, false, false});
}

// Plays one event into the list; false when it has to wait for the next frame.
bool Apply(std::vector<Finger>& active, FrameMark& mark, const TouchEvent& e) {
  Finger* f = Find(active, e.finger);
  switch (e.phase) {
    case TouchPhase::Down:
      if (f && f->isTouching) break;  // already down: only the position
      if (mark.pressed) return false;
      mark.pressed = true;
      if (f) {
        // Lifted earlier in this frame and pressed again: a new touch.
        f->isTouching = true;
        f->lastTouching = false;
      } else {
        active.push_back({e.finger, e.screenPosition, true, false});
        return true;
      }
      break;
    case TouchPhase::Move:
      break;
    case TouchPhase::Up:
      // Pressed in this frame: it shows touching now and lifts next frame.
      if (f && f->isTouching && mark.pressed) return false;
      if (f) f->isTouching = false;
      break;
  }
  if (f) f->screenPosition = e.screenPosition;
  return true;
}
}  // namespace

void Input::Queue(const TouchEvent& event) { S().queue.push_back(event); }

void Input::Tap(Vec2 screenPosition, int finger) {
  Down(finger, screenPosition);
  Up(finger, screenPosition);
}

void Input::ReleaseAll() {
  State& s = S();
  // Where each finger stands once the queue has played: release those left down.
  std::vector<std::pair<int, Vec2>> down;
  for (const Finger& f : s.active)
    if (f.isTouching) down.emplace_back(f.index, f.screenPosition);
  for (const TouchEvent& e : s.queue) {
    auto it = std::find_if(down.begin(), down.end(), [&](const auto& d) { return d.first == e.finger; });
    if (e.phase == TouchPhase::Down && it == down.end()) down.emplace_back(e.finger, e.screenPosition);
    else if (e.phase == TouchPhase::Up && it != down.end()) down.erase(it);
    else if (it != down.end()) it->second = e.screenPosition;
  }
  for (const auto& [finger, pos] : down) Up(finger, pos);
}

void Input::BeginFrame() {
  State& s = S();
  // Fingers that lifted last frame leave the list now.
  std::erase_if(s.active, [](const Finger& f) { return !f.isTouching; });
  for (Finger& f : s.active) f.lastTouching = f.isTouching;
  s.marks.clear();
  s.later.clear();
  for (const TouchEvent& e : s.queue) {
    FrameMark& mark = Mark(s.marks, e.finger);
    if (!mark.waiting && Apply(s.active, mark, e)) continue;
    mark.waiting = true;  // keeps this finger's events in order
    s.later.push_back(e);
  }
  std::swap(s.queue, s.later);
}

const std::vector<Finger>& Input::fingers() { return S().active; }

size_t Input::queuedEvents() { return S().queue.size(); }

void Input::Reset() {
  S().queue.clear();
  S().active.clear();
}

}  // namespace cr
