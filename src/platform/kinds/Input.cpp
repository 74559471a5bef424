#include "platform/kinds/Input.h"

#include <algorithm>

namespace cr {
namespace {
struct Raw {
  int id;
  Vec2 pos;
  bool down;
};
struct State {
  std::vector<Raw> raw;       // what the device says now
  std::vector<Finger> active;  // this frame's list
};
State& S() {
  static State s;
  return s;
}
}  // namespace

void Input::SetTouch(int id, Vec2 screenPosition, bool down) {
  auto& raw = S().raw;
  for (Raw& r : raw)
    if (r.id == id) {
      r.pos = screenPosition;
      r.down = down;
      return;
    }
  if (down) raw.push_back({id, screenPosition, true});
}

void Input::ReleaseAll() {
  for (Raw& r : S().raw) r.down = false;
}

void Input::BeginFrame() {
  State& s = S();
  // Fingers that lifted last frame leave the list now.
  std::erase_if(s.active, [](const Finger& f) { return !f.isTouching; });
  for (Finger& f : s.active) f.lastTouching = f.isTouching;
  for (const Raw& r : s.raw) {
    auto it = std::find_if(s.active.begin(), s.active.end(), [&](const Finger& f) { return f.index == r.id; });
    if (it == s.active.end()) {
      if (r.down) s.active.push_back({r.id, r.pos, true, false});
      continue;
    }
    it->isTouching = r.down;
    it->screenPosition = r.pos;
  }
  // A finger the device forgot has lifted.
  for (Finger& f : s.active)
    if (std::none_of(s.raw.begin(), s.raw.end(), [&](const Raw& r) { return r.id == f.index; })) f.isTouching = false;
  std::erase_if(s.raw, [](const Raw& r) { return !r.down; });
}

const std::vector<Finger>& Input::fingers() { return S().active; }

void Input::Reset() {
  S().raw.clear();
  S().active.clear();
}

}  // namespace cr
