#include "platform/physics/BodyState.h"

#include "platform/base/SlabPool.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace cr::physics {

BodyState::BodyState(Rigidbody& r) : rb(&r) { info.body = this; }

BodyState::~BodyState() {
  if (world) world->registry.UnregisterBody(*this);
}

namespace {
static_assert(alignof(BodyState) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ && SlabPool::Fits(sizeof(BodyState), alignof(BodyState)));
constinit SlabPool g_bodyStates(sizeof(BodyState), alignof(BodyState));
}  // namespace

void* BodyState::operator new(std::size_t size) {
  return size == sizeof(BodyState) ? g_bodyStates.Allocate() : ::operator new(size);
}

void BodyState::operator delete(void* block, std::size_t size) {
  if (size == sizeof(BodyState)) SlabPool::Free(block);
  else ::operator delete(block);
}

}  // namespace cr::physics
