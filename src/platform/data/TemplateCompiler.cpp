/*
 * Compiles template or scene JSON into a Template, a flat list of nodes with field values ready to
 * apply. ParseNode and ParseInstance append nodes parent first and only queue component fields in
 * pending_, since a field may refer to an object parsed later. Finish then checks the depth,
 * counts children and runs Check, which builds everything once in the current scene, compiles the
 * queued fields against the live components and destroys the objects again. LoadTemplate adds a
 * cache and a chain of loads in progress around this, and ParseInstance calls it again for nested
 * templates.
 */
#include "platform/data/TemplateCompiler.h"

#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>
#include <map>

#include "platform/data/Project.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/data/SceneDataError.h"
#include "platform/data/Builder.h"
#include "platform/data/FieldCompiler.h"

namespace cr {
namespace {

// Both members hold keys in the form CacheName returns. A template enters loaded only after its
// compile has succeeded, so a failed one is compiled anew at the next request.
struct TemplateCache {
  std::map<std::string, std::shared_ptr<Template>, std::less<>> loaded;
  std::vector<std::string> loading;  // the chain of files being compiled, to catch cycles
};
TemplateCache& Cache() {
  static TemplateCache cache;
  return cache;
}

// The static inside makes the registration happen once however often this runs. LoadTemplate and
// CompileTemplate call it as well, because another file's static initialisation may reach them
// before the constant below is set.
void RegisterTemplateKind() {
  static const bool registered = [] {
    Assets::RegisterKind(Template::kAssetKind, [](const Json& value) -> std::shared_ptr<void> {
      if (value.is_string()) return LoadTemplate(value.get<std::string>());
      // The object form must hold "template" and no other key; anything more falls through to the
      // error.
      if (value.is_object() && value.size() == 1 && value.contains("template") && value["template"].is_string())
        return LoadTemplate(value["template"].get<std::string>());
      throw SceneDataError("expected a template path or {\"template\": \"templates/Name\"}, " + scenedata::Got(value));
    });
    // Drops finished templates only. The loading chain stays, because each load in progress still
    // pops its own entry; fields that share a template keep it alive.
    Assets::OnClear([] { Cache().loaded.clear(); });
    return true;
  }();
  (void)registered;
}
// Template fields work as soon as anything in the game links the loader.
[[maybe_unused]] const bool kKindAtStartup = (RegisterTemplateKind(), true);

// Brings different spellings of a path to one cache key: ".\templates\Player.json" becomes
// "templates/Player". Backslashes are turned first, so that a leading ".\" is stripped like "./".
std::string CacheName(std::string_view path) {
  std::string key(path);
  std::replace(key.begin(), key.end(), '\\', '/');
  while (key.starts_with("./")) key.erase(0, 2);
  if (key.ends_with(".json")) key.resize(key.size() - 5);
  return key;
}

// A compile needs a running scene even before anything is built, because tags and layers are
// looked up in that scene's project.
const Project& CurrentProject(const std::string& file) {
  Scene* s = Scene::Current();
  if (!s) throw SceneDataError(file + ": templates load into a running scene, and there is none");
  return s->project();
}

// Stops the load on a misspelt key, which would otherwise be ignored without a word. Iterator
// key() works on objects only, so callers make sure that j is one first.
void CheckKeys(const Json& j, std::initializer_list<const char*> known, const std::string& where,
               const std::string& file) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool ok = false;
    for (const char* k : known) ok = ok || it.key() == k;
    if (!ok) throw SceneDataError(file + ": " + where + ": unknown key \"" + it.key() + "\"");
  }
}

// Callers run Numbers(j, 3) first; the indexing here does no bounds check of its own.
Vec3 ToVec3(const Json& j) { return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()}; }

