/*
 * Folds the live objects, then the level, player, coins and counters, into one 64-bit number.
 * Values go in as raw bytes with no tags or separators, so the order of the calls is part of the
 * result. Adding, removing or moving one changes the digests, and earlier ones can no longer be
 * compared.
 */
#include "app/StateHash.h"

#include <cstring>

#include "core/GameManager.h"
#include "core/LevelManager.h"
#include "core/LevelScript.h"
#include "core/PlayCounters.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"
#include "player/PlayerMovement.h"
#include "ui/UIManager.h"

namespace cr::app {
namespace {

class Fnv {
 public:
  void Bytes(const void* data, size_t n) {
    auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h_ = (h_ ^ p[i]) * 1099511628211ull;
  }
  template <class T>
  void Value(const T& v) {
    // The bytes are hashed as they lie in memory, so a type with padding would bring in
    // unspecified bytes. Pass scalars, and split vectors into floats as V3 does.
    static_assert(std::is_trivially_copyable_v<T>);
    Bytes(&v, sizeof v);
  }
  void Float(float f) {
    if (f == 0.0f) f = 0.0f;  // -0 and 0 are one state
    Value(f);
  }
  void V3(Vec3 v) {
    Float(v.x);
    Float(v.y);
    Float(v.z);
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 1469598103934665603ull;
};

}  // namespace

uint64_t StateHash(const Scene& scene) {
  Fnv h;
  for (const GameObject* go : scene.objects()) {
    // Skipped entries leave no mark, so a destroyed object still in the list does not affect the
    // digest.
    if (!go || go->invalidated()) continue;
    h.Bytes(go->name().data(), go->name().size());
    h.Value(go->activeInHierarchy());
    const Transform* t = go->transform();
    h.V3(t->position());
    const Quat q = t->rotation();
    h.Float(q.x);
    h.Float(q.y);
    h.Float(q.z);
    h.Float(q.w);
    h.V3(t->localScale());
    if (const Rigidbody* rb = go->GetComponent<Rigidbody>()) {
      h.V3(rb->velocity());
      h.V3(rb->angularVelocity());
    }
  }
  // Without a level or a player nothing is added in their place, not even zeros.
  if (LevelScript* level = LevelManager::_currentLevel.get()) {
    h.Value(level->thisLevelCoin);
    if (PlayerMovement* p = level->currentPlayer.get()) {
      h.Float(p->currentSize);
      h.Float(p->targetSize);
      h.Value(p->currentState);
      h.Value(p->isDead);
      h.Value(p->canDestruct);
    }
  }
  h.Value(LevelManager::LevelCount);
  if (UIManager* ui = UIManager::Instance()) h.Value(ui->totalCoin);
  if (GameManager* gm = GameManager::I()) h.Value(gm->thisLevelCoin);
  h.Value(PlayCounters::buildingsDestroyed);
  h.Value(PlayCounters::floorsBroken);
  h.Value(PlayCounters::destructablesHit);
  h.Value(PlayCounters::climbs);
  h.Value(PlayCounters::crashes);
  // Identical scenes reached after 600 and 601 frames therefore get different digests.
  h.Value(Time::frameCount);
  return h.value();
}

}  // namespace cr::app
