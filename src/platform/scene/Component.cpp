/*
 * Takes component memory from slab pools or the global heap, and passes a component's questions
 * and requests on to its game object and that object's scene. Except for scene(), the forwarding
 * calls dereference the game object unchecked, so they need an attached component.
 */
#include "platform/scene/Component.h"

#include "platform/scene/GameObject.h"
#include "platform/time/Routine.h"
#include "platform/scene/Scene.h"

namespace cr {

Component::~Component() = default;

// Which blocks come from a pool depends only on size and alignment, the same on both sides.
void* Component::operator new(std::size_t size) {
  // The 16 here must match the one in the unaligned delete, or a block could go back to the wrong
  // allocator.
  if (SlabPool::Fits(size, 16)) return SlabPool::ForSize(size, 16).Allocate();
  return ::operator new(size);
}

void* Component::operator new(std::size_t size, std::align_val_t alignment) {
  const auto a = static_cast<std::size_t>(alignment);
  if (SlabPool::Fits(size, a)) return SlabPool::ForSize(size, a).Allocate();
  return ::operator new(size, alignment);
}

// Deleting through a base pointer passes the complete object's size only if the destructor is
// virtual; another size could choose the wrong branch.
void Component::operator delete(void* block, std::size_t size) {
  if (SlabPool::Fits(size, 16))
    SlabPool::Free(block);
  else
    ::operator delete(block);
}

void Component::operator delete(void* block, std::size_t size, std::align_val_t alignment) {
  if (SlabPool::Fits(size, static_cast<std::size_t>(alignment)))
    SlabPool::Free(block);
  else
    ::operator delete(block, alignment);
}

Scene* Component::scene() const { return gameObject_ ? gameObject_->scene() : nullptr; }
const std::string& Component::name() const { return gameObject_->name(); }

bool Component::CompareTag(std::string_view tag) const { return gameObject_->CompareTag(tag); }

bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_->activeInHierarchy(); }

// The flag changes before the scene is told, so isActiveAndEnabled already gives the new answer
// inside EnabledChanged; setting the same value again notifies nobody.
void Component::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  gameObject_->scene()->EnabledChanged(this);
}

RoutineHandle Component::StartCoroutine(Routine routine) {
  return gameObject_->scene()->routines().Start(this, std::move(routine));
}

void Component::StopCoroutine(const RoutineHandle& handle) { gameObject_->scene()->routines().Stop(handle); }

void Component::StopAllCoroutines() {
  // With a count of zero neither object nor scene is touched, so this also works on an unattached
  // component.
  if (routineCount_ > 0) gameObject_->scene()->routines().StopAllOwnedBy(this);
}

}  // namespace cr