// What a component's fields see of the template being loaded.
class ComponentScope final : public scenedata::CompileScope {
 public:
  // Holds references to the compiler and the scratch build and must not outlive either. Check
  // makes one on the stack for each pending entry.
  ComponentScope(std::string prefix, const TemplateCompiler& compiler, const scenedata::Builder& scratch)
      : prefix_(std::move(prefix)), compiler_(compiler), scratch_(scratch) {}
  const std::string& prefix() const override { return prefix_; }
  const Project& project() const override { return compiler_.project(); }
  int Resolve(std::string_view path, std::string& error) const override { return compiler_.Resolve(path, error); }
  // Uses the node index directly as an index into the scratch objects, so CreateObjects must have
  // run and node must not be negative.
  GameObject* Scratch(int node) const override { return scratch_.objects()[static_cast<size_t>(node)]; }

 private:
  std::string prefix_;
  const TemplateCompiler& compiler_;
  const scenedata::Builder& scratch_;
};

}  // namespace

// The file name is stored before CurrentProject is called, which needs it for its message.
// Construction throws when there is no current scene, so Check can use Scene::Current() without
// testing it.
TemplateCompiler::TemplateCompiler(std::string path, std::string file) : t_(std::make_shared<Template>()) {
  t_->path_ = std::move(path);
  t_->file_ = std::move(file);
  project_ = &CurrentProject(t_->file_);
}

// Must not return: after a call to it, the callers go on to use the value that was just rejected.
void TemplateCompiler::Fail(const std::string& where, const std::string& what) const {
  throw SceneDataError(t_->file_ + ": " + where + ": " + what);
}

// Takes a bare root node or the wrapped form {"root": {...}}. Nodes gather in t_, so a compiler
// object serves for one compile.
std::shared_ptr<Template> TemplateCompiler::CompileTemplate(const Json& doc) {
  const Json* root = &doc;
  if (doc.is_object() && doc.contains("root")) {
    if (doc.size() != 1) Fail("(file)", "a wrapped template holds only \"root\"");
    root = &doc["root"];
  }
  ParseNode(*root, -1, "(root)");
  return Finish();
}

// Each array element becomes a root with parent -1, labelled by its index, such as [2], until its
// name is known. An empty array fails, which keeps the node list non-empty as Template::root()
// needs. A single node takes the same path as a template.
std::shared_ptr<Template> TemplateCompiler::CompileScene(const Json& doc) {
  if (doc.is_array()) {
    t_->multiRoot_ = true;
    for (size_t i = 0; i < doc.size(); ++i) ParseNode(doc[i], -1, fmt::format("[{}]", i));
    if (t_->nodes_.empty()) Fail("(file)", "the scene has no objects");
    return Finish();
  }
  return CompileTemplate(doc);
}

// Called before nodes are added, so the list never grows past the limit. Reaching kMaxObjects
// exactly is allowed; an instance is counted with all its nodes in one call.
void TemplateCompiler::CheckCount(size_t more, const std::string& where) const {
  if (t_->nodes_.size() + more > kMaxObjects)
    Fail(where, fmt::format("more than {} objects (nested instances included)", kMaxObjects));
}

// One pass is enough because parents come before their children, so a parent's depth is already
// known. Roots have depth 0, which means a chain of kMaxDepth + 1 objects still passes and the
// next level fails.
void TemplateCompiler::CheckDepth() const {
  const auto& nodes = t_->nodes_;
  std::vector<int> depth(nodes.size(), 0);
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].parent < 0) continue;
    depth[i] = depth[static_cast<size_t>(nodes[i].parent)] + 1;
    if (depth[i] > kMaxDepth) {
      // Paths this deep can be very long: one over 80 bytes is cut to 77 plus "...", 80 in all.
      std::string path = nodes[i].path.size() > 80 ? nodes[i].path.substr(0, 77) + "..." : nodes[i].path;
      Fail(path, fmt::format("objects nested more than {} levels deep (nested instances included)", kMaxDepth));
    }
  }
}

// The depth check comes first, so a template nested too deeply fails before Check creates objects
// in the scene.
std::shared_ptr<Template> TemplateCompiler::Finish() {
  CheckDepth();
  // Each object's child list is made with room for all its children at once.
  auto& nodes = t_->nodes_;
  // Nodes copied from an instance bring the counts of their own template; without the reset their
  // children would be counted twice.
  for (Template::Node& n : nodes) n.childCount = 0;
  for (const Template::Node& n : nodes)
    if (n.parent >= 0) ++nodes[static_cast<size_t>(n.parent)].childCount;
  Check();
  // The entries point into the caller's JSON, which may be gone once the compile returns.
  pending_.clear();
  return t_;
}

