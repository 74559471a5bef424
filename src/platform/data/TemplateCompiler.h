#pragma once
// Turns template and scene JSON into the compiled Template form (see Template.h).
//
// Node:      {"name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children"}
// Component: {"type": "Name", "enabled": true, "fields": {...}}
// Instance:  {"instance": "templates/X", "name", "tag", "layer", "active", "position", "rotation", "scale",
//             "overrides": {"path/inside": {node props..., "components": {"Type": {fields}}}}}
// A template file is one node (or {"root": node}); a scene file is an array of nodes or one node.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/Assets.h"
#include "platform/data/Template.h"

namespace cr {

class Project;

class TemplateCompiler {
 public:
  // Limits that keep a broken or hostile file from exhausting memory or the stack. Counted with
  // nested instances inlined: objects in one template or scene, levels of objects below its root,
  // and templates loading templates (instances and template fields) at once.
  static constexpr size_t kMaxObjects = 100000;
  static constexpr int kMaxDepth = 100;
  static constexpr int kMaxNesting = 32;

  // `path` is the cache name ("templates/Player"), `file` the name used in messages.
  TemplateCompiler(std::string path, std::string file);

  std::shared_ptr<Template> CompileTemplate(const Json& doc);
  std::shared_ptr<Template> CompileScene(const Json& doc);

  // The node at `path` below `start` (-1: among the roots), or -1 with `error` saying why.
  int Find(int start, std::string_view path, std::string& error) const;
  // The node a ref in this file names: paths start at the template root (scenes: at a root's name).
  int Resolve(std::string_view path, std::string& error) const { return Find(t_->multiRoot_ ? -1 : 0, path, error); }
  const Project& project() const { return *project_; }

 private:
  struct Pending {
    int node;
    int component;
    const Json* fields;
  };
  void ParseNode(const Json& j, int parent, const std::string& where);
  void ParseInstance(const Json& j, int parent, const std::string& where);
  void ReadProps(Template::Node& n, const Json& j, const std::string& where) const;
  void FixPaths(size_t from);
  // Refuses `more` new objects past kMaxObjects.
  void CheckCount(size_t more, const std::string& where) const;
  // Refuses a tree deeper than kMaxDepth.
  void CheckDepth() const;
  // Builds the template once in the current scene: compiles the fields, runs Validate.
  void Check();
  std::shared_ptr<Template> Finish();
  [[noreturn]] void Fail(const std::string& where, const std::string& what) const;

  std::shared_ptr<Template> t_;
  const Project* project_ = nullptr;
  std::vector<Pending> pending_;
};

}  // namespace cr
