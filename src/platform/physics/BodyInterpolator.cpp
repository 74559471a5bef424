#include "platform/physics/BodyInterpolator.h"

#include <algorithm>

#include "platform/physics/Rigidbody.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace cr {
namespace {
[[maybe_unused]] const bool kReset = (Scene::AddStaticReset([] { BodyInterpolator::Clear(); }), true);

bool Moves(const Rigidbody& rb) { return !rb.isKinematic() && rb.isActiveAndEnabled(); }
}  // namespace

std::vector<BodyInterpolator::Entry>& BodyInterpolator::entries() {
  static std::vector<Entry> list;
  return list;
}

int BodyInterpolator::count() { return static_cast<int>(entries().size()); }

void BodyInterpolator::Clear() { entries().clear(); }

void BodyInterpolator::Add(Rigidbody& body) {
  auto& list = entries();
  for (const Entry& e : list)
    if (e.body.get() == &body) return;
  Entry e;
  e.body = &body;
  e.prevPosition = e.truePosition = body.transform()->position();
  e.prevRotation = e.trueRotation = body.transform()->rotation();
  list.push_back(e);
}

void BodyInterpolator::Remove(Rigidbody& body) {
  auto& list = entries();
  // Every body switched off passes here; most were never interpolated.
  if (std::none_of(list.begin(), list.end(), [&](const Entry& e) { return e.body.get() == &body; })) return;
  for (Entry& e : list)
    if (e.body.get() == &body && e.shown) {
      // Leaving with its true pose, not a lagging one.
      Transform* t = body.transform();
      bool moved = t->hasChanged;
      if (moved) KeepMove(e, t);
      else t->SetPositionAndRotation(e.truePosition, e.trueRotation);
      t->hasChanged = moved;
    }
  std::erase_if(list, [&](const Entry& e) { return !e.body || e.body.get() == &body; });
}

void BodyInterpolator::BeforeSteps() {
  auto& list = entries();
  std::erase_if(list, [](const Entry& e) { return !e.body; });
  for (Entry& e : list) {
    if (!e.shown) continue;
    e.shown = false;
    Transform* t = e.body->transform();
    if (!t->hasChanged) {
      t->SetPositionAndRotation(e.truePosition, e.trueRotation);
      t->hasChanged = false;
      continue;
    }
    // Code moved it since it was shown (the physics layer then teleports the body there, as for
    // any move by code).
    KeepMove(e, t);
  }
}

void BodyInterpolator::KeepMove(const Entry& e, Transform* t) {
  // A pose set on the body itself is where code wants it, whatever the shown lag; only an
  // unchanged local pose means a parent moved, and that change is made to the true pose.
  const Vec3 position = t->localPosition() != e.shownLocalPosition
                            ? t->position()
                            : e.truePosition + (t->position() - e.shownPosition);
  const Quat rotation = t->localRotation() != e.shownLocalRotation
                            ? t->rotation()
                            : (t->rotation() * Quat::Inverse(e.shownRotation) * e.trueRotation).normalized();
  t->SetPositionAndRotation(position, rotation);
}

void BodyInterpolator::BeforeStep() {
  for (Entry& e : entries()) {
    if (!e.body) continue;
    Transform* t = e.body->transform();
    e.prevPosition = t->position();
    e.prevRotation = t->rotation();
  }
}

void BodyInterpolator::AfterSteps(float alpha) {
  alpha = Mathf::Clamp01(alpha);
  for (Entry& e : entries()) {
    if (!e.body) continue;
    Transform* t = e.body->transform();
    e.truePosition = t->position();
    e.trueRotation = t->rotation();
    if (!Moves(*e.body) || t->hasChanged) {
      // Kinematic bodies follow their transforms; a pose set by code after the steps stands.
      e.prevPosition = e.truePosition;
      e.prevRotation = e.trueRotation;
      continue;
    }
    e.shownPosition = Vec3::LerpUnclamped(e.prevPosition, e.truePosition, alpha);
    e.shownRotation = Quat::Lerp(e.prevRotation, e.trueRotation, alpha);
    t->SetPositionAndRotation(e.shownPosition, e.shownRotation);
    e.shownLocalPosition = t->localPosition();
    e.shownLocalRotation = t->localRotation();
    t->hasChanged = false;
    e.shown = true;
  }
}

}  // namespace cr