// Writes only the properties present in j. A new node therefore keeps the struct's defaults for
// the rest, and a node under override keeps the values of the inner template. The path is not
// touched, so whoever may change a name has to set it afterwards.
void TemplateCompiler::ReadProps(Template::Node& n, const Json& j, const std::string& where) const {
  if (auto it = j.find("name"); it != j.end()) {
    if (!it->is_string()) Fail(where, "name: expected a string, " + scenedata::Got(*it));
    n.name = it->get<std::string>();
  }
  if (auto it = j.find("tag"); it != j.end()) {
    if (!it->is_string()) Fail(where, "tag: expected a tag name, " + scenedata::Got(*it));
    if (!project_->HasTag(it->get<std::string>())) Fail(where, "tag: unknown tag \"" + it->get<std::string>() + "\"");
    n.tag = it->get<std::string>();
  }
  if (auto it = j.find("layer"); it != j.end()) {
    if (!it->is_string()) Fail(where, "layer: expected a layer name, " + scenedata::Got(*it));
    int layer = project_->NameToLayer(it->get<std::string>());
    if (layer < 0) Fail(where, "layer: unknown layer \"" + it->get<std::string>() + "\"");
    n.layer = layer;
  }
  if (auto it = j.find("active"); it != j.end()) {
    if (!it->is_boolean()) Fail(where, "active: expected true or false, " + scenedata::Got(*it));
    n.active = it->get<bool>();
  }
  if (auto it = j.find("position"); it != j.end()) {
    if (!scenedata::Numbers(*it, 3)) Fail(where, "position: expected [x, y, z], " + scenedata::Got(*it));
    n.position = ToVec3(*it);
  }
  if (auto it = j.find("rotation"); it != j.end()) {
    if (!scenedata::Numbers(*it, 3)) Fail(where, "rotation: expected Euler degrees [x, y, z], " + scenedata::Got(*it));
    n.rotation = Quat::Euler(ToVec3(*it));
  }
  if (auto it = j.find("scale"); it != j.end()) {
    // One number scales all three axes alike: 2 becomes {2, 2, 2}.
    if (scenedata::IsFloat(*it)) {
      float s = it->get<float>();
      n.scale = {s, s, s};
    } else if (scenedata::Numbers(*it, 3)) {
      n.scale = ToVec3(*it);
    } else {
      Fail(where, "scale: expected [x, y, z] or one number, " + scenedata::Got(*it));
    }
  }
}

// Rebuilds the paths from index `from` to the end. Parents come first, so each node reads a parent
// path that is already right; nodes before `from` must have correct paths, since the first rebuilt
// node may hang below one of them.
void TemplateCompiler::FixPaths(size_t from) {
  auto& nodes = t_->nodes_;
  for (size_t i = from; i < nodes.size(); ++i) {
    Template::Node& n = nodes[i];
    n.path = n.parent < 0 ? n.name : nodes[static_cast<size_t>(n.parent)].path + "/" + n.name;
  }
}

