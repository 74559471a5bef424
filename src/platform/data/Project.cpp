/*
 * Holds project-wide settings such as layers, tags, collision masks and physics values, and loads
 * them from JSON. Loading starts from the built-in defaults and overwrites only what the text
 * sets, throwing SceneDataError at the first bad value. Layers are read first, because the
 * required-layer checks and the collision pairs depend on their final names. Lookups outside
 * loading go through the active project, which is the current scene's or, without a scene, the
 * defaults.
 */
#include "platform/data/Project.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/data/JsonReader.h"
#include "platform/scene/Scene.h"
#include "platform/data/SceneDataError.h"

namespace cr {

Project::Project() {
  layers[0] = "Default";
  layers[1] = "TransparentFX";
  layers[2] = "Ignore Raycast";
  layers[4] = "Water";
  layers[5] = "UI";
  tags = {"Untagged", "Respawn", "Finish", "EditorOnly", "MainCamera", "Player", "GameController"};
  // Every layer starts out colliding with every other; "ignoreCollisions" later clears single
  // bits.
  collisionMasks.fill(0xFFFFFFFFu);
}

const Project& Project::Active() {
  // Built once on first use, so the returned reference stays valid when there is no scene.
  static const Project builtIn;
  Scene* s = Scene::Current();
  return s ? s->project() : builtIn;
}

int Project::NameToLayer(std::string_view name) const {
  // Slots without a name hold an empty string, so an empty name would otherwise match the first of
  // them, such as slot 3 in the defaults.
  if (name.empty()) return -1;
  for (int i = 0; i < kLayerCount; ++i)
    if (layers[static_cast<size_t>(i)] == name) return i;
  return -1;
}

bool Project::HasTag(std::string_view tag) const {
  for (const std::string& t : tags)
    if (t == tag) return true;
  return false;
}

void Project::SetLayersCollide(int a, int b, bool collide) {
  // Each mask lists the partners of one layer, so a pair must be changed in both to stay
  // symmetric. Parting 4 and 5 clears bit 5 in mask 4 and bit 4 in mask 5. Both indices must be
  // 0..31 for the array access and the shift.
  auto set = [&](int i, int j) {
    uint32_t& m = collisionMasks[static_cast<size_t>(i)];
    m = collide ? (m | (1u << j)) : (m & ~(1u << j));
  };
  set(a, b);
  set(b, a);
}

// The answer depends on the active project, so the same name may give another number under another
// scene.
int LayerMask::NameToLayer(std::string_view name) { return Project::Active().NameToLayer(name); }

LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  uint32_t v = 0;
  // Unknown names are skipped without an error, unlike in scene data, where they are refused. With
  // the default layers, "Default" and "UI" give 0x21, and if no name is known the mask is 0.
  for (std::string_view n : names) {
    int l = NameToLayer(n);
    if (l >= 0) v |= 1u << l;
  }
  return LayerMask{v};
}

