/*
 * Holds the generations of every collider serial in one table, and judges remembered pairs by
 * comparing the generations they stored with the current ones.
 */
#include "platform/physics/PairRecord.h"

#include <algorithm>
#include <vector>

namespace cr::physics {

namespace {
std::vector<SerialGen>& Generations() {
  static std::vector<SerialGen> generations(1);
  return generations;
}
}  // namespace

SerialGen& GenOf(uint32_t serial) { return Generations()[serial]; }

void ReserveSerial(uint32_t serial) {
  auto& g = Generations();
  // Growth at least doubles: serial 5 with 4 slots gives 8. It may move the table, so a reference
  // from GenOf must not be held across it.
  if (serial >= g.size()) g.resize(std::max<size_t>(serial + 1, g.size() * 2));
}

bool PairRecord::Current() const {
  return !dead && GenOf(static_cast<uint32_t>(key >> 32)).life == genA.life &&
         GenOf(static_cast<uint32_t>(key & 0xFFFFFFFFu)).life == genB.life;
}

bool PairRecord::Asleep() const {
  // The attach checks must stay first: && stops at a mismatch, before a stale object pointer would
  // be followed.
  return GenOf(static_cast<uint32_t>(key >> 32)).attach == genA.attach &&
         GenOf(static_cast<uint32_t>(key & 0xFFFFFFFFu)).attach == genB.attach && !objA->isActive() &&
         !objB->isActive();
}

}  // namespace cr::physics