// Appends the object, then its children by recursion, which gives the parent-before-child order
// that CheckDepth, FixPaths and Find rely on. `where` labels errors only until the name yields a
// real path.
void TemplateCompiler::ParseNode(const Json& j, int parent, const std::string& where) {
  if (!j.is_object()) Fail(where, "expected an object for a scene object, " + scenedata::Got(j));
  if (j.contains("instance")) return ParseInstance(j, parent, where);
  auto& nodes = t_->nodes_;
  std::string parentPath = parent < 0 ? "" : nodes[static_cast<size_t>(parent)].path + "/";
  auto name = j.find("name");
  if (name == j.end() || !name->is_string()) Fail(where, "expected \"name\": \"...\"");
  std::string path = parentPath + name->get<std::string>();
  CheckKeys(j, {"name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children"}, path,
            t_->file_);

  CheckCount(1, path);
  // Kept as an index, not a reference: the recursion for the children adds nodes and may move the
  // vector's contents.
  const int index = static_cast<int>(nodes.size());
  {
    Template::Node n;
    n.parent = parent;
    ReadProps(n, j, path);
    n.path = path;
    nodes.push_back(std::move(n));
  }

  if (auto comps = j.find("components"); comps != j.end()) {
    if (!comps->is_array()) Fail(path, "components: expected an array, " + scenedata::Got(*comps));
    for (size_t i = 0; i < comps->size(); ++i) {
      const Json& c = (*comps)[i];
      std::string at = fmt::format("components[{}]", i);
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
        Fail(path, at + ": expected {\"type\": \"Name\", \"fields\": {...}}, " + scenedata::Got(c));
      const std::string& typeName = c["type"].get_ref<const std::string&>();
      CheckKeys(c, {"type", "enabled", "fields"}, path + ": " + typeName, t_->file_);
      const ComponentType* type = ComponentRegistry::Get().Find(typeName);
      if (!type) Fail(path, "unknown component \"" + typeName + "\"");
      Template::ComponentEntry entry;
      entry.type = type;
      if (auto e = c.find("enabled"); e != c.end()) {
        if (!e->is_boolean()) Fail(path, typeName + ".enabled: expected true or false, " + scenedata::Got(*e));
        entry.enabled = e->get<bool>();
      }
      auto& list = nodes[static_cast<size_t>(index)].components;
      if (auto f = c.find("fields"); f != c.end()) {
        if (!f->is_object()) Fail(path, typeName + ": fields: expected an object, " + scenedata::Got(*f));
        // The fields wait until Check has a live component to reflect over. The size is read
        // before the push below, so it is the index the new entry is about to get.
        pending_.push_back({index, static_cast<int>(list.size()), &*f});
      }
      list.push_back(std::move(entry));
    }
  }

  if (auto children = j.find("children"); children != j.end()) {
    if (!children->is_array()) Fail(path, "children: expected an array, " + scenedata::Got(*children));
    for (size_t i = 0; i < children->size(); ++i)
      ParseNode((*children)[i], index, fmt::format("{}: children[{}]", path, i));
  }
}

