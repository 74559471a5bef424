#pragma once
// Reads a component's "fields" JSON through its Reflect: checks each value against the field's
// type, writes it into the component (a scratch copy built while loading) and records the
// compiled value. Errors name file, object path, component and field.

#include <string>
#include <string_view>
#include <vector>

#include "platform/data/Assets.h"
#include "platform/data/Reflect.h"
#include "platform/data/FieldValue.h"

namespace cr::scenedata {

// What field compilation needs from the template being loaded.
class CompileScope {
 public:
  virtual ~CompileScope() = default;
  // "file: Root/Body: Type", the start of every message about this component.
  virtual const std::string& prefix() const = 0;
  virtual const Project& project() const = 0;
  // The node at a path relative to the template root, or -1 with `error` saying why.
  virtual int Resolve(std::string_view path, std::string& error) const = 0;
  // The scratch object built for a node.
  virtual GameObject* Scratch(int node) const = 0;
};

class FieldCompiler final : public FieldVisitor {
 public:
  // Fields of a component or record: the members of `object`, recorded into `out`.
  FieldCompiler(const CompileScope& scope, const Json& object, std::string path, RecordValue& out);
  // One list element; `fromMap` when the list was written as a JSON object of key: value.
  FieldCompiler(const CompileScope& scope, const Json& value, std::string path, FieldValue& out, bool fromMap);

  // Rejects members of the object that no field took.
  void Finish() const;

  void Visit(const char* name, bool& v) override;
  void Visit(const char* name, int& v) override;
  void Visit(const char* name, float& v) override;
  void Visit(const char* name, std::string& v) override;
  void Visit(const char* name, Vec2& v) override;
  void Visit(const char* name, Vec3& v) override;
  void Visit(const char* name, Color& v) override;
  void Visit(const char* name, AnimationCurve& v) override;
  void Visit(const char* name, Gradient& v) override;
  void Visit(const char* name, LayerMask& v) override;
  void VisitEnum(const char* name, int& v, const std::vector<std::string>& names) override;
  void VisitList(const char* name, ListProxy& list) override;
  void VisitRecord(const char* name, RecordProxy& record) override;
  void VisitRef(const char* name, RefProxy& ref) override;
  void VisitAsset(const char* name, AssetProxy& asset) override;
  void VisitEvent(const char* name, EventBase& event) override;

 private:
  // Finds the field's JSON and hands it, its path and the slot for its compiled value to `read`.
  template <class F>
  void Take(const char* name, bool recordOnly, F&& read);
  template <class T, class Parse>
  void Simple(const char* name, T& v, Parse parse);
  [[noreturn]] void Fail(const std::string& path, const std::string& what) const;
  RefValue ReadRef(const Json& j, const std::string& path, RefProxy* ref) const;

  const CompileScope& scope_;
  const Json* object_ = nullptr;
  const Json* single_ = nullptr;
  RecordValue* out_ = nullptr;
  FieldValue* singleOut_ = nullptr;
  bool fromMap_ = false;
  std::string path_;
  int index_ = 0;
  std::vector<std::string> seen_;
};

// "got 12" / "got \"big\"" for messages, shortened.
std::string Got(const Json& j);
// A JSON number that fits a float (1e39 does not: it would load as infinity).
bool IsFloat(const Json& j);
// An array of exactly n such numbers.
bool Numbers(const Json& j, size_t n);

}  // namespace cr::scenedata
