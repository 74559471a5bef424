/*
 * Gathers people around a centre point and draws them in frame by frame. A scan collects the
 * colliders within the radius, moves their objects to the pulled layer, tells each person found
 * that the pull has begun and lists its transform. Update then walks that list, turning and moving
 * each person towards the centre at a pace tied to the centre body's speed. Entries leave the list
 * through RemoveTransform or once their object is gone.
 */
#include "player/PullObjectsInRadius.h"

#include <algorithm>
#include <stdexcept>

#include "platform/base/Log.h"
#include "platform/physics/Physics.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/time/Time.h"
#include "player/HumanController.h"

namespace cr {

void PullObjectsInRadius::Reflect(FieldVisitor& v) {
  v.Field("sphereCastRadius", sphereCastRadius);
  v.Field("centerTransform", centerTransform);
  v.Field("centerRb", centerRb);
  v.Field("velChangeCurve", velChangeCurve);
  v.Field("minMaxPullSpeed", minMaxPullSpeed);
  v.Field("hitLayerMask", hitLayerMask);
  v.Field("pulledLayerName", pulledLayerName);
  v.Field("bufferCount", bufferCount);
}

void PullObjectsInRadius::Validate() const {
  if (sphereCastRadius < 5.0f || sphereCastRadius > 200.0f) throw std::invalid_argument("sphereCastRadius: expected 5..200");
  if (bufferCount < 1) throw std::invalid_argument("bufferCount: expected 1 or more");
}

// Caches the index until the next OnEnable, so a pulledLayerName changed in between has no effect
// before then.
void PullObjectsInRadius::ResolvePulledLayer() {
  const int layer = LayerMask::NameToLayer(pulledLayerName);
  if (layer < 0) throw std::runtime_error("PullObjectsInRadius.pulledLayerName: no layer \"" + pulledLayerName + "\"");
  pulledLayer = layer;
  layerResolved_ = true;
}

void PullObjectsInRadius::OnEnable() {
  isScanning = false;
  // At least one slot, even when bufferCount is 0 or negative.
  hitColliders.assign(static_cast<size_t>(std::max(bufferCount, 1)), nullptr);
  // Room for a few scans' worth of people on their way in: a pull in play allocates nothing.
  pulledTransforms.reserve(std::max(pulledTransforms.capacity(), 4 * hitColliders.size()));
  ResolvePulledLayer();
}

int PullObjectsInRadius::GetPulledLayer() {
  if (!layerResolved_) ResolvePulledLayer();
  return pulledLayer;
}

Vec3 PullObjectsInRadius::GetCenterPos() const {
  Transform* c = centerTransform.get();
  if (!c) throw std::runtime_error("PullObjectsInRadius.centerTransform is not set");
  return c->position();
}

// The 5..200 range of Validate is not enforced here. The new value reaches both the next overlap
// pass and the distance ratio in Update.
void PullObjectsInRadius::ChangeRadius(float newRadius) { sphereCastRadius = newRadius < 0.0f ? 0.0f : newRadius; }

// A request made while a scan runs is dropped, not queued.
void PullObjectsInRadius::ScanObjects() {
  if (isScanning) return;
  StartCoroutine(ScanRoutine());
}

Routine PullObjectsInRadius::ScanRoutine() {
  isScanning = true;
  bool recheck = true;
  while (recheck) {
    const int capacity = static_cast<int>(hitColliders.size());
    const int n = Physics::OverlapSphereNonAlloc(GetCenterPos(), sphereCastRadius, hitColliders.data(), capacity,
                                                 hitLayerMask);
    recheck = false;
    if (n > 0) {
      // Everything found leaves the scanned layers, so the next pass sees only what did not fit.
      if (n == capacity) {
        Log::Error("hitColliders array is not sufficient");
        // A full buffer may have left some out. With 10 slots and 23 separate colliders in reach,
        // the passes take 10, 10 and 3, one per frame; exactly 10 costs one more pass, which finds
        // none.
        recheck = true;
      }
      for (int i = 0; i < n; ++i) {
        GameObject* go = hitColliders[static_cast<size_t>(i)]->gameObject();
        hitColliders[static_cast<size_t>(i)] = nullptr;
        go->SetLayer(pulledLayer);
        // Something on the scanned layers that is not a person is only moved off them.
        HumanController* human = go->GetComponent<HumanController>();
        if (!human) continue;
        human->StartBeingPulled();
        pulledTransforms.emplace_back(go->transform());
      }
    }
    co_await EndOfFrame();
  }
  isScanning = false;
  co_await NextFrame();
}

// Matches by address and erases the first match, keeping the order of the rest; a transform not in
// the list changes nothing.
void PullObjectsInRadius::RemoveTransform(Transform* removedTransform) {
  auto it = std::find_if(pulledTransforms.begin(), pulledTransforms.end(),
                         [removedTransform](const Ref<Transform>& t) { return t.get() == removedTransform; });
  if (it != pulledTransforms.end()) pulledTransforms.erase(it);
}

void PullObjectsInRadius::Update() {
  // People destroyed with the level or by anything else are dropped here.
  std::erase_if(pulledTransforms, [](const Ref<Transform>& t) { return !t.get(); });
  if (pulledTransforms.empty()) return;
  Transform* center = centerTransform.get();
  if (!center) throw std::runtime_error("PullObjectsInRadius.centerTransform is not set");
  Rigidbody* body = centerRb.get();
  if (!body) throw std::runtime_error("PullObjectsInRadius.centerRb is not set");
  const Vec3 c = center->position();
  // The pull scales with this speed, whatever its direction: while the body stands still, people
  // turn to the centre but do not move.
  const float speed = body->velocity().magnitude();
  for (const Ref<Transform>& ref : pulledTransforms) {
    Transform* t = ref.get();
    t->LookAt(c);
    const Vec3 p = t->position();
    const float dist = Vec3::Distance(p, c);
    const float along = Mathf::Clamp01(dist / sphereCastRadius);
    const float blend = Mathf::Clamp01(velChangeCurve.Evaluate(along));
    // At radius 50 and distance 25, along is 0.5. If the curve gives 0.5 there and the speeds are
    // 1 and 3, the factor is 2; a body speed of 10 over a 0.02 s frame then moves the person 0.4
    // units.
    const float factor = minMaxPullSpeed.x + (minMaxPullSpeed.y - minMaxPullSpeed.x) * blend;
    // Straight at the centre, never past it.
    t->SetPosition(Vec3::MoveTowards(p, c, factor * speed * Time::deltaTime));
  }
}

CR_COMPONENT(PullObjectsInRadius) {}

}  // namespace cr