// Copies the nodes of a finished template to the end of the list, then lays this object's own
// properties and overrides over the copies. "children" and "components" are not accepted beside
// "instance"; inner objects are changed through "overrides".
void TemplateCompiler::ParseInstance(const Json& j, int parent, const std::string& where) {
  auto& nodes = t_->nodes_;
  const Json& ref = j["instance"];
  if (!ref.is_string()) Fail(where, "instance: expected a template path, " + scenedata::Got(ref));
  std::shared_ptr<Template> inner;
  try {
    inner = LoadTemplate(ref.get<std::string>());
  } catch (const SceneDataError& e) {
    // Each enclosing instance adds its own place in front, so an error deep inside shows the whole
    // way down to it.
    Fail(where, "instance \"" + ref.get<std::string>() + "\": " + e.what());
  }

  CheckCount(inner->nodes_.size(), where);
  const size_t offset = nodes.size();
  for (size_t k = 0; k < inner->nodes_.size(); ++k) {
    Template::Node n = inner->nodes_[k];
    // Loaded templates have a single root, so only node 0 is attached to the outer parent. With
    // offset 5, an inner node whose parent was 0 now has parent 5.
    n.parent = k == 0 ? parent : n.parent + static_cast<int>(offset);
    for (Template::ComponentEntry& c : n.components)
      for (scenedata::RecordValue& patch : c.patches) scenedata::OffsetNodes(patch, static_cast<int>(offset));
    nodes.push_back(std::move(n));
  }
  ReadProps(nodes[offset], j, where);
  // Until here the copied paths start at the inner template's root; now they take in the outer
  // parent and any new root name.
  FixPaths(offset);
  const std::string path = nodes[offset].path;
  CheckKeys(j, {"instance", "name", "tag", "layer", "active", "position", "rotation", "scale", "overrides"}, path,
            t_->file_);

  auto overrides = j.find("overrides");
  if (overrides == j.end()) return;
  if (!overrides->is_object()) Fail(path, "overrides: expected an object of path: changes, " + scenedata::Got(*overrides));
  // Paths name objects as the instance's template has them, before any override renames one.
  std::vector<std::pair<int, const Json*>> targets;
  for (auto it = overrides->begin(); it != overrides->end(); ++it) {
    std::string error;
    // An empty key selects the instance's root itself, as Find returns its start for an empty
    // path.
    int node = Find(static_cast<int>(offset), it.key(), error);
    if (node < 0) Fail(path, "overrides \"" + it.key() + "\": " + error);
    if (!it->is_object()) Fail(path, "overrides \"" + it.key() + "\": expected an object, " + scenedata::Got(*it));
    targets.emplace_back(node, &*it);
  }
  for (auto [node, changes] : targets) {
    // The reference holds for the whole pass, because this loop adds no nodes.
    Template::Node& n = nodes[static_cast<size_t>(node)];
    CheckKeys(*changes, {"name", "tag", "layer", "active", "position", "rotation", "scale", "components"}, n.path,
              t_->file_);
    ReadProps(n, *changes, n.path);
    auto comps = changes->find("components");
    if (comps == changes->end()) continue;
    if (!comps->is_object()) Fail(n.path, "components: expected {\"Type\": {fields}}, " + scenedata::Got(*comps));
    for (auto c = comps->begin(); c != comps->end(); ++c) {
      int index = -1;
      // The first component of the type is taken, so with two of the same type on an object an
      // override reaches the first.
      for (size_t i = 0; i < n.components.size() && index < 0; ++i)
        if (n.components[i].type->name == c.key()) index = static_cast<int>(i);
      if (index < 0) {
        // Both cases fail; the lookup only decides whether the message speaks of an unknown type
        // or of one this object lacks.
        if (!ComponentRegistry::Get().Find(c.key())) Fail(n.path, "unknown component \"" + c.key() + "\"");
        Fail(n.path, "has no " + c.key() + " to override");
      }
      if (!c->is_object()) Fail(n.path, c.key() + ": expected an object of fields, " + scenedata::Got(*c));
      // Check appends the compiled override behind the patches copied from the inner template.
      // Patches apply in order, so the override wins for the fields it sets, and the others keep
      // their inherited values.
      pending_.push_back({node, index, &*c});
    }
  }
  // The overrides may have renamed objects, so the paths are built a second time.
  FixPaths(offset);
}

// Follows the path one name at a time below start, or among the roots when start is -1, since
// roots have parent -1. "Body/Decor" from node 4 looks for a child of 4 named "Body", then for its
// child "Decor". Of siblings with the same name the first is taken. Returns -1 with error set when
// a step fails.
int TemplateCompiler::Find(int start, std::string_view path, std::string& error) const {
  const auto& nodes = t_->nodes_;
  if (path.empty()) {
    if (start < 0) error = "a ref in a scene starts with a root object's name";
    return start;
  }
  int current = start;
  size_t pos = 0;
  // The bound includes path.size() so that a trailing slash is caught: for "Body/" pos becomes 5,
  // the segment is empty and the path is refused.
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    std::string_view segment = path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    if (segment.empty()) {
      error = "bad path \"" + std::string(path) + "\"";
      return -1;
    }
    int next = -1;
    // Children stand after their parent in the list, so the search can start just behind it.
    for (size_t i = current < 0 ? 0 : static_cast<size_t>(current) + 1; i < nodes.size() && next < 0; ++i)
      if (nodes[i].parent == current && nodes[i].name == segment) next = static_cast<int>(i);
    if (next < 0) {
      error = "no object \"" + std::string(path) + "\": " +
              (current < 0 ? std::string("no root object") : "\"" + nodes[static_cast<size_t>(current)].path + "\" has no child") +
              " named \"" + std::string(segment) + "\"";
      return -1;
    }
    current = next;
    if (slash == std::string_view::npos) break;
    pos = slash + 1;
  }
  return current;
}

