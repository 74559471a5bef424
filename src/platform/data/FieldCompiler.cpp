/*
 * Reads each field of a component twice over: into the scratch component and into a record that
 * can be replayed without the JSON. A Reflect calls one visit method per field; each goes through
 * Take, which locates the JSON, and then through a parser that checks it and throws on the first
 * mismatch. Lists and records recurse with longer paths, so a message points at the exact element.
 * Finish must run after the Reflect, because only then is the set of known names complete. Refs
 * are checked against scratch objects, which must already carry the components they name.
 */
#include "platform/data/FieldCompiler.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "platform/base/Event.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/data/SceneDataError.h"

namespace cr::scenedata {

// The quoted value takes at most 48 bytes: a dump of 60 is cut to its first 45 plus "...", while
// one of exactly 48 stays whole.
std::string Got(const Json& j) {
  constexpr size_t kMax = 48;
  std::string s = j.dump();
  if (s.size() > kMax) s = s.substr(0, kMax - 3) + "...";
  return "got " + s;
}

// The comparison is made in double because narrowing first would lose the overflow it looks for.
// The is_number test must come first, since get<double> throws on a string.
bool IsFloat(const Json& j) {
  return j.is_number() && std::fabs(j.get<double>()) <= static_cast<double>(std::numeric_limits<float>::max());
}

// Callers index into j only after this has passed, so the size test is what keeps F(j[0]) and its
// neighbours inside the array.
bool Numbers(const Json& j, size_t n) {
  if (!j.is_array() || j.size() != n) return false;
  for (const Json& e : j)
    if (!IsFloat(e)) return false;
  return true;
}

namespace {

// Narrows without a check of its own, so IsFloat or Numbers must have accepted the value first.
float F(const Json& j) { return j.get<float>(); }

std::string Join(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// Place of the first component of `type` (or derived from it) in the object's component list.
int FindComponent(const GameObject* go, const ComponentType* type) {
  // Each component's type is followed up through its bases, so asking for a base type finds a
  // derived component. With several matches the lowest index wins. Callers treat -1 as an error in
  // the scene data.
  const auto& comps = go->components();
  for (size_t i = 0; i < comps.size(); ++i)
    for (const ComponentType* t = &comps[i]->type(); t; t = t->base)
      if (t == type) return static_cast<int>(i);
  return -1;
}

}  // namespace

// Only pointers to the JSON and the output are kept, so both must outlive the compiler. Leaving
// single_ null selects lookup by name in Take.
FieldCompiler::FieldCompiler(const CompileScope& scope, const Json& object, std::string path, RecordValue& out)
    : scope_(scope), object_(&object), out_(&out), path_(std::move(path)) {}

// Leaving object_ null turns Finish into a no-op, and Take then hands over the whole value
// whatever name the field has.
FieldCompiler::FieldCompiler(const CompileScope& scope, const Json& value, std::string path, FieldValue& out,
                             bool fromMap)
    : scope_(scope), single_(&value), singleOut_(&out), fromMap_(fromMap), path_(std::move(path)) {}

// With the prefix "file: Root/Body: Type" and the path "items[2].speed", the message starts "file:
// Root/Body: Type.items[2].speed: ". An empty path drops the dot.
void FieldCompiler::Fail(const std::string& path, const std::string& what) const {
  throw SceneDataError(scope_.prefix() + (path.empty() ? "" : "." + path) + ": " + what);
}

// Take also adds fields that the JSON omits to seen_, so the message can list every field the
// Reflect visited and not just those written.
void FieldCompiler::Finish() const {
  if (!object_) return;
  for (auto it = object_->begin(); it != object_->end(); ++it) {
    bool known = false;
    for (const std::string& s : seen_) known = known || s == it.key();
    if (!known)
      Fail(path_, "unknown field \"" + it.key() + "\"" +
                      (seen_.empty() ? " (it has no fields)" : " (fields: " + Join(seen_) + ")"));
  }
}

template <class F>
void FieldCompiler::Take(const char* name, bool recordOnly, F&& read) {
  // An element has no name to look up, so index_ and seen_ stay untouched. Entries made from a map
  // are {key, value} objects that only a record can read: a list of ints written as {"a": 1} is
  // refused at this point.
  if (single_) {
    if (fromMap_ && !recordOnly) Fail(path_, "expected an array (an object is only for key/value entries)");
    read(*single_, path_, *singleOut_);
    return;
  }
  // The count goes up before the lookup, so it stays the field's position in the Reflect even when
  // fields are omitted. With fields a, b and c and only c written, the single op gets index 2.
  int index = index_++;
  seen_.emplace_back(name);
  auto it = object_->find(name);
  // An omitted field keeps the value the component already has and leaves no op behind.
  if (it == object_->end()) return;
  std::string path = path_.empty() ? std::string(name) : path_ + "." + name;
  // This reference must survive the call to read. It does because nested compilers append to
  // records of their own, never to out_->ops.
  FieldOp& op = out_->ops.emplace_back();
  op.index = index;
  op.name = name;
  read(*it, path, op.value);
}

template <class T, class Parse>
void FieldCompiler::Simple(const char* name, T& v, Parse parse) {
  // Storing v itself, and not the parser's result, makes the variant hold exactly T, the type
  // under which FieldApplier::Plain asks for it.
  Take(name, false, [&](const Json& j, const std::string& path, FieldValue& out) {
    v = parse(j, path);
    out.data = v;
  });
}

void FieldCompiler::Visit(const char* name, bool& v) {
  Simple(name, v, [&](const Json& j, const std::string& path) {
    if (!j.is_boolean()) Fail(path, "expected true or false, " + Got(j));
    return j.get<bool>();
  });
}

void FieldCompiler::Visit(const char* name, int& v) {
  Simple(name, v, [&](const Json& j, const std::string& path) {
    // A number written with a decimal point or exponent counts as a float in the JSON library, so
    // 3.0 is refused although it is whole.
    if (!j.is_number_integer()) Fail(path, "expected a whole number, " + Got(j));
    auto n = j.get<long long>();
    // Large values have to be compared as unsigned: 18446744073709551615 read as long long is -1,
    // which would pass the signed range check below.
    if (j.is_number_unsigned() && j.get<unsigned long long>() > static_cast<unsigned long long>(INT32_MAX))
      Fail(path, "number out of range, " + Got(j));
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
      Fail(path, "number out of range, " + Got(j));
    return static_cast<int>(n);
  });
}

void FieldCompiler::Visit(const char* name, float& v) {
  Simple(name, v, [&](const Json& j, const std::string& path) {
    // Type and range are tested apart so that 1e39 is reported as out of range and not as
    // something other than a number.
    if (!j.is_number()) Fail(path, "expected a number, " + Got(j));
    if (!IsFloat(j)) Fail(path, "number out of range, " + Got(j));
    return F(j);
  });
}

void FieldCompiler::Visit(const char* name, std::string& v) {
  Simple(name, v, [&](const Json& j, const std::string& path) {
    if (!j.is_string()) Fail(path, "expected a string, " + Got(j));
    return j.get<std::string>();
  });
}

void FieldCompiler::Visit(const char* name, Vec2& v) {
  Simple(name, v, [&](const Json& j, const std::string& path) {
    if (!Numbers(j, 2)) Fail(path, "expected [x, y], " + Got(j));
    return Vec2(F(j[0]), F(j[1]));
  });
}

void FieldCompiler::Visit(const char* name, Vec3& v) {
  Simple(name, v, [&](const Json& j, const std::string& path) {
    if (!Numbers(j, 3)) Fail(path, "expected [x, y, z], " + Got(j));
    return Vec3(F(j[0]), F(j[1]), F(j[2]));
  });
}

void FieldCompiler::Visit(const char* name, Color& v) {
  Simple(name, v, [&](const Json& j, const std::string& path) {
    if (!Numbers(j, 3) && !Numbers(j, 4)) Fail(path, "expected [r, g, b] or [r, g, b, a], " + Got(j));
    // Three numbers give an opaque colour: [1, 0, 0] is stored with alpha 1. Components are not
    // held to 0..1.
    return Color(F(j[0]), F(j[1]), F(j[2]), j.size() == 4 ? F(j[3]) : 1.0f);
  });
}

void FieldCompiler::Visit(const char* name, AnimationCurve& v) {
  Simple(name, v, [&](const Json& j, const std::string& path) {
    const char* expected =
        "expected {\"keys\": [[time, value, inTangent, outTangent], ...]} or {\"linear\": [t0, v0, t1, v1]}, ";
    // Allowing exactly one member rules out "keys" together with "linear", and also a stray key
    // beside either of them.
    if (!j.is_object() || j.size() != 1) Fail(path, expected + Got(j));
    if (auto lin = j.find("linear"); lin != j.end()) {
      if (!Numbers(*lin, 4)) Fail(path + ".linear", "expected [t0, v0, t1, v1], " + Got(*lin));
      return AnimationCurve::Linear(F((*lin)[0]), F((*lin)[1]), F((*lin)[2]), F((*lin)[3]));
    }
    auto keys = j.find("keys");
    if (keys == j.end() || !keys->is_array()) Fail(path, expected + Got(j));
    std::vector<Keyframe> frames;
    // An empty "keys" array passes, and the curve is then set with no keys at all.
    for (size_t i = 0; i < keys->size(); ++i) {
      const Json& k = (*keys)[i];
      if (!Numbers(k, 4) && !Numbers(k, 2))
        Fail(fmt::format("{}.keys[{}]", path, i), "expected [time, value, inTangent, outTangent], " + Got(k));
      // Tangents come as a pair or not at all: [0.5, 2] becomes time 0.5, value 2 and both
      // tangents 0, while three numbers have been refused above.
      frames.push_back({F(k[0]), F(k[1]), k.size() == 4 ? F(k[2]) : 0.0f, k.size() == 4 ? F(k[3]) : 0.0f});
    }
    AnimationCurve curve;
    curve.SetKeys(std::move(frames));
    return curve;
  });
}

void FieldCompiler::Visit(const char* name, Gradient& v) {
  Simple(name, v, [&](const Json& j, const std::string& path) {
    const char* expected = "expected {\"colorKeys\": [[r, g, b, time], ...], \"alphaKeys\": [[alpha, time], ...]}, ";
    if (!j.is_object()) Fail(path, expected + Got(j));
    // Since "alphaKeys" is optional, a misspelling such as "alphakeys" would otherwise pass for an
    // absent one and be ignored.
    for (auto it = j.begin(); it != j.end(); ++it)
      if (it.key() != "colorKeys" && it.key() != "alphaKeys") Fail(path, "unknown key \"" + it.key() + "\"");
    auto ck = j.find("colorKeys");
    if (ck == j.end() || !ck->is_array() || ck->empty()) Fail(path, expected + Got(j));
    std::vector<GradientColorKey> colors;
    for (size_t i = 0; i < ck->size(); ++i) {
      const Json& k = (*ck)[i];
      if (!Numbers(k, 4)) Fail(fmt::format("{}.colorKeys[{}]", path, i), "expected [r, g, b, time], " + Got(k));
      colors.push_back({Color(F(k[0]), F(k[1]), F(k[2])), F(k[3])});
    }
    std::vector<GradientAlphaKey> alphas;
    if (auto ak = j.find("alphaKeys"); ak != j.end()) {
      if (!ak->is_array() || ak->empty()) Fail(path + ".alphaKeys", "expected [[alpha, time], ...], " + Got(*ak));
      for (size_t i = 0; i < ak->size(); ++i) {
        const Json& k = (*ak)[i];
        if (!Numbers(k, 2)) Fail(fmt::format("{}.alphaKeys[{}]", path, i), "expected [alpha, time], " + Got(k));
        alphas.push_back({F(k[0]), F(k[1])});
      }
    } else {
      // Leaving out "alphaKeys" gives one key of alpha 1 at time 0, so SetKeys never gets an empty
      // alpha list.
      alphas.push_back({1.0f, 0.0f});
    }
    Gradient g;
    g.SetKeys(std::move(colors), std::move(alphas));
    return g;
  });
}

void FieldCompiler::Visit(const char* name, LayerMask& v) {
  Simple(name, v, [&](const Json& j, const std::string& path) {
    if (j.is_array()) {
      uint32_t bits = 0;
      for (const Json& n : j) {
        if (!n.is_string()) Fail(path, "expected layer names, " + Got(n));
        // Names are looked up in the scope's project. LayerMask::NameToLayer would ask whichever
        // project is active, which may number its layers differently.
        int layer = scope_.project().NameToLayer(n.get<std::string>());
        if (layer < 0) Fail(path, "unknown layer \"" + n.get<std::string>() + "\"");
        // NameToLayer returns at most 31, so the shift fits. Layers 0 and 5 give 0x21, and an
        // empty array gives a mask of 0.
        bits |= 1u << layer;
      }
      return LayerMask(bits);
    }
    if (j.is_object() && j.size() == 1 && j.contains("value") && j["value"].is_number_integer()) {
      long long n = j["value"].get<long long>();
      if (n < -1 || n > 0xFFFFFFFFll) Fail(path, "mask value out of range, " + Got(j));
      // -1 is shorthand for all 32 bits; other numbers are taken as the bit pattern, so 33 selects
      // layers 0 and 5.
      return LayerMask(n == -1 ? 0xFFFFFFFFu : static_cast<uint32_t>(n));
    }
    // Fail never returns, which is why the lambda can end without a value.
    Fail(path, "expected an array of layer names or {\"value\": bits}, " + Got(j));
  });
}

void FieldCompiler::VisitEnum(const char* name, int& v, const std::vector<std::string>& names) {
  Take(name, false, [&](const Json& j, const std::string& path, FieldValue& out) {
    // Only a name is accepted; a number falls through to the error. The result is the name's
    // position, so with names Off and On, "On" becomes 1, and the first match wins.
    if (j.is_string())
      for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == j.get_ref<const std::string&>()) {
          v = static_cast<int>(i);
          out.data = EnumValue{v};
          return;
        }
    Fail(path, "expected one of " + Join(names) + ", " + Got(j));
  });
}

void FieldCompiler::VisitList(const char* name, ListProxy& list) {
  Take(name, false, [&](const Json& j, const std::string& path, FieldValue& out) {
    // A stored dictionary may be written as an object; its entries keep their written order.
    Json entries;
    // The array built from a map lives outside the branch because items points at it until the
    // last element is compiled.
    const Json* items = &j;
    bool fromMap = j.is_object();
    if (fromMap) {
      entries = Json::array();
      // {"hp": 3} becomes [{"key": "hp", "value": 3}], so the element's record reads both as
      // ordinary fields and the key arrives as a string.
      for (auto it = j.begin(); it != j.end(); ++it) entries.push_back(Json{{"key", it.key()}, {"value", *it}});
      items = &entries;
    } else if (!j.is_array()) {
      Fail(path, "expected an array, " + Got(j));
    }
    // The length is taken before resize so that a list which refuses the new size can name the one
    // it needs.
    size_t fixed = list.size();
    if (!list.resize(items->size()))
      Fail(path, fmt::format("expected an array of {} elements, got {}", fixed, items->size()));
    ListValue value;
    value.elements.resize(items->size());
    for (size_t i = 0; i < items->size(); ++i) {
      FieldCompiler element(scope_, (*items)[i], fmt::format("{}[{}]", path, i), value.elements[i], fromMap);
      // Elements get no Finish call: a plain value has no member names, and a record element runs
      // its own in VisitRecord.
      list.VisitElement(i, element, name);
    }
    out.data = std::move(value);
  });
}

void FieldCompiler::VisitRecord(const char* name, RecordProxy& record) {
  // Passing true for recordOnly is what lets entries written as a map through Take.
  Take(name, true, [&](const Json& j, const std::string& path, FieldValue& out) {
    if (!j.is_object()) Fail(path, "expected an object, " + Got(j));
    RecordValue value;
    // A nested compiler starts with index_ at 0 and an empty seen_, so a record's fields are
    // numbered and checked apart from those of its parent.
    FieldCompiler fields(scope_, j, path, value);
    record.Reflect(fields);
    fields.Finish();
    out.data = std::move(value);
  });
}

// Turns a written reference into node and component indices, checking them on the scratch objects.
// With a null ref, as VisitEvent passes, there is no field to fill and no field type to check
// against.
RefValue FieldCompiler::ReadRef(const Json& j, const std::string& path, RefProxy* ref) const {
  if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string())
    Fail(path, "expected {\"ref\": \"path/in/template\"} or null, " + Got(j));
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "ref" && it.key() != "component") Fail(path, "unknown key \"" + it.key() + "\" in a ref");
  const std::string& where = j["ref"].get_ref<const std::string&>();
  std::string error;
  int node = scope_.Resolve(where, error);
  if (node < 0) Fail(path, error);
  GameObject* go = scope_.Scratch(node);
  RefValue value{node, -1};
  Object* target = go;
  if (auto c = j.find("component"); c != j.end()) {
    if (!c->is_string()) Fail(path, "expected a component name, " + Got(*c));
    const ComponentType* type = ComponentRegistry::Get().Find(c->get<std::string>());
    if (!type) Fail(path, "unknown component \"" + c->get<std::string>() + "\"");
    int index = FindComponent(go, type);
    if (index < 0) Fail(path, "\"" + where + "\" has no " + type->name);
    // A named component must exist in either case, but a field that wants the object itself keeps
    // index -1 and is given the object.
    if (!ref || ref->wantsComponent()) {
      value.component = index;
      target = go->components()[static_cast<size_t>(index)].get();
    }
  } else if (ref && ref->wantsComponent()) {
    // With no component named, the proxy picks one from the object. The loop below then finds its
    // place by pointer, because the compiled value must also work for instances other than the
    // scratch one.
    target = ref->Pick(go);
    if (!target) Fail(path, "\"" + where + "\" has no " + ref->targetName());
    const auto& comps = go->components();
    for (size_t i = 0; i < comps.size(); ++i)
      if (comps[i].get() == target) value.component = static_cast<int>(i);
  }
  // Set fills the scratch field and also tells whether the target fits it, so a component that
  // exists but has the wrong type is caught by this test.
  if (ref && !ref->Set(target)) {
    std::string given = value.component < 0 ? std::string("scene object")
                                            : go->components()[static_cast<size_t>(value.component)]->type().name;
    Fail(path, "expected a ref to a " + std::string(ref->targetName()) + ", \"" + where + "\" gives a " + given);
  }
  return value;
}

