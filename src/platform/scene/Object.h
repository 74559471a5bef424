#pragma once
// Every scene object and component owns a slot in one process-wide table; a Ref<T> remembers the
// slot and its generation, so a destroyed target reads as empty instead of dangling.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace cr {

struct ObjectId {
  uint32_t slot = 0;  // 0 is never handed out
  uint32_t gen = 0;
  bool operator==(const ObjectId&) const = default;
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectId id() const { return id_; }
  // Empties every Ref to this object now; the memory may live on a little longer.
  void Invalidate();
  bool invalidated() const { return invalidated_; }
  // True between construction and destruction. Inline: every Ref read asks it.
  static bool IsAlive(ObjectId id) {
    const std::vector<uint32_t>& gens = slots_.t.gens;
    return id.slot != 0 && id.slot < gens.size() && gens[id.slot] == id.gen;
  }
  // Live objects right now (for leak checks in tests).
  static size_t LiveCount() { return slots_.t.live; }

 private:
  struct SlotTable {
    std::vector<uint32_t> gens;  // slot 0 is reserved once the first object is made
    std::vector<uint32_t> freeSlots;
    size_t live = 0;
  };
  // Set up before any code runs and never torn down, so objects made or freed by other statics,
  // in whatever order, always find it.
  union Slots {
    constexpr Slots() : t() {}
    ~Slots() {}
    SlotTable t;
  };
  static constinit Slots slots_;

  ObjectId id_;
  bool invalidated_ = false;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p), id_(p ? static_cast<const Object*>(p)->id() : ObjectId{}) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& o) : Ref(o.get()) {}

  T* get() const { return ptr_ && Object::IsAlive(id_) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  operator T*() const { return get(); }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const T* p) const { return get() == p; }
  void reset() { ptr_ = nullptr; id_ = {}; }

 private:
  T* ptr_ = nullptr;
  ObjectId id_;
};

}  // namespace cr
