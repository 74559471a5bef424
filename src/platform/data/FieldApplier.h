#pragma once
// Writes compiled values into a component (or one record or list element) through its Reflect.
// Fields are matched by the order the Reflect lists them, with the name checked.

#include <vector>

#include "platform/data/Reflect.h"
#include "platform/data/FieldValue.h"

namespace cr::scenedata {

class FieldApplier final : public FieldVisitor {
 public:
  // Refs and wired events pick their targets from `objects` (the instance being built).
  FieldApplier(const std::vector<GameObject*>& objects, const RecordValue& record)
      : objects_(objects), next_(record.ops.data()), end_(record.ops.data() + record.ops.size()) {}
  FieldApplier(const std::vector<GameObject*>& objects, const FieldValue& single)
      : objects_(objects), single_(&single) {}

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
  template <class T>
  const T* Next(const char* name);
  template <class T>
  void Plain(const char* name, T& v) {
    if (const T* p = Next<T>(name)) v = *p;
  }
  Object* Target(int node, int component) const;

  const std::vector<GameObject*>& objects_;
  // The record's ops not yet applied; a component visits every field, most of them set by none.
  const FieldOp* next_ = nullptr;
  const FieldOp* end_ = nullptr;
  const FieldValue* single_ = nullptr;
  int index_ = 0;
};

}  // namespace cr::scenedata