// Builds the template for real, because a component lists its fields only through Reflect on a
// live object. Patches from nested instances go in before the pending fields are compiled, and
// validation comes last, when all values are in. The template itself is not changed until
// everything has passed.
void TemplateCompiler::Check() {
  Scene& scene = *Scene::Current();
  scenedata::Builder scratch(scene, *t_);
  struct Compiled {
    int node;
    int component;
    scenedata::RecordValue value;
  };
  std::vector<Compiled> compiled;
  scene.BeginBatch();
  try {
    scratch.CreateObjects(nullptr);
    scratch.AddComponents();
    scratch.ApplyPatches();
    for (const Pending& p : pending_) {
      const Template::Node& n = t_->nodes_[static_cast<size_t>(p.node)];
      ComponentScope scope(t_->file_ + ": " + n.path + ": " + n.components[static_cast<size_t>(p.component)].type->name,
                           *this, scratch);
      // The reference lasts only until the next emplace_back, so the field compiler that writes
      // into c.value has to finish within this turn of the loop.
      Compiled& c = compiled.emplace_back(Compiled{p.node, p.component, {}});
      scenedata::FieldCompiler fields(scope, *p.fields, "", c.value);
      scratch.ComponentAt(static_cast<size_t>(p.node), static_cast<size_t>(p.component))->Reflect(fields);
      fields.Finish();
    }
    scratch.SetActivation();
    scratch.ValidateAll();
  } catch (...) {
    scratch.DestroyAll();
    scene.EndBatch();
    throw;
  }
  // The trial objects are given up while the batch is still open, in the same order as on the
  // failure path.
  scratch.DestroyAll();
  scene.EndBatch();
  // Entries without operations are dropped, so later instantiations do not have to step through
  // empty patches.
  for (Compiled& c : compiled)
    if (!c.value.ops.empty())
      t_->nodes_[static_cast<size_t>(c.node)].components[static_cast<size_t>(c.component)].patches.push_back(
          std::move(c.value));
}

// The cache is asked first, then the cycle and nesting checks run, and only then is the file read.
std::shared_ptr<Template> LoadTemplate(std::string_view path) {
  RegisterTemplateKind();
  TemplateCache& cache = Cache();
  std::string key = CacheName(path);
  if (auto it = cache.loaded.find(key); it != cache.loaded.end()) return it->second;
  // A key in the chain is still being compiled further up the call stack, and loading it again
  // would recurse without end. If A holds an instance of B and B one of A, the message ends in "A
  // -> B -> A".
  if (std::find(cache.loading.begin(), cache.loading.end(), key) != cache.loading.end()) {
    std::string chain;
    for (const std::string& p : cache.loading) chain += p + " -> ";
    throw SceneDataError("template cycle: " + chain + key);
  }
  // Bounds the recursion for long chains without a cycle: with kMaxNesting files in progress, one
  // more is refused.
  if (cache.loading.size() >= static_cast<size_t>(TemplateCompiler::kMaxNesting)) {
    throw SceneDataError(fmt::format("templates nested more than {} deep: {} -> ... -> {} -> {}",
                                     TemplateCompiler::kMaxNesting, cache.loading.front(), cache.loading.back(), key));
  }
  std::string file = (Assets::root() / (key + ".json")).string();
  Json doc = Assets::ReadJson(key + ".json");
  // Pushed after the read, so a missing file leaves the chain as it was. From here the guard below
  // removes the key on return and on throw; if it stayed, the next load of a failed template would
  // be reported as a cycle.
  cache.loading.push_back(key);
  struct PopOnExit {
    std::vector<std::string>& v;
    ~PopOnExit() { v.pop_back(); }
  } pop{cache.loading};
  std::shared_ptr<Template> t = TemplateCompiler(key, file).CompileTemplate(doc);
  cache.loaded[key] = t;
  return t;
}

// Each call compiles anew, with source standing in for both path and file name. Templates it
// instances still go through LoadTemplate and its cache.
std::shared_ptr<Template> CompileTemplate(const Json& json, const std::string& source) {
  RegisterTemplateKind();
  return TemplateCompiler(source, source).CompileTemplate(json);
}

}  // namespace cr
