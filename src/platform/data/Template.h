#pragma once
// Templates: scene objects stored as JSON under the assets folder, loaded once into a checked,
// compiled form and instantiated from it as often as the game likes.
//
// Loading reads the file, inlines nested template instances with their overrides, resolves
// references by path and builds the whole template once in the current scene to check every
// field (and each component's Validate) before anything is cached. Instantiating then only
// creates objects and writes the compiled values.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/Assets.h"
#include "platform/scene/ComponentType.h"
#include "platform/base/Math.h"
#include "platform/data/FieldValue.h"

namespace cr {

class GameObject;
class Transform;

class Template {
 public:
  // Component fields may hold templates: std::shared_ptr<Template> prefab;
  static constexpr const char* kAssetKind = "template";

  struct ComponentEntry {
    const ComponentType* type = nullptr;
    bool enabled = true;
    // Applied in order: the template's own values, then overrides of enclosing templates.
    std::vector<scenedata::RecordValue> patches;
  };
  struct Node {
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    int parent = -1;  // index into nodes(); parents come before their children
    size_t childCount = 0;  // nodes whose parent this is
    Vec3 position;
    Quat rotation;
    Vec3 scale = Vec3::one();
    std::vector<ComponentEntry> components;
    std::string path;  // "Root/Body/Decor", for messages
  };

  // "templates/Player" for a file, or the source label of JSON compiled from memory.
  const std::string& path() const { return path_; }
  // The file named in error messages.
  const std::string& file() const { return file_; }
  const std::vector<Node>& nodes() const { return nodes_; }
  const Node& root() const { return nodes_.front(); }
  const std::string& name() const { return root().name; }
  Vec3 localPosition() const { return root().position; }
  Quat localRotation() const { return root().rotation; }
  Vec3 localScale() const { return root().scale; }
  size_t objectCount() const { return nodes_.size(); }

 private:
  friend class TemplateCompiler;
  std::string path_;
  std::string file_;
  std::vector<Node> nodes_;
  bool multiRoot_ = false;  // a scene file: several roots, refs start with a root's name
};

// The compiled template at `path` under the assets root ("templates/Player"; ".json" may be
// given), loaded once and cached until Assets::ClearCaches. Throws SceneDataError.
std::shared_ptr<Template> LoadTemplate(std::string_view path);
// Compiles one root node held in memory (not cached); `source` names it in messages.
std::shared_ptr<Template> CompileTemplate(const Json& json, const std::string& source);

// Creates the template's objects in the current scene and wakes them together. The root gets the
// world position and rotation given and keeps the template's local scale; with a parent it
// becomes its child at that world placement. Throws SceneDataError and leaves nothing behind.
GameObject* Instantiate(const Template& t, Vec3 position, Quat rotation, Transform* parent = nullptr);
// At the template root's own position and rotation, as a scene root.
GameObject* Instantiate(const Template& t);
// As a child of `parent` with the template root's placement taken as local to the parent.
GameObject* Instantiate(const Template& t, Transform* parent);
// The same for template fields; an empty one throws SceneDataError.
GameObject* Instantiate(const std::shared_ptr<Template>& t, Vec3 position, Quat rotation,
                        Transform* parent = nullptr);
GameObject* Instantiate(const std::shared_ptr<Template>& t);
GameObject* Instantiate(const std::shared_ptr<Template>& t, Transform* parent);

}  // namespace cr