Project Project::FromJsonText(std::string_view text, const std::string& source) {
  using json = Json;
  const json j = JsonReader::Parse(text, source);
  auto fail = [&](const std::string& where, const std::string& what) -> void {
    throw SceneDataError(source + ": " + where + ": " + what);
  };
  auto isFloat = [](const json& v) {
    return v.is_number() && std::fabs(v.get<double>()) <= static_cast<double>(std::numeric_limits<float>::max());
  };
  if (!j.is_object()) fail("(root)", "expected an object");
  Project p;
  if (j.contains("layers")) {
    const json& l = j["layers"];
    if (!l.is_object()) fail("layers", "expected an object of index to name");
    for (auto it = l.begin(); it != l.end(); ++it) {
      int idx = -1;
      try {
        size_t used = 0;
        idx = std::stoi(it.key(), &used);
        // stoi stops at the first character that isn't a digit, so "8x" would pass as 8 without
        // comparing the length used.
        if (used != it.key().size()) idx = -1;
      } catch (...) {
        idx = -1;
      }
      if (idx < 0 || idx >= kLayerCount) fail("layers." + it.key(), "layer index must be 0..31");
      if (!it->is_string()) fail("layers." + it.key(), "expected a layer name");
      const std::string name = it->get<std::string>();
      // A name twice would make masks built from names miss one of the layers.
      if (!name.empty() && p.NameToLayer(name) >= 0 && p.NameToLayer(name) != idx)
        fail("layers." + it.key(), "the layer name \"" + name + "\" is already layer " + std::to_string(p.NameToLayer(name)));
      p.layers[static_cast<size_t>(idx)] = name;
    }
  }
  // "Ground" and "Pullable" are not among the defaults, so text without a "layers" member always
  // fails at this check.
  for (const char* required : {"Default", "Ground", "Pullable"})
    if (p.NameToLayer(required) < 0) fail("layers", std::string("the layer \"") + required + "\" must exist");
  if (p.layers[8].empty()) fail("layers", "physics layer 8 must be named");
  // The check above only asks that "Default" exists somewhere; this one catches it being moved, as
  // when layer 0 is renamed and layer 3 becomes "Default".
  if (p.NameToLayer("Default") != 0) fail("layers", "\"Default\" must be layer 0");

  if (j.contains("tags")) {
    if (!j["tags"].is_array()) fail("tags", "expected an array of names");
    for (const json& t : j["tags"]) {
      if (!t.is_string()) fail("tags", "expected tag names");
      // Tags add to the built-in ones and can't remove them; a tag already present is skipped, so
      // the list gains no repeats.
      if (!p.HasTag(t.get<std::string>())) p.tags.push_back(t.get<std::string>());
    }
  }
  if (j.contains("ignoreCollisions")) {
    // Pairs of layer names that never meet; everything else collides.
    const json& pairs = j["ignoreCollisions"];
    if (!pairs.is_array()) fail("ignoreCollisions", "expected an array of [layer, layer] pairs");
    for (size_t i = 0; i < pairs.size(); ++i) {
      const json& pr = pairs[i];
      std::string where = "ignoreCollisions[" + std::to_string(i) + "]";
      if (!pr.is_array() || pr.size() != 2 || !pr[0].is_string() || !pr[1].is_string())
        fail(where, "expected [layer, layer]");
      // Resolves names through the layers just loaded, which is why this block has to follow the
      // one that reads them.
      int a = p.NameToLayer(pr[0].get<std::string>()), b = p.NameToLayer(pr[1].get<std::string>());
      if (a < 0) fail(where, "unknown layer \"" + pr[0].get<std::string>() + "\"");
      if (b < 0) fail(where, "unknown layer \"" + pr[1].get<std::string>() + "\"");
      p.SetLayersCollide(a, b, false);
    }
  }
  if (j.contains("fixedDeltaTime")) {
    // Checked as the float it becomes: 1e-300 is above 0 but stored as 0, a step that never runs.
    if (!j["fixedDeltaTime"].is_number() || j["fixedDeltaTime"].get<float>() <= 0.0f ||
        j["fixedDeltaTime"].get<double>() > 1.0)
      fail("fixedDeltaTime", "expected a step length in seconds, 0 < step <= 1");
    p.fixedDeltaTime = j["fixedDeltaTime"].get<float>();
  }
  if (j.contains("gravity")) {
    const json& g = j["gravity"];
    // The range test keeps a number like 1e39 from being stored as infinity.
    if (!g.is_array() || g.size() != 3 || !isFloat(g[0]) || !isFloat(g[1]) || !isFloat(g[2]))
      fail("gravity", "expected [x, y, z]");
    p.gravity = {g[0].get<float>(), g[1].get<float>(), g[2].get<float>()};
  }
  if (j.contains("solverIterations")) {
    // Range-checked before narrowing: 4294967297 would wrap to 1.
    const json& n = j["solverIterations"];
    if (!n.is_number_integer() || (n.is_number_unsigned() && n.get<uint64_t>() > INT32_MAX) ||
        n.get<int64_t>() < 1 || n.get<int64_t>() > INT32_MAX)
      fail("solverIterations", "expected a whole number of at least 1");
    p.solverIterations = j["solverIterations"].get<int>();
  }
  // Runs last, so a bad value in a known setting is reported before an unknown setting is.
  for (auto it = j.begin(); it != j.end(); ++it) {
    static const char* known[] = {"layers", "tags", "ignoreCollisions", "fixedDeltaTime", "gravity",
                                  "solverIterations"};
    bool ok = false;
    for (const char* k : known) ok = ok || it.key() == k;
    if (!ok) fail(it.key(), "unknown setting");
  }
  return p;
}

Project Project::Load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SceneDataError(file.string() + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  // The path serves as the source name, so each message about the content starts with it.
  return FromJsonText(ss.str(), file.string());
}

}  // namespace cr
