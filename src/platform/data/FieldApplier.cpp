/*
 * Writes a template's compiled values into live fields while a Reflect lists them. Each visit asks
 * Next for the value belonging to that field and leaves the field alone when there is none. Lists
 * and records hand their contents to a nested applier, while references and events look up their
 * targets in the shared objects_ list. OffsetNodes instead edits compiled values, shifting the
 * node indexes they hold.
 */
#include "platform/data/FieldApplier.h"

#include "platform/base/Event.h"
#include "platform/scene/GameObject.h"
#include "platform/data/SceneDataError.h"

namespace cr::scenedata {
namespace {
[[noreturn]] void Mismatch(const char* name) {
  throw SceneDataError(std::string("field \"") + name +
                       "\" is listed differently than when the template was loaded");
}
}  // namespace

// Each call in record mode uses up one position, whether or not a value exists for it. With ops at
// positions 1 and 4, calls 0, 2 and 3 return null and calls 1 and 4 take an op. Ops must therefore
// be in ascending order: one whose position has passed would block those after it. In single mode
// neither name nor position is checked.
template <class T>
const T* FieldApplier::Next(const char* name) {
  const FieldValue* value = single_;
  if (!value) {
    const int index = index_++;
    if (next_ == end_ || next_->index != index) return nullptr;
    const FieldOp& op = *next_++;
    // Compares addresses first, and text only when the address is new. Names must therefore be
    // literals, not a buffer that is refilled.
    if (op.checked != name) {
      if (op.name != name) Mismatch(name);
      op.checked = name;
    }
    value = &op.value;
  }
  const T* p = std::get_if<T>(&value->data);
  if (!p) Mismatch(name);
  return p;
}

// Here component indexes the object's whole list, Transform included, unlike the index given to
// Builder::ComponentAt. A negative one means the object itself.
Object* FieldApplier::Target(int node, int component) const {
  GameObject* go = objects_[static_cast<size_t>(node)];
  if (component < 0) return go;
  return go->components()[static_cast<size_t>(component)].get();
}

void FieldApplier::Visit(const char* name, bool& v) { Plain(name, v); }
void FieldApplier::Visit(const char* name, int& v) { Plain(name, v); }
void FieldApplier::Visit(const char* name, float& v) { Plain(name, v); }
void FieldApplier::Visit(const char* name, std::string& v) { Plain(name, v); }
void FieldApplier::Visit(const char* name, Vec2& v) { Plain(name, v); }
void FieldApplier::Visit(const char* name, Vec3& v) { Plain(name, v); }
void FieldApplier::Visit(const char* name, Color& v) { Plain(name, v); }
void FieldApplier::Visit(const char* name, AnimationCurve& v) { Plain(name, v); }
void FieldApplier::Visit(const char* name, Gradient& v) { Plain(name, v); }
void FieldApplier::Visit(const char* name, LayerMask& v) { Plain(name, v); }

void FieldApplier::VisitEnum(const char* name, int& v, const std::vector<std::string>&) {
  if (const EnumValue* p = Next<EnumValue>(name)) v = p->value;
}

void FieldApplier::VisitList(const char* name, ListProxy& list) {
  const ListValue* p = Next<ListValue>(name);
  if (!p) return;
  if (!list.resize(p->elements.size())) Mismatch(name);
  static const std::string kElement;
  for (size_t i = 0; i < p->elements.size(); ++i) {
    const FieldValue& e = p->elements[i];
    // When SetAsset declines, the element goes through a nested applier like other values.
    if (const auto* asset = std::get_if<AssetValue>(&e.data); asset && list.SetAsset(i, asset->asset)) continue;
    FieldApplier element(objects_, e);
    list.VisitElement(i, element, kElement);
  }
}

void FieldApplier::VisitRecord(const char* name, RecordProxy& record) {
  if (const RecordValue* p = Next<RecordValue>(name)) {
    // The nested applier counts from 0 on its own, so a record takes one position in the outer
    // count however many fields it has.
    FieldApplier fields(objects_, *p);
    record.Reflect(fields);
  }
}

void FieldApplier::VisitRef(const char* name, RefProxy& ref) {
  const RefValue* p = Next<RefValue>(name);
  if (!p) return;
  // A negative node clears the reference, whereas a field with no op keeps what it had.
  if (!ref.Set(p->node < 0 ? nullptr : Target(p->node, p->component))) Mismatch(name);
}

void FieldApplier::VisitAsset(const char* name, AssetProxy& asset) {
  if (const AssetValue* p = Next<AssetValue>(name)) asset.Set(p->asset);
}

void FieldApplier::VisitEvent(const char* name, EventBase& event) {
  const EventValue* p = Next<EventValue>(name);
  if (!p) return;
  // The compiled list replaces existing listeners, so an empty one leaves the event with none.
  event.listeners.clear();
  event.listeners.reserve(p->listeners.size());
  for (const WiredListener& w : p->listeners) {
    // The cast needs a component index of 0 or more, since Target otherwise returns the
    // GameObject.
    auto* target = static_cast<Component*>(Target(w.node, w.component));
    event.listeners.push_back(EventBase::Listener{Ref<Component>(target), w.method, w.call});
  }
}

void OffsetNodes(RecordValue& record, int offset);

namespace {
// With offset 10, a reference to node 3 becomes 13, while an empty one stays at -1. Component
// indexes do not change, as they count within one object.
void OffsetValue(FieldValue& v, int offset) {
  if (auto* r = std::get_if<RefValue>(&v.data)) {
    if (r->node >= 0) r->node += offset;
  } else if (auto* l = std::get_if<ListValue>(&v.data)) {
    for (FieldValue& e : l->elements) OffsetValue(e, offset);
  } else if (auto* rec = std::get_if<RecordValue>(&v.data)) {
    OffsetNodes(*rec, offset);
  } else if (auto* ev = std::get_if<EventValue>(&v.data)) {
    for (WiredListener& w : ev->listeners) w.node += offset;
  }
}
}  // namespace

void OffsetNodes(RecordValue& record, int offset) {
  for (FieldOp& op : record.ops) OffsetValue(op.value, offset);
}

}  // namespace cr::scenedata
