/*
 * Loads typed assets from JSON and keeps one shared object per normalised path. Load looks in the
 * cache, guards against cycles and deep nesting, then has Make read the document and stamp its
 * type, path and source on the result. Read creates the object through its registered factory,
 * fills it by reflection and validates it. An asset field inside a file can lead back into Load
 * through the resolver set by RegisterKind, which is why the chain of open files is shared state.
 */
#include "platform/data/DataAsset.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/data/Assets.h"
#include "platform/data/FieldCompiler.h"
#include "platform/data/SceneDataError.h"

namespace cr {
namespace {

struct DataAssetState {
  std::map<std::string, DataAsset::Factory, std::less<>> types;
  std::map<std::string, std::shared_ptr<DataAsset>, std::less<>> loaded;
  std::vector<std::string> loading;  // the chain of files being read, to catch an asset that holds itself
  bool clearRegistered = false;
};
DataAssetState& S() {
  static DataAssetState s;
  return s;
}

// Gives different spellings of a path one cache key: ".\themes\Ocean.json" becomes
// "./themes/Ocean.json", then "themes/Ocean". Backslashes are replaced first so that the "./" test
// sees them. Letter case is kept.
std::string CacheName(std::string_view path) {
  std::string key(path);
  std::replace(key.begin(), key.end(), '\\', '/');
  while (key.starts_with("./")) key.erase(0, 2);
  if (key.ends_with(".json")) key.resize(key.size() - 5);
  return key;
}

// What the fields of a data asset see: no scene objects, the running project's layers.
class AssetScope final : public scenedata::CompileScope {
 public:
  explicit AssetScope(std::string prefix) : prefix_(std::move(prefix)) {}
  const std::string& prefix() const override { return prefix_; }
  const Project& project() const override { return Project::Active(); }
  // References to scene objects are refused through the error text, with -1 as the node.
  int Resolve(std::string_view, std::string& error) const override {
    error = "a data asset has no scene objects to refer to";
    return -1;
  }
  GameObject* Scratch(int) const override { return nullptr; }

 private:
  std::string prefix_;
};

std::shared_ptr<DataAsset> Read(const Json& doc, const std::string& file) {
  if (!doc.is_object() || !doc.contains("type") || !doc["type"].is_string())
    throw SceneDataError(file + ": expected {\"type\": \"Name\", \"fields\": {...}}, " + scenedata::Got(doc));
  // Extra keys are refused so that a misspelt "fields" is reported instead of leaving the asset at
  // its defaults.
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "type" && it.key() != "fields")
      throw SceneDataError(file + ": unknown key \"" + it.key() + "\"");
  const std::string& type = doc["type"].get_ref<const std::string&>();
  auto t = S().types.find(type);
  if (t == S().types.end()) throw SceneDataError(file + ": unknown data asset type \"" + type + "\"");
  std::shared_ptr<DataAsset> asset = t->second();
  const std::string prefix = file + ": " + type;
  if (auto f = doc.find("fields"); f != doc.end()) {
    if (!f->is_object()) throw SceneDataError(prefix + ": fields: expected an object, " + scenedata::Got(*f));
    // The compiler writes each value into the asset as it checks it.
    scenedata::RecordValue unused;
    AssetScope scope(prefix);
    scenedata::FieldCompiler fields(scope, *f, "", unused);
    asset->Reflect(fields);
    fields.Finish();
  }
  try {
    asset->Validate();
  } catch (const std::exception& e) {
    throw SceneDataError(prefix + ": " + e.what());
  }
  return asset;
}

}  // namespace

void DataAsset::Register(const char* typeName, Factory make) {
  S().types[typeName] = make;
  RegisterKind(typeName);
}

void DataAsset::RegisterKind(const char* kind) {
  std::string wanted = kind;
  // The lambda owns a copy of the name, since it outlives this call and the caller's pointer need
  // not.
  Assets::RegisterKind(kind, [wanted](const Json& value) -> std::shared_ptr<void> {
    if (!value.is_string()) throw SceneDataError("expected the path of a " + wanted + " asset, " + scenedata::Got(value));
    return Checked(Load(value.get<std::string>()), wanted.c_str());
  });
  // All kinds share one cache, so a single clearing hook is enough however many types register.
  if (!S().clearRegistered) {
    S().clearRegistered = true;
    Assets::OnClear([] { S().loaded.clear(); });
  }
}

std::shared_ptr<DataAsset> DataAsset::Checked(std::shared_ptr<DataAsset> asset, const char* wanted) {
  if (asset->type_ != wanted)
    throw SceneDataError(asset->source_ + ": is a " + asset->type_ + ", expected a " + wanted);
  return asset;
}

std::shared_ptr<DataAsset> DataAsset::Load(std::string_view path) {
  std::string key = CacheName(path);
  if (auto it = S().loaded.find(key); it != S().loaded.end()) return it->second;
  std::vector<std::string>& loading = S().loading;
  // If A names B and B names A, the second request for A finds it still open and reports "A -> B
  // -> A". The cache cannot answer here because an asset enters it when complete.
  if (std::find(loading.begin(), loading.end(), key) != loading.end()) {
    std::string chain;
    for (const std::string& p : loading) chain += p + " -> ";
    throw SceneDataError("data asset cycle: " + chain + key);
  }
  if (loading.size() >= static_cast<size_t>(kMaxNesting))
    throw SceneDataError("data assets nested more than " + std::to_string(kMaxNesting) + " deep: " + loading.front() +
                         " -> ... -> " + loading.back() + " -> " + key);
  // This full path serves messages; ReadJson joins the root itself.
  std::string file = (Assets::root() / (key + ".json")).string();
  Json doc = Assets::ReadJson(key + ".json");
  loading.push_back(key);
  // Pops on a throw as well as on return. Otherwise a failed load would leave its key behind and
  // the next attempt would be reported as a cycle.
  struct PopOnExit {
    std::vector<std::string>& v;
    ~PopOnExit() { v.pop_back(); }
  } pop{loading};
  std::shared_ptr<DataAsset> asset = Make(doc, file, key);
  // Stored after Make succeeds, so a file that failed is read again next time.
  S().loaded[key] = asset;
  return asset;
}

std::shared_ptr<DataAsset> DataAsset::FromJson(const Json& doc, const std::string& source) {
  return Make(doc, source, source);
}

// The names are set after Read, so an asset's Reflect and Validate still see an empty type and
// path.
std::shared_ptr<DataAsset> DataAsset::Make(const Json& doc, const std::string& file, const std::string& path) {
  std::shared_ptr<DataAsset> asset = Read(doc, file);
  asset->type_ = doc["type"].get<std::string>();
  asset->path_ = path;
  asset->source_ = file;
  return asset;
}

}  // namespace cr
