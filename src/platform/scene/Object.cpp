#include "platform/scene/Object.h"

namespace cr {
constinit Object::Slots Object::slots_;

Object::Object() {
  SlotTable& t = slots_.t;
  if (t.gens.empty()) t.gens.push_back(0);
  if (!t.freeSlots.empty()) {
    id_.slot = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    id_.slot = static_cast<uint32_t>(t.gens.size());
    t.gens.push_back(1);
  }
  id_.gen = t.gens[id_.slot];
  ++t.live;
}

Object::~Object() { Invalidate(); }

void Object::Invalidate() {
  if (invalidated_) return;
  invalidated_ = true;
  SlotTable& t = slots_.t;
  // Bumping the generation empties every Ref to this object at once.
  t.gens[id_.slot] += 1;
  t.freeSlots.push_back(id_.slot);
  --t.live;
}

}  // namespace cr
