/*
 * Reads named materials from a JSON file into one process-wide library and hands them out as
 * shared pointers, so everyone asking for a name gets the same object. Get, Has and Names load the
 * default file on first use, while FindLoaded looks only at what is already there. Scene data
 * reaches the library through the asset kind registered at start-up, and clearing the assets
 * empties it. Materials count their real changes, and MeshRenderer holds the list it is drawn
 * with.
 */
#include "platform/kinds/Material.h"

#include <cmath>
#include <map>
#include <stdexcept>

#include "platform/scene/Registry.h"
#include "platform/data/SceneDataError.h"

namespace cr {
namespace {

// Both containers point at the same Material objects: `ordered` serves Names and `byName` serves
// lookups. std::less<> lets a string_view be looked up without building a std::string.
struct Library {
  bool loaded = false;
  std::filesystem::path file;
  std::vector<std::shared_ptr<Material>> ordered;
  std::map<std::string, std::shared_ptr<Material>, std::less<>> byName;
};
// A function-local static is built on the first call, so the library is usable even from another
// file's static initialisers.
Library& L() {
  static Library lib;
  return lib;
}

void EnsureLoaded() {
  // Relative to the assets root (ReadJson adds the root; adding it here too doubled a relative one).
  if (!L().loaded) MaterialLibrary::Load("materials.json");
}

// Alpha starts at 1, so [0.8, 0.7, 0.6] becomes (0.8, 0.7, 0.6, 1). The first bad element clears
// `ok`, which ends the loop and leads to the throw.
Color ParseColor(const Json& v, const std::string& where) {
  bool ok = v.is_array() && (v.size() == 3 || v.size() == 4);
  float c[4] = {0, 0, 0, 1};
  for (size_t i = 0; ok && i < v.size(); ++i) {
    ok = v[i].is_number() && v[i].get<double>() >= 0.0 && v[i].get<double>() <= 1.0;
    if (ok) c[i] = v[i].get<float>();
  }
  if (!ok) throw SceneDataError(where + ": expected [r, g, b] or [r, g, b, a] with numbers in 0..1, got " + v.dump());
  return Color{c[0], c[1], c[2], c[3]};
}

// The initialiser runs for its side effects: it registers how a JSON value becomes a Material and
// has the library emptied together with the assets.
[[maybe_unused]] const bool kMaterialKind = [] {
  Assets::RegisterKind(Material::kAssetKind, [](const Json& v) -> std::shared_ptr<void> {
    if (!v.is_string() || v.get<std::string>().empty())
      throw SceneDataError("expected a material name from materials.json, got " + v.dump());
    return MaterialLibrary::Get(v.get<std::string>());
  });
  Assets::OnClear([] { MaterialLibrary::Clear(); });
  return true;
}();

}  // namespace

// --- material ----------------------------------------------------------------------------------

Color Material::GetColor(std::string_view property) const {
  for (const auto& [name, c] : colors_)
    if (name == property) return c;
  return Color{0, 0, 0, 0};
}

bool Material::HasColor(std::string_view property) const {
  for (const auto& entry : colors_)
    if (entry.first == property) return true;
  return false;
}

void Material::SetColor(std::string_view property, Color value) {
  for (auto& [name, c] : colors_) {
    if (name != property) continue;
    // Writing an equal colour leaves the change count alone, so setting the same value every frame
    // causes no re-upload.
    if (!(c == value)) {
      c = value;
      ++changes_;
    }
    return;
  }
  colors_.emplace_back(std::string(property), value);
  ++changes_;
}

void Material::SetEnableInstancing(bool on) {
  if (enableInstancing_ == on) return;
  enableInstancing_ = on;
  ++changes_;
}

// --- library -----------------------------------------------------------------------------------

void MaterialLibrary::Load(const std::filesystem::path& file) {
  Json json = Assets::ReadJson(file);
  const std::string src = (file.is_absolute() ? file : Assets::root() / file).string();
  if (!json.is_object()) throw SceneDataError(src + ": expected an object of materials by name");
  // Everything is built in `next` and swapped in only at the end, so an error anywhere in the file
  // leaves the previous library untouched.
  Library next;
  for (const auto& [name, entry] : json.items()) {
    std::string where = src + ": \"" + name + "\"";
    if (!entry.is_object()) throw SceneDataError(where + ": expected an object");
    auto m = std::make_shared<Material>(name);
    for (const auto& [key, value] : entry.items()) {
      if (key == "colors") {
        if (!value.is_object()) throw SceneDataError(where + ".colors: expected an object of colours by property");
        for (const auto& [prop, c] : value.items()) m->SetColor(prop, ParseColor(c, where + ".colors." + prop));
      } else if (key == "instancing") {
        if (!value.is_boolean()) throw SceneDataError(where + ".instancing: expected true or false");
        m->SetEnableInstancing(value.get<bool>());
      } else {
        throw SceneDataError(where + ": unknown key \"" + key + "\" (colors, instancing)");
      }
    }
    // The map takes a copy of the pointer first, because the next line moves `m` away.
    next.byName.emplace(name, m);
    next.ordered.push_back(std::move(m));
  }
  next.loaded = true;
  // The full path is kept for the error message in Get.
  next.file = src;
  L() = std::move(next);
}

std::shared_ptr<Material> MaterialLibrary::Get(std::string_view name) {
  EnsureLoaded();
  auto it = L().byName.find(name);
  if (it == L().byName.end())
    throw SceneDataError("no material \"" + std::string(name) + "\" in " + L().file.string());
  return it->second;
}

std::shared_ptr<Material> MaterialLibrary::FindLoaded(std::string_view name) {
  if (!L().loaded) return nullptr;
  auto it = L().byName.find(name);
  return it == L().byName.end() ? nullptr : it->second;
}

bool MaterialLibrary::Has(std::string_view name) {
  EnsureLoaded();
  return L().byName.find(name) != L().byName.end();
}

std::vector<std::string> MaterialLibrary::Names() {
  EnsureLoaded();
  std::vector<std::string> out;
  for (const auto& m : L().ordered) out.push_back(m->name());
  return out;
}

// Materials still held by renderers live on through their shared pointers, but a later load
// creates new objects, so a colour written to those no longer reaches the old holders.
void MaterialLibrary::Clear() { L() = Library{}; }

// --- renderer ----------------------------------------------------------------------------------

void MeshRenderer::Validate() const {
  if (!size.IsFinite() || size.x < 0 || size.y < 0 || size.z < 0)
    throw std::invalid_argument("size: every component must be a number of at least 0");
  for (size_t i = 0; i < materials.size(); ++i)
    if (!materials[i]) throw std::invalid_argument("materials[" + std::to_string(i) + "]: no material");
}

// Replaces the first slot only; further materials in the list stay as they are.
void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
  if (materials.empty()) materials.push_back(std::move(m));
  else materials.front() = std::move(m);
}

CR_COMPONENT(MeshRenderer) {}

}  // namespace cr
