#pragma once
// Run-time description of a component class: its scene-data name, execution order, the hooks it
// overrides, and (once registered) how scene data creates it and fills its fields.

#include <functional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/scene/Component.h"

namespace cr {

// A method that scene wiring (events, animation events, screen controls) can call by name.
struct MethodInfo {
  std::string name;
  std::type_index signature;  // typeid(void(Args...))
  size_t arity;
  std::function<void(Component&, const void* packedArgs)> call;  // args as std::tuple<Args...>
};

struct ComponentType {
  std::string name;
  // Lower runs first, for Start and every per-frame hook; equal orders keep creation order.
  int executionOrder = 0;
  uint8_t hooks = 0;
  bool registered = false;
  Component* (*addTo)(GameObject& go) = nullptr;
  std::vector<MethodInfo> methods;
  const ComponentType* base = nullptr;  // methods are also looked up here
  uint32_t id = 0;  // dense, from 0 in order of first use: indexes per-type tables

  // Methods of this type (and its registered bases) with the given name.
  std::vector<const MethodInfo*> FindMethods(std::string_view name) const {
    std::vector<const MethodInfo*> out;
    for (const ComponentType* t = this; t; t = t->base)
      for (const MethodInfo& m : t->methods)
        if (m.name == name) out.push_back(&m);
    return out;
  }
};

std::string ShortTypeName(const std::type_info& info);
// The next free ComponentType::id.
uint32_t NextComponentTypeId();

template <class T>
ComponentType& TypeOf() {
  static ComponentType type = [] {
    ComponentType t;
    t.name = ShortTypeName(typeid(T));
    t.hooks = HooksOf<T>();
    t.id = NextComponentTypeId();
    return t;
  }();
  return type;
}

}  // namespace cr
