#include "platform/scene/Registry.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/data/Reflect.h"

namespace cr {

ComponentRegistry& ComponentRegistry::Get() {
  static ComponentRegistry registry;
  return registry;
}

void ComponentRegistry::Add(ComponentType& type) {
  auto [it, added] = types_.try_emplace(type.name, &type);
  if (!added && it->second != &type) {
    // Two classes under one scene-data name: which one loads would depend on link order.
    std::fprintf(stderr, "component name \"%s\" is registered twice\n", type.name.c_str());
    std::abort();
  }
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second;
}

uint32_t NextComponentTypeId() {
  static uint32_t next = 0;
  return next++;
}

std::string ShortTypeName(const std::type_info& info) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(info.name(), nullptr, nullptr, &status),
                                                   std::free);
  std::string name = status == 0 && demangled ? demangled.get() : info.name();
  size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

// Declared in Reflect.h's detail namespace, where the ref proxies call it.
const char* detail::RefTargetName(const std::type_info& info) {
  // Kept for the life of the program: one string per referenced class.
  static std::map<std::type_index, std::string> names;
  auto [it, added] = names.try_emplace(info, "");
  if (added) it->second = ShortTypeName(info);
  return it->second.c_str();
}

std::vector<std::string> SplitEnumNames(const char* list) {
  std::vector<std::string> out;
  std::string cur;
  auto flush = [&] {
    size_t b = cur.find_first_not_of(" \t\n");
    size_t e = cur.find_last_not_of(" \t\n");
    out.push_back(b == std::string::npos ? std::string() : cur.substr(b, e - b + 1));
    cur.clear();
  };
  for (const char* p = list; *p; ++p) {
    if (*p == ',') flush();
    else cur += *p;
  }
  flush();
  return out;
}

}  // namespace cr
