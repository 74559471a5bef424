/*
 * Turns scene data into physic materials. An inline object is parsed into a new material each
 * time, while a name is read from its JSON file once and then shared through a cache. A static
 * initialiser registers the resolver with Assets, together with a callback that empties the cache.
 * Malformed values throw SceneDataError.
 */
#include "platform/physics/PhysicMaterial.h"

#include <cmath>
#include <map>
#include <stdexcept>

#include "platform/data/Assets.h"
#include "platform/data/SceneDataError.h"

namespace cr {
namespace {

std::map<std::string, std::shared_ptr<PhysicMaterial>, std::less<>>& Cache() {
  static std::map<std::string, std::shared_ptr<PhysicMaterial>, std::less<>> cache;
  return cache;
}

float ReadNumber(const Json& j, const char* key, const std::string& where, float lo, float hi) {
  const Json& v = j.at(key);
  if (!v.is_number()) throw SceneDataError(where + ": \"" + key + "\" must be a number, got " + v.dump());
  float f = v.get<float>();
  // NaN would pass both comparisons, hence the finite test. The bounds themselves are allowed: a
  // bounciness of 1 passes, 1.5 throws.
  if (!std::isfinite(f) || f < lo || f > hi)
    throw SceneDataError(where + ": \"" + key + "\" must be between " + std::to_string(lo) + " and " +
                         std::to_string(hi) + ", got " + v.dump());
  return f;
}

std::shared_ptr<PhysicMaterial> FromObject(const Json& j, const std::string& where, std::string name) {
  if (!j.is_object()) throw SceneDataError(where + ": a physic material is an object, got " + j.dump());
  auto m = std::make_shared<PhysicMaterial>();
  m->name = std::move(name);
  // Unknown keys are refused so that a misspelt "frction" is reported instead of quietly leaving
  // the default friction in place.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "friction" && it.key() != "bounciness")
      throw SceneDataError(where + ": unknown key \"" + it.key() + "\" (a physic material has friction and bounciness)");
  if (j.contains("friction")) m->friction = ReadNumber(j, "friction", where, 0.0f, 1e6f);
  if (j.contains("bounciness")) m->bounciness = ReadNumber(j, "bounciness", where, 0.0f, 1.0f);
  return m;
}

std::shared_ptr<void> Resolve(const Json& value) {
  if (value.is_object()) return FromObject(value, "inline physic material", "");
  if (!value.is_string())
    throw SceneDataError("a physic material is a name or an object, got " + value.dump());
  std::string name = value.get<std::string>();
  if (name.empty()) throw SceneDataError("a physic material name is empty");
  auto& cache = Cache();
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  std::string file = "physics/" + name + ".json";
  Json j = Assets::ReadJson(file);
  auto m = FromObject(j, (Assets::root() / file).string(), name);
  // Reached only once parsing has succeeded, so a file that throws leaves no entry and is read
  // again at the next request.
  cache.emplace(name, m);
  return m;
}

[[maybe_unused]] const bool registered = [] {
  Assets::RegisterKind(PhysicMaterial::kAssetKind, &Resolve);
  // This drops only the cache's own references: a material still held elsewhere lives on, and the
  // next lookup of its name reads the file into a new one.
  Assets::OnClear([] { Cache().clear(); });
  return true;
}();

}  // namespace

const std::shared_ptr<PhysicMaterial>& PhysicMaterial::Default() {
  static const std::shared_ptr<PhysicMaterial> material = std::make_shared<PhysicMaterial>();
  return material;
}

}  // namespace cr
