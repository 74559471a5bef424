#include "platform/scene/Object.h"

namespace cr {
namespace {
struct SlotTable {
  std::vector<uint32_t> gens{0};  // slot 0 reserved
  std::vector<uint32_t> freeSlots;
  size_t live = 0;
};
SlotTable& Table() {
  static SlotTable table;
  return table;
}
}  // namespace

Object::Object() {
  SlotTable& t = Table();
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
  SlotTable& t = Table();
  // Bumping the generation empties every Ref to this object at once.
  t.gens[id_.slot] += 1;
  t.freeSlots.push_back(id_.slot);
  --t.live;
}

bool Object::IsAlive(ObjectId id) {
  const SlotTable& t = Table();
  return id.slot != 0 && id.slot < t.gens.size() && t.gens[id.slot] == id.gen;
}

size_t Object::LiveCount() { return Table().live; }

}  // namespace cr