void FieldCompiler::VisitRef(const char* name, RefProxy& ref) {
  Take(name, false, [&](const Json& j, const std::string& path, FieldValue& out) {
    // Null clears the reference and is recorded as node -1. Omitting the field is different:
    // nothing is recorded.
    if (j.is_null()) {
      ref.Set(nullptr);
      out.data = RefValue{};
      return;
    }
    out.data = ReadRef(j, path, &ref);
  });
}

void FieldCompiler::VisitAsset(const char* name, AssetProxy& asset) {
  Take(name, false, [&](const Json& j, const std::string& path, FieldValue& out) {
    std::shared_ptr<void> value;
    if (!j.is_null()) {
      // Errors from resolving an asset know nothing of the field, so they are thrown again with
      // its path. Null skips resolving and stores an empty pointer.
      try {
        value = Assets::Resolve(asset.kind(), j);
      } catch (const std::exception& e) {
        Fail(path, e.what());
      }
    }
    // Must come before the move below, which leaves value empty.
    asset.Set(value);
    out.data = AssetValue{std::move(value)};
  });
}

void FieldCompiler::VisitEvent(const char* name, EventBase& event) {
  Take(name, false, [&](const Json& j, const std::string& path, FieldValue& out) {
    const char* expected =
        "expected an array of {\"target\": {\"ref\": path}, \"component\": \"Type\", \"method\": \"Name\"}, ";
    if (!j.is_array()) Fail(path, expected + Got(j));
    EventValue value;
    // The written array replaces the scratch event's listeners instead of adding to them, so an
    // empty array leaves none.
    event.listeners.clear();
    for (size_t i = 0; i < j.size(); ++i) {
      const Json& l = j[i];
      std::string at = fmt::format("{}[{}]", path, i);
      // The contains tests must precede the reads, since [] with an absent key on a const Json is
      // undefined behaviour.
      if (!l.is_object() || !l.contains("target") || !l.contains("component") || !l.contains("method") ||
          !l["component"].is_string() || !l["method"].is_string())
        Fail(at, expected + Got(l));
      for (auto it = l.begin(); it != l.end(); ++it)
        if (it.key() != "target" && it.key() != "component" && it.key() != "method")
          Fail(at, "unknown key \"" + it.key() + "\"");
      // Only the node of this ref is used; the component comes from the listener's own "component"
      // member. A null target is refused, unlike in VisitRef.
      RefValue ref = ReadRef(l["target"], at + ".target", nullptr);
      const std::string& typeName = l["component"].get_ref<const std::string&>();
      const std::string& method = l["method"].get_ref<const std::string&>();
      const ComponentType* type = ComponentRegistry::Get().Find(typeName);
      if (!type) Fail(at + ".component", "unknown component \"" + typeName + "\"");
      int index = FindComponent(scope_.Scratch(ref.node), type);
      if (index < 0)
        Fail(at + ".target", "\"" + l["target"]["ref"].get<std::string>() + "\" has no " + typeName);
      // A method whose signature equals the event's is preferred over one without arguments. If an
      // event passes an int and the name has both overloads, the int one is wired.
      const MethodInfo* exact = nullptr;
      const MethodInfo* bare = nullptr;
      for (const MethodInfo* m : type->FindMethods(method)) {
        if (!exact && m->signature == event.signature()) exact = m;
        if (!bare && m->arity == 0) bare = m;
      }
      if (!exact && !bare) {
        if (type->FindMethods(method).empty()) Fail(at, typeName + " has no method \"" + method + "\"");
        Fail(at, typeName + "." + method + " takes other arguments than this event passes");
      }
      WiredListener w{ref.node, index, method, {}};
      if (exact) {
        w.call = exact->call;
      } else {
        // A method without arguments ignores what the event passes.
        w.call = [call = bare->call](Component& c, const void*) {
          // The event's argument pointer is dropped for an empty tuple, which suits a method of
          // arity 0. Being static, the tuple needs no rebuilding for each call.
          static const std::tuple<> kNone;
          call(c, &kNone);
        };
      }
      Component* scratch = scope_.Scratch(ref.node)->components()[static_cast<size_t>(index)].get();
      // The scratch listener copies w.call, so it has to be added before w is moved into the
      // compiled value.
      event.listeners.push_back(EventBase::Listener{Ref<Component>(scratch), method, w.call});
      value.listeners.push_back(std::move(w));
    }
    out.data = std::move(value);
  });
}

}  // namespace cr::scenedata
