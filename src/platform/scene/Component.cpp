/*
 * Forwards a component's requests to its object and, through that, to the scene and its routine
 * scheduler. scene() gives null while no object is set, whereas calls such as name() and
 * CompareTag() dereference the object and need it attached.
 */
#include "platform/scene/Component.h"

#include "platform/scene/GameObject.h"
#include "platform/time/Routine.h"
#include "platform/scene/Scene.h"

namespace cr {

Component::~Component() = default;

Scene* Component::scene() const { return gameObject_ ? gameObject_->scene() : nullptr; }
const std::string& Component::name() const { return gameObject_->name(); }

bool Component::CompareTag(std::string_view tag) const { return gameObject_->CompareTag(tag); }

bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_->activeInHierarchy(); }

void Component::SetEnabled(bool value) {
  if (enabled_ == value) return;
  // The flag changes before the scene is told, so EnabledChanged reads the new value.
  enabled_ = value;
  gameObject_->scene()->EnabledChanged(this);
}

RoutineHandle Component::StartCoroutine(Routine routine) {
  return gameObject_->scene()->routines().Start(this, std::move(routine));
}

void Component::StopCoroutine(const RoutineHandle& handle) { gameObject_->scene()->routines().Stop(handle); }

void Component::StopAllCoroutines() {
  if (routineCount_ > 0) gameObject_->scene()->routines().StopAllOwnedBy(this);
}

}  // namespace cr
