#pragma once
// Field reflection: a component (or plain record) lists its scene-data fields, in declaration
// order, by handing each to a FieldVisitor:
//
//   void Reflect(FieldVisitor& v) override {
//     v.Field("targetFrameRate", targetFrameRate);
//     v.Field("pools", pools);          // std::vector of records with their own Reflect
//   }
//
// The same list serves the scene loader, its error messages and the debug inspector.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/Curve.h"
#include "platform/scene/GameObject.h"
#include "platform/base/Math.h"
#include "platform/scene/Object.h"
#include "platform/data/Project.h"

namespace cr {

class GameObject;
class Component;
class FieldVisitor;
struct ComponentType;

// Enumerations with names for scene data: CR_ENUM(HumanState, Idle, Dance, Balcony)
std::vector<std::string> SplitEnumNames(const char* list);
#define CR_ENUM(Name, ...)                                                              \
  enum class Name { __VA_ARGS__ };                                                      \
  inline const std::vector<std::string>& EnumNames(Name) {                              \
    static const std::vector<std::string> names = ::cr::SplitEnumNames(#__VA_ARGS__);   \
    return names;                                                                       \
  }                                                                                     \
  inline const char* ToString(Name v) {                                                 \
    const auto& n = EnumNames(Name{});                                                  \
    auto i = static_cast<size_t>(v);                                                    \
    return i < n.size() ? n[i].c_str() : "?";                                           \
  }

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) { EnumNames(e); };

// A plain record that lists its own fields.
template <class T>
concept Record = requires(T t, FieldVisitor& v) { t.Reflect(v); } && !std::is_base_of_v<Component, T>;

// Shared data assets referenced by name from scene data (materials, templates, clips, ...).
// Each asset type names its kind: static constexpr const char* kAssetKind = "material";
template <class A>
concept Asset = requires { A::kAssetKind; };

// Access to a list field of unknown element type.
class ListProxy {
 public:
  virtual ~ListProxy() = default;
  virtual size_t size() const = 0;
  // Fixed-size arrays refuse other sizes (returns false).
  virtual bool resize(size_t n) = 0;
  virtual void VisitElement(size_t i, FieldVisitor& v, const std::string& name) = 0;
  // Sets element i of a list of assets straight away; false for any other list.
  virtual bool SetAsset(size_t /*i*/, const std::shared_ptr<void>& /*asset*/) { return false; }
};

class RecordProxy {
 public:
  virtual ~RecordProxy() = default;
  virtual void Reflect(FieldVisitor& v) = 0;
};

// Access to a Ref<GameObject>, Ref<Transform> or Ref<SomeComponent> field.
class RefProxy {
 public:
  virtual ~RefProxy() = default;
  // null: the field holds a scene object; otherwise a component of this class (or derived).
  virtual bool wantsComponent() const = 0;
  // Picks the wanted component on go (first match), or go itself; null when go has none.
  virtual Object* Pick(GameObject* go) const = 0;
  virtual bool Set(Object* target) = 0;
  virtual Object* Get() const = 0;
  virtual const char* targetName() const = 0;
};

class AssetProxy {
 public:
  virtual ~AssetProxy() = default;
  virtual const char* kind() const = 0;
  virtual void Set(const std::shared_ptr<void>& asset) = 0;
  virtual std::shared_ptr<void> Get() const = 0;
};

// An event that scene data wires to methods of other components (target + method name).
class EventBase;

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;

  virtual void Visit(const char* name, bool& v) = 0;
  virtual void Visit(const char* name, int& v) = 0;
  virtual void Visit(const char* name, float& v) = 0;
  virtual void Visit(const char* name, std::string& v) = 0;
  virtual void Visit(const char* name, Vec2& v) = 0;
  virtual void Visit(const char* name, Vec3& v) = 0;
  virtual void Visit(const char* name, Color& v) = 0;
  virtual void Visit(const char* name, AnimationCurve& v) = 0;
  virtual void Visit(const char* name, Gradient& v) = 0;
  virtual void Visit(const char* name, LayerMask& v) = 0;
  virtual void VisitEnum(const char* name, int& v, const std::vector<std::string>& names) = 0;
  virtual void VisitList(const char* name, ListProxy& list) = 0;
  virtual void VisitRecord(const char* name, RecordProxy& record) = 0;
  virtual void VisitRef(const char* name, RefProxy& ref) = 0;
  virtual void VisitAsset(const char* name, AssetProxy& asset) = 0;
  virtual void VisitEvent(const char* name, EventBase& event) = 0;

  template <class T>
  void Field(const char* name, T& value);
};

namespace detail {
template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using type = T; };
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type { using type = T; };
template <class T> struct IsArray : std::false_type {};
template <class T, size_t N> struct IsArray<std::array<T, N>> : std::true_type { using type = T; };
template <class T> struct IsShared : std::false_type {};
template <class T> struct IsShared<std::shared_ptr<T>> : std::true_type { using type = T; };
template <class T> struct IsPair : std::false_type {};
template <class K, class V> struct IsPair<std::pair<K, V>> : std::true_type {};

