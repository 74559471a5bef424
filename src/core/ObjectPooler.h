#pragma once
// The pool of short-lived effect objects: a fixed ring of inactive copies per effect type, built
// at creation. A spawn reuses the oldest copy of its type; nothing is created or freed after
// start-up.

#include <initializer_list>
#include <map>
#include <vector>

#include "core/ObjectType.h"
#include "core/Pool.h"
#include "core/Singleton.h"

namespace cr {

class ObjectPooler : public Component {
 public:
  // A first-in-first-out queue kept as a ring: the head is the copy used longest ago.
  struct Queue {
    std::vector<Ref<GameObject>> items;
    size_t head = 0;
    size_t size() const { return items.size(); }
    // Takes the head copy and puts it back at the tail; throws on an empty queue.
    GameObject* Cycle();
  };

  static inline Ref<ObjectPooler> _instance;
  // The single pooler, or null.
  static ObjectPooler* Instance();

  std::vector<Pool> Pools;
  // One queue per configured type; rebuilt at every creation of a pooler.
  static inline std::map<ObjectType, Queue> PoolDictionary;

  void Reflect(FieldVisitor& v) override;
  // Builds the pools; a type configured twice fails at the second record.
  void Awake() override;

  // Activates the oldest copy of `type` at `pos` (rotation only when not the identity), under
  // `parent` or the pooler, and returns it. An unconfigured type logs "Type Yanlış" and throws.
  GameObject* SpawnFromPool(ObjectType type, Vec3 pos, Quat rotation, Transform* parent = nullptr);
  // Room among `parent`'s children for every copy of these types (unconfigured ones count none):
  // the pool cycles through its copies, each staying where it was spawned, so a parent may come to
  // hold them all. Made with the level, a spawn there in play allocates nothing.
  void ReserveSpawnRoom(Transform& parent, std::initializer_list<ObjectType> types);
  // The copies of a type (empty for an unconfigured one).
  const std::vector<Ref<GameObject>>& Copies(ObjectType type) const;
  // Takes every copy back: inactive, under the pooler, at its template's scale.
  void ResetObjects();
  // Takes ten copies of one type back (scale left as it is).
  void ResetObjects(ObjectType type);
};

}  // namespace cr
