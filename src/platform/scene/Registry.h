#pragma once
// Registration of component classes for scene data, by the name scene files use:
//
//   CR_COMPONENT(VehicleScript) {
//     r.Order(0);                                       // optional execution order
//     r.Method("FlipVehicle", &VehicleScript::FlipVehicle);
//     r.Method<Vec3, float>("Destruct", &Destructable::Destruct);  // picks one overload
//   }

#include <map>
#include <string>
#include <tuple>

#include "platform/scene/ComponentType.h"
#include "platform/scene/GameObject.h"

namespace cr {

class ComponentRegistry {
 public:
  static ComponentRegistry& Get();
  void Add(ComponentType& type);
  // The registered type with this scene-data name, or null.
  const ComponentType* Find(std::string_view name) const;
  const std::map<std::string, ComponentType*, std::less<>>& all() const { return types_; }

 private:
  std::map<std::string, ComponentType*, std::less<>> types_;
};

template <class T>
class TypeRegistrar {
 public:
  explicit TypeRegistrar(const char* name) : type_(TypeOf<T>()) {
    type_.name = name;
    type_.registered = true;
    type_.addTo = [](GameObject& go) -> Component* { return go.AddComponent<T>(); };
  }
  TypeRegistrar& Order(int order) {
    type_.executionOrder = order;
    return *this;
  }
  // Methods and execution order are looked up on this registered base class too.
  template <class B>
  TypeRegistrar& Base() {
    static_assert(std::is_base_of_v<B, T>);
    type_.base = &TypeOf<B>();
    return *this;
  }
  template <class... Args, class C>
  TypeRegistrar& Method(const char* name, void (C::*fn)(Args...)) {
    static_assert(std::is_base_of_v<C, T>);
    type_.methods.push_back(MethodInfo{
        name, typeid(void(std::decay_t<Args>...)), sizeof...(Args), [fn](Component& c, const void* packed) {
          auto& args = *static_cast<const std::tuple<std::decay_t<Args>...>*>(packed);
          std::apply([&](const auto&... a) { (static_cast<T&>(c).*fn)(a...); }, args);
        }});
    return *this;
  }
  void Run(void (*body)(TypeRegistrar&)) {
    body(*this);
    ComponentRegistry::Get().Add(type_);
  }

 private:
  ComponentType& type_;
};

#define CR_COMPONENT(T)                                                             \
  static void cr_register_##T(::cr::TypeRegistrar<T>& r);                           \
  [[maybe_unused]] static const bool cr_registered_##T =                             \
      (::cr::TypeRegistrar<T>(#T).Run(&cr_register_##T), true);                      \
  static void cr_register_##T([[maybe_unused]] ::cr::TypeRegistrar<T>& r)

}  // namespace cr