template <class V>
class VectorProxy final : public ListProxy {
 public:
  explicit VectorProxy(V& v) : v_(v) {}
  size_t size() const override { return v_.size(); }
  bool resize(size_t n) override {
    v_.resize(n);
    return true;
  }
  void VisitElement(size_t i, FieldVisitor& vis, const std::string& name) override { vis.Field(name.c_str(), v_[i]); }
  // A mesh's materials, a floor's clips: set without a visitor for each element.
  bool SetAsset(size_t i, const std::shared_ptr<void>& asset) override {
    using E = typename V::value_type;
    if constexpr (IsShared<E>::value) {
      v_[i] = std::static_pointer_cast<typename IsShared<E>::type>(asset);
      return true;
    } else {
      return false;
    }
  }

 private:
  V& v_;
};

template <class A>
class ArrayProxy final : public ListProxy {
 public:
  explicit ArrayProxy(A& a) : a_(a) {}
  size_t size() const override { return a_.size(); }
  bool resize(size_t n) override { return n == a_.size(); }
  void VisitElement(size_t i, FieldVisitor& vis, const std::string& name) override { vis.Field(name.c_str(), a_[i]); }

 private:
  A& a_;
};

template <class R>
class RecordProxyOf final : public RecordProxy {
 public:
  explicit RecordProxyOf(R& r) : r_(r) {}
  void Reflect(FieldVisitor& v) override { r_.Reflect(v); }

 private:
  R& r_;
};

// Ordered key/value entries (a stored dictionary) visit as records with "key" and "value".
template <class P>
class PairProxy final : public RecordProxy {
 public:
  explicit PairProxy(P& p) : p_(p) {}
  void Reflect(FieldVisitor& v) override {
    v.Field("key", p_.first);
    v.Field("value", p_.second);
  }

 private:
  P& p_;
};

const char* RefTargetName(const std::type_info& info);

template <class T>
class RefProxyOf final : public RefProxy {
 public:
  explicit RefProxyOf(Ref<T>& r) : r_(r) {}
  bool wantsComponent() const override { return !std::is_same_v<T, GameObject>; }
  Object* Pick(GameObject* go) const override {
    if constexpr (std::is_same_v<T, GameObject>) {
      return go;
    } else {
      return go ? go->GetComponent<T>() : nullptr;
    }
  }
  bool Set(Object* target) override {
    if (!target) {
      r_.reset();
      return true;
    }
    T* t = dynamic_cast<T*>(target);
    if (!t) return false;
    r_ = Ref<T>(t);
    return true;
  }
  Object* Get() const override { return r_.get(); }
  const char* targetName() const override { return RefTargetName(typeid(T)); }

 private:
  Ref<T>& r_;
};

template <class A>
class AssetProxyOf final : public AssetProxy {
 public:
  explicit AssetProxyOf(std::shared_ptr<A>& a) : a_(a) {}
  const char* kind() const override { return A::kAssetKind; }
  void Set(const std::shared_ptr<void>& asset) override { a_ = std::static_pointer_cast<A>(asset); }
  std::shared_ptr<void> Get() const override { return a_; }

 private:
  std::shared_ptr<A>& a_;
};
}  // namespace detail

template <class T>
void FieldVisitor::Field(const char* name, T& value) {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, float> ||
                std::is_same_v<T, std::string> || std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> ||
                std::is_same_v<T, Color> || std::is_same_v<T, AnimationCurve> || std::is_same_v<T, Gradient> ||
                std::is_same_v<T, LayerMask>) {
    Visit(name, value);
  } else if constexpr (NamedEnum<T>) {
    int tmp = static_cast<int>(value);
    VisitEnum(name, tmp, EnumNames(T{}));
    value = static_cast<T>(tmp);
  } else if constexpr (detail::IsVector<T>::value) {
    detail::VectorProxy<T> p(value);
    VisitList(name, p);
  } else if constexpr (detail::IsArray<T>::value) {
    detail::ArrayProxy<T> p(value);
    VisitList(name, p);
  } else if constexpr (detail::IsPair<T>::value) {
    detail::PairProxy<T> p(value);
    VisitRecord(name, p);
  } else if constexpr (detail::IsRef<T>::value) {
    detail::RefProxyOf<typename detail::IsRef<T>::type> p(value);
    VisitRef(name, p);
  } else if constexpr (detail::IsShared<T>::value) {
    static_assert(Asset<typename detail::IsShared<T>::type>, "shared_ptr fields must hold an asset type");
    detail::AssetProxyOf<typename detail::IsShared<T>::type> p(value);
    VisitAsset(name, p);
  } else if constexpr (std::is_base_of_v<EventBase, T>) {
    VisitEvent(name, value);
  } else if constexpr (Record<T>) {
    detail::RecordProxyOf<T> p(value);
    VisitRecord(name, p);
  } else {
    static_assert(sizeof(T) == 0, "this field type has no scene-data form");
  }
}

}  // namespace cr
