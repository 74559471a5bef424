/*
 * Keeps a ring of ready-made copies for each configured type and hands them out in turn. Awake
 * fills the rings from Pools, and SpawnFromPool and both ResetObjects overloads then advance them
 * through Cycle, so they share one head per type. The rings are static and thus not tied to one
 * pooler's lifetime, which is why they are cleared both on the static reset and at the start of
 * Awake.
 */
#include "core/ObjectPooler.h"

#include <stdexcept>

#include "platform/base/Log.h"
#include "platform/kinds/ParticleSystem.h"
#include "platform/scene/Registry.h"

namespace cr {

namespace {
[[maybe_unused]] const bool kReset = (Scene::AddStaticReset([] {
  ObjectPooler::_instance.reset();
  ObjectPooler::PoolDictionary.clear();
}), true);
}  // namespace

void Pool::Reflect(FieldVisitor& v) {
  v.Field("Type", Type);
  v.Field("Template", Template);
  v.Field("Size", Size);
}

// The head moves on before the null check, so a destroyed copy throws once per turn of the ring
// and the next call tries the following slot. With 3 copies and head 2, this returns items[2] and
// leaves head at 0.
GameObject* ObjectPooler::Queue::Cycle() {
  if (items.empty()) throw std::out_of_range("the pool of this type holds no copies");
  Ref<GameObject>& slot = items[head];
  head = (head + 1) % items.size();
  GameObject* go = slot.get();
  if (!go) throw std::runtime_error("a pooled copy was destroyed with the objects it was attached to");
  return go;
}

ObjectPooler* ObjectPooler::Instance() { return FindInstance(_instance); }

void ObjectPooler::Reflect(FieldVisitor& v) { v.Field("Pools", Pools); }

void ObjectPooler::Awake() {
  PoolDictionary.clear();
  for (const Pool& pool : Pools) {
    if (PoolDictionary.contains(pool.Type))
      throw std::invalid_argument(fmt::format("Pools: the type {} is configured twice", ToString(pool.Type)));
    Queue queue;
    // A negative Size counts as 0 here; cast directly to size_t it would ask for an enormous
    // reserve.
    queue.items.reserve(static_cast<size_t>(std::max(pool.Size, 0)));
    for (int n = 0; n < pool.Size; ++n) {
      GameObject* copy = Instantiate(pool.Template, transform());
      // Its effects get their room now, with the level: a spawn in play allocates nothing.
      for (ParticleSystem* ps : copy->GetComponentsInChildren<ParticleSystem>(true)) ps->Prewarm();
      copy->SetActive(false);
      queue.items.emplace_back(copy);
    }
    PoolDictionary.emplace(pool.Type, std::move(queue));
  }
}

GameObject* ObjectPooler::SpawnFromPool(ObjectType type, Vec3 pos, Quat rotation, Transform* parent) {
  auto it = PoolDictionary.find(type);
  if (it == PoolDictionary.end()) {
    Log::Warning("Type Yanlış");
    throw std::out_of_range(fmt::format("no pool for the type {}", ToString(type)));
  }
  GameObject* copy = it->second.Cycle();
  // Off and on again: whatever plays on activation starts over.
  copy->SetActive(false);
  copy->SetActive(true);
  Transform* t = copy->transform();
  t->SetPosition(pos);
  t->SetLocalScale(Vec3::one());
  // An identity rotation leaves the copy turned as its previous use left it.
  if (!(rotation == Quat::identity())) t->SetRotation(rotation);
  Transform* to = parent ? parent : transform();
  // A parent not given room with the level gets it at its first spawn, not one doubling after
  // another. A copy already under it takes no new place.
  if (t->parent() != to && to->children().capacity() <= static_cast<size_t>(to->childCount()))
    ReserveSpawnRoom(*to, {type});
  t->SetParent(to, true);
  return copy;
}

// The sum is an upper bound: copies already under the parent are counted again. With 4 children
// and pools of 10 and 5, it asks for room for 19.
void ObjectPooler::ReserveSpawnRoom(Transform& parent, std::initializer_list<ObjectType> types) {
  size_t want = static_cast<size_t>(parent.childCount());
  for (ObjectType type : types)
    if (auto it = PoolDictionary.find(type); it != PoolDictionary.end()) want += it->second.size();
  if (parent.children().capacity() < want) parent.ReserveChildren(want);
}

const std::vector<Ref<GameObject>>& ObjectPooler::Copies(ObjectType type) const {
  // Static, so the returned reference stays valid after the call.
  static const std::vector<Ref<GameObject>> kNone;
  auto it = PoolDictionary.find(type);
  return it == PoolDictionary.end() ? kNone : it->second.items;
}

void ObjectPooler::ResetObjects() {
  for (const Pool& pool : Pools) {
    auto it = PoolDictionary.find(pool.Type);
    if (it == PoolDictionary.end()) continue;
    Vec3 scale = pool.Template ? pool.Template->localScale() : Vec3::one();
    // Size steps make one full turn of the ring Awake built, so the head ends where it started.
    for (int n = 0; n < pool.Size; ++n) {
      GameObject* copy = it->second.Cycle();
      copy->transform()->SetParent(transform(), true);
      copy->transform()->SetLocalScale(scale);
      copy->SetActive(false);
    }
  }
}

// Unlike the full reset, an unconfigured type throws here, from at(). A ring of 4 wraps during the
// ten steps and ends with its head 2 further on; a ring of 25 gives back its ten oldest.
void ObjectPooler::ResetObjects(ObjectType type) {
  Queue& queue = PoolDictionary.at(type);
  for (int n = 0; n < 10; ++n) {
    GameObject* copy = queue.Cycle();
    copy->transform()->SetParent(transform(), true);
    copy->SetActive(false);
  }
}

CR_COMPONENT(ObjectPooler) {}

}  // namespace cr
