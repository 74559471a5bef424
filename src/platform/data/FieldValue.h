#pragma once
// Compiled field values: what a loaded template keeps for each component, ready to be written into
// a fresh component through its Reflect without reading JSON again.

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/base/Curve.h"
#include "platform/base/Math.h"
#include "platform/data/Project.h"

namespace cr {
class Component;
}

namespace cr::scenedata {

struct FieldValue;
struct FieldOp;

struct EnumValue {
  int value = 0;
};
// Every element of a list (the list takes exactly this size).
struct ListValue {
  std::vector<FieldValue> elements;
};
// Fields of a component or record that scene data sets, in the order its Reflect lists them.
struct RecordValue {
  std::vector<FieldOp> ops;
};
// An object of the template by node index, or one of its components by place in the object's
// component list (0 is the Transform); node -1 is an empty reference.
struct RefValue {
  int node = -1;
  int component = -1;
};
struct AssetValue {
  std::shared_ptr<void> asset;
};
struct WiredListener {
  int node = -1;
  int component = -1;
  std::string method;
  std::function<void(Component&, const void*)> call;
};
struct EventValue {
  std::vector<WiredListener> listeners;
};

struct FieldValue {
  std::variant<bool, int, float, std::string, Vec2, Vec3, Color, AnimationCurve, Gradient, LayerMask, EnumValue,
               ListValue, RecordValue, RefValue, AssetValue, EventValue>
      data;
};

struct FieldOp {
  int index = 0;     // position among the fields the Reflect visits
  std::string name;  // checked when applied
  FieldValue value;
  // The name as the Reflect last passed it, once checked: the same literal needs no second look.
  mutable const char* checked = nullptr;
};

// Moves every node index in `record` by `offset` (a template inlined into another).
void OffsetNodes(RecordValue& record, int offset);

}  // namespace cr::scenedata
