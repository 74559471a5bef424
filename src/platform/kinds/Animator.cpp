/*
 * Reads animator controllers from JSON and plays them on game objects. Loading checks the file and
 * turns state and parameter names into indices, and the finished controller is cached by name and
 * shared. Each Animator binds to a controller, keeping its own parameter values, behaviour objects
 * and state time. An update advances that time, fires the events it passes, runs the state's
 * behaviours and then takes at most one transition. Event receivers and behaviours may switch the
 * state or destroy the animator, so the loops that call them compare a saved state serial and test
 * a Ref before going on.
 */
#include "platform/kinds/Animator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <typeindex>

#include "platform/scene/GameObject.h"
#include "platform/base/Log.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/data/SceneDataError.h"
#include "platform/time/Time.h"

namespace cr {
namespace {

// Constructed on first use, so a behaviour can be registered during static initialisation
// regardless of file order.
std::map<std::string, StateBehaviourRegistry::Factory, std::less<>>& Behaviours() {
  static std::map<std::string, StateBehaviourRegistry::Factory, std::less<>> factories;
  return factories;
}

// Holds controllers that were read without an error, keyed by the name given to Load.
std::map<std::string, std::shared_ptr<AnimatorController>, std::less<>>& ControllerCache() {
  static std::map<std::string, std::shared_ptr<AnimatorController>, std::less<>> cache;
  return cache;
}

// Reading one controller file, with the place of every mistake in its messages.
struct Reader {
  // A reference, so the string must outlive the Reader; FromJson keeps its Reader on the stack
  // beside its own parameter.
  const std::string& source;

  [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
    throw SceneDataError(source + ": " + where + ": " + what);
  }
  // A misspelt key would otherwise fall back to a default without a word.
  void OnlyKeys(const Json& obj, std::initializer_list<const char*> keys, const std::string& where) const {
    if (!obj.is_object()) Fail(where, "expected an object");
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      bool known = false;
      for (const char* k : keys) known = known || it.key() == k;
      if (!known) Fail(where, "unknown key \"" + it.key() + "\"");
    }
  }
  // The returned reference points into obj and is good as long as that JSON is.
  const Json& Need(const Json& obj, const char* key, const std::string& where) const {
    if (!obj.is_object()) Fail(where, "expected an object");
    auto it = obj.find(key);
    if (it == obj.end()) Fail(where, std::string("missing \"") + key + "\"");
    return *it;
  }
  float Number(const Json& v, const std::string& where) const {
    if (!v.is_number()) Fail(where, "expected a number, got " + v.dump());
    // Read as a double so that a value such as 1e39, above the float maximum of about 3.4e38, is
    // noticed before the conversion.
    double d = v.get<double>();
    // Past the float range the conversion is undefined (in practice infinity).
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
      Fail(where, "number out of range, got " + v.dump());
    return static_cast<float>(d);
  }
  // The fallback covers a missing key alone; a value of the wrong type still fails, with the key
  // added to the place.
  float NumberOr(const Json& obj, const char* key, float fallback, const std::string& where) const {
    auto it = obj.find(key);
    return it == obj.end() ? fallback : Number(*it, where + "." + key);
  }
  bool BoolOr(const Json& obj, const char* key, bool fallback, const std::string& where) const {
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    if (!it->is_boolean()) Fail(where + "." + key, "expected true or false, got " + it->dump());
    return it->get<bool>();
  }
  std::string String(const Json& v, const std::string& where) const {
    if (!v.is_string()) Fail(where, "expected a string, got " + v.dump());
    std::string s = v.get<std::string>();
    if (s.empty()) Fail(where, "empty name");
    return s;
  }
  const Json& ListOr(const Json& obj, const char* key, const std::string& where) const {
    // Returned by reference for a missing key, so callers loop over it without a special case.
    // Being static, it outlives the call.
    static const Json empty = Json::array();
    auto it = obj.find(key);
    if (it == obj.end()) return empty;
    if (!it->is_array()) Fail(where + "." + key, "expected a list");
    return *it;
  }
  Vec3 Vector(const Json& v, const std::string& where) const {
    if (!v.is_array() || v.size() != 3) Fail(where, "expected [x, y, z], got " + v.dump());
    return {Number(v[0], where), Number(v[1], where), Number(v[2], where)};
  }
};

// Indexed("states", 2) gives "states[2]", the form used for places in messages.
std::string Indexed(const char* list, size_t i) { return std::string(list) + "[" + std::to_string(i) + "]"; }

// Fail does not return, so the function needs no value after the last test.
AnimatorParameterType ParseParameterType(const Reader& r, const std::string& s, const std::string& where) {
  if (s == "trigger") return AnimatorParameterType::Trigger;
  if (s == "int") return AnimatorParameterType::Int;
  if (s == "float") return AnimatorParameterType::Float;
  if (s == "bool") return AnimatorParameterType::Bool;
  r.Fail(where, "unknown parameter type \"" + s + "\" (trigger, int, float or bool)");
}

ConditionMode ParseMode(const Reader& r, const std::string& s, const std::string& where) {
  static const std::pair<const char*, ConditionMode> modes[] = {
      {"trigger", ConditionMode::Trigger}, {"true", ConditionMode::True},         {"false", ConditionMode::False},
      {"equals", ConditionMode::Equals},   {"notEqual", ConditionMode::NotEqual}, {"greater", ConditionMode::Greater},
      {"less", ConditionMode::Less}};
  for (auto& [name, mode] : modes)
    if (s == name) return mode;
  r.Fail(where, "unknown condition mode \"" + s + "\"");
}

// Which parameter types a condition mode can test.
bool ModeFits(ConditionMode mode, AnimatorParameterType type) {
  switch (mode) {
    case ConditionMode::Trigger: return type == AnimatorParameterType::Trigger;
    case ConditionMode::True:
    case ConditionMode::False: return type == AnimatorParameterType::Bool;
    case ConditionMode::Equals:
    case ConditionMode::NotEqual: return type == AnimatorParameterType::Int;
    case ConditionMode::Greater:
    case ConditionMode::Less: return type == AnimatorParameterType::Int || type == AnimatorParameterType::Float;
  }
  return false;
}

const char* TypeName(AnimatorParameterType t) {
  switch (t) {
    case AnimatorParameterType::Trigger: return "trigger";
    case AnimatorParameterType::Int: return "int";
    case AnimatorParameterType::Float: return "float";
    case AnimatorParameterType::Bool: return "bool";
  }
  return "?";
}

[[maybe_unused]] const bool kControllerKind = [] {
  // Goes through Load, so fields that name the same controller share one object while it stays
  // cached.
  Assets::RegisterKind(AnimatorController::kAssetKind, [](const Json& value) -> std::shared_ptr<void> {
    if (!value.is_string() || value.get<std::string>().empty())
      throw SceneDataError("expected a controller name (assets/animators/<name>.json), got " + value.dump());
    return AnimatorController::Load(value.get<std::string>());
  });
  Assets::OnClear([] { ControllerCache().clear(); });
  return true;
}();

}  // namespace

// --- behaviours --------------------------------------------------------------------------------

void StateBehaviourRegistry::Add(const std::string& name, Factory factory) { Behaviours()[name] = factory; }

// Null means the name is unknown. FromJson turns that into a load error, and Bind uses the factory
// to create the behaviour.
StateBehaviourRegistry::Factory StateBehaviourRegistry::Find(std::string_view name) {
  auto it = Behaviours().find(name);
  return it == Behaviours().end() ? nullptr : it->second;
}

// --- controller --------------------------------------------------------------------------------

std::shared_ptr<AnimatorController> AnimatorController::FromJson(const Json& json, const std::string& name,
                                                                 const std::string& source) {
  // Parameters and states are read before the transitions, which refer to both by name and store
  // indices.
  Reader r{source};
  if (!json.is_object()) r.Fail("top level", "expected an object");
  r.OnlyKeys(json, {"parameters", "states", "defaultState", "transitions"}, "top level");
  auto c = std::make_shared<AnimatorController>();
  c->name_ = name;

  const Json& params = r.ListOr(json, "parameters", "top level");
  for (size_t i = 0; i < params.size(); ++i) {
    std::string where = Indexed("parameters", i);
    Parameter p;
    r.OnlyKeys(params[i], {"name", "type", "default"}, where);
    p.name = r.String(r.Need(params[i], "name", where), where + ".name");
    p.type = ParseParameterType(r, r.String(r.Need(params[i], "type", where), where + ".type"), where + ".type");
    if (auto it = params[i].find("default"); it != params[i].end()) {
      // A trigger starts unset and is raised at run time, so a default is refused instead of
      // ignored.
      if (p.type == AnimatorParameterType::Trigger) r.Fail(where + ".default", "a trigger has no default");
      if (p.type == AnimatorParameterType::Bool) {
        if (!it->is_boolean()) r.Fail(where + ".default", "expected true or false");
        // Parameter values of all four types are kept as floats, with a bool as 1 or 0.
        p.defaultValue = it->get<bool>() ? 1.0f : 0.0f;
      } else if (p.type == AnimatorParameterType::Int) {
        if (!it->is_number_integer()) r.Fail(where + ".default", "expected an integer, got " + it->dump());
        p.defaultValue = static_cast<float>(it->get<int>());
      } else {
        p.defaultValue = r.Number(*it, where + ".default");
      }
    }
    // The index stored is the position the parameter gets from the push below, so the emplace has
    // to come first. A false `second` means the name was already there.
    if (!c->parameterIndex_.emplace(p.name, static_cast<int>(c->parameters_.size())).second)
      r.Fail(where, "parameter \"" + p.name + "\" is listed twice");
    c->parameters_.push_back(std::move(p));
  }

  const Json& states = r.ListOr(json, "states", "top level");
  // Bind enters a state straight away, so a controller without one could not be played.
  if (states.empty()) r.Fail("states", "a controller needs at least one state");
  for (size_t i = 0; i < states.size(); ++i) {
    std::string where = Indexed("states", i);
    const Json& js = states[i];
    State s;
    r.OnlyKeys(js, {"name", "length", "loop", "speed", "events", "behaviours"}, where);
    s.name = r.String(r.Need(js, "name", where), where + ".name");
    where += " (\"" + s.name + "\")";
    // Zero is accepted: such a state counts as finished at once, see normalizedTime.
    s.length = r.NumberOr(js, "length", 1.0f, where);
    if (s.length < 0.0f) r.Fail(where + ".length", "must not be negative");
    s.loop = r.BoolOr(js, "loop", false, where);
    s.speed = r.NumberOr(js, "speed", 1.0f, where);
    if (s.speed < 0.0f) r.Fail(where + ".speed", "must not be negative");
    const Json& events = r.ListOr(js, "events", where);
    for (size_t k = 0; k < events.size(); ++k) {
      std::string ew = where + "." + Indexed("events", k);
      AnimationEvent e;
      r.OnlyKeys(events[k], {"time", "method", "float", "vector"}, ew);
      e.time = r.Number(r.Need(events[k], "time", ew), ew + ".time");
      // Both ends are allowed, so an event may sit at time 0 or exactly at the state's length.
      if (e.time < 0.0f || e.time > s.length) r.Fail(ew + ".time", "must lie within the state's length");
      e.method = r.String(r.Need(events[k], "method", ew), ew + ".method");
      bool hasFloat = events[k].contains("float");
      // "vector" decides the signature even when "float" is present too; the float then travels as
      // the second argument. "float" alone selects the one-argument form.
      if (events[k].contains("vector")) {
        e.args = EventArgs::VectorFloat;
        e.vectorArg = r.Vector(events[k]["vector"], ew + ".vector");
      } else if (hasFloat) {
        e.args = EventArgs::Float;
      }
      if (hasFloat) e.floatArg = r.Number(events[k]["float"], ew + ".float");
      s.events.push_back(std::move(e));
    }
    // Advance walks the events in list order, so sorting makes them fire in time order. The stable
    // sort keeps file order for events at the same time.
    std::stable_sort(s.events.begin(), s.events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    const Json& behaviours = r.ListOr(js, "behaviours", where);
    for (size_t k = 0; k < behaviours.size(); ++k) {
      std::string bw = where + "." + Indexed("behaviours", k);
      std::string b = r.String(behaviours[k], bw);
      // Checked while loading, so a misspelt name fails with its place in the file instead of
      // being skipped in Bind.
      if (!StateBehaviourRegistry::Find(b)) r.Fail(bw, "no state behaviour named \"" + b + "\"");
      s.behaviours.push_back(std::move(b));
    }
    if (!c->stateIndex_.emplace(s.name, static_cast<int>(c->states_.size())).second)
      r.Fail(where, "state \"" + s.name + "\" is listed twice");
    c->states_.push_back(std::move(s));
  }

  // Looked up after the states were read, because FindState searches the index they fill.
  if (auto it = json.find("defaultState"); it != json.end()) {
    std::string d = r.String(*it, "defaultState");
    c->defaultState_ = c->FindState(d);
    if (c->defaultState_ < 0) r.Fail("defaultState", "no state named \"" + d + "\"");
  }

  const Json& transitions = r.ListOr(json, "transitions", "top level");
  for (size_t i = 0; i < transitions.size(); ++i) {
    std::string where = Indexed("transitions", i);
    const Json& jt = transitions[i];
    Transition t;
    r.OnlyKeys(jt, {"from", "to", "exitTime", "canTransitionToSelf", "conditions"}, where);
    std::string from = r.String(r.Need(jt, "from", where), where + ".from");
    // "any" leaves t.from at its initial value, and a negative `from` is what TryTransition takes
    // as a match for every state.
    if (from != "any") {
      t.from = c->FindState(from);
      if (t.from < 0) r.Fail(where + ".from", "no state named \"" + from + "\"");
    }
    std::string to = r.String(r.Need(jt, "to", where), where + ".to");
    t.to = c->FindState(to);
    if (t.to < 0) r.Fail(where + ".to", "no state named \"" + to + "\"");
    // The separate flag is needed because 0 is a valid exit time. The value is compared with
    // normalizedTime, so 0.5 means halfway and 2 means after two full lengths.
    if (auto et = jt.find("exitTime"); et != jt.end()) {
      t.hasExitTime = true;
      t.exitTime = r.Number(*et, where + ".exitTime");
      if (t.exitTime < 0.0f) r.Fail(where + ".exitTime", "must not be negative");
      if (t.from < 0) r.Fail(where + ".exitTime", "an \"any\" transition has no exit time");
    }
    t.canTransitionToSelf = r.BoolOr(jt, "canTransitionToSelf", false, where);
    const Json& conds = r.ListOr(jt, "conditions", where);
    for (size_t k = 0; k < conds.size(); ++k) {
      std::string cw = where + "." + Indexed("conditions", k);
      Condition cond;
      r.OnlyKeys(conds[k], {"parameter", "mode", "value"}, cw);
      std::string pname = r.String(r.Need(conds[k], "parameter", cw), cw + ".parameter");
      cond.parameter = c->FindParameter(pname);
      if (cond.parameter < 0) r.Fail(cw + ".parameter", "no parameter named \"" + pname + "\"");
      cond.mode = ParseMode(r, r.String(r.Need(conds[k], "mode", cw), cw + ".mode"), cw + ".mode");
      AnimatorParameterType type = c->parameters_[static_cast<size_t>(cond.parameter)].type;
      if (!ModeFits(cond.mode, type))
        r.Fail(cw + ".mode", "cannot test the " + std::string(TypeName(type)) + " parameter \"" + pname + "\" this way");
      // Relies on the enum order: the modes from Equals on compare against a number and need
      // "value", the ones before it do not.
      if (cond.mode >= ConditionMode::Equals) cond.value = r.Number(r.Need(conds[k], "value", cw), cw + ".value");
      t.conditions.push_back(cond);
    }
    // With neither, the transition would be taken at the first test after entering its source
    // state.
    if (t.conditions.empty() && !t.hasExitTime)
      r.Fail(where, "a transition needs conditions or an exit time");
    c->transitions_.push_back(std::move(t));
  }
  // "any" transitions are tried first, each group in file order.
  std::stable_partition(c->transitions_.begin(), c->transitions_.end(),
                        [](const Transition& t) { return t.from < 0; });
  return c;
}

// A file that fails to read or parse throws before the emplace, so it is not cached and the next
// call reads it again.
std::shared_ptr<AnimatorController> AnimatorController::Load(const std::string& name) {
  auto& cache = ControllerCache();
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  std::filesystem::path rel = std::filesystem::path("animators") / (name + ".json");
  Json json = Assets::ReadJson(rel);
  auto c = FromJson(json, name, (Assets::root() / rel).string());
  cache.emplace(name, c);
  return c;
}

// Returns -1 for an unknown name; callers test for a negative result before using it as an index.
int AnimatorController::FindState(std::string_view name) const {
  auto it = stateIndex_.find(name);
  return it == stateIndex_.end() ? -1 : it->second;
}

int AnimatorController::FindParameter(std::string_view name) const {
  auto it = parameterIndex_.find(name);
  return it == parameterIndex_.end() ? -1 : it->second;
}

// --- animator ----------------------------------------------------------------------------------

bool Animator::Bind(bool warnIfMissing) {
  if (!controller) {
    // Warns once per animator. Update passes false, so an animator left without a controller stays
    // quiet each frame.
    if (warnIfMissing && !warnedNoController_) {
      warnedNoController_ = true;
      Log::Warning("Animator on \"{}\" has no controller", gameObject() ? gameObject()->Path() : "?");
    }
    return false;
  }
  // Comparing pointers makes repeated calls cheap, and assigning another controller takes effect
  // at the next call that binds.
  if (bound_ == controller.get()) return true;
  // A new controller: fresh parameters and behaviours, and its default state.
  keep_ = controller;
  // Set before any behaviour runs. A behaviour that sets a parameter while the default state is
  // entered calls Bind again, which then returns at the check above.
  bound_ = controller.get();
  params_.assign(bound_->parameters().size(), Param{});
  for (size_t i = 0; i < params_.size(); ++i) params_[i].value = bound_->parameters()[i].defaultValue;
  // One list per state, at the same index as the state. The behaviours are created for this
  // animator, so they can hold data of their own.
  behaviours_.clear();
  behaviours_.resize(bound_->states().size());
  for (size_t s = 0; s < bound_->states().size(); ++s)
    for (const std::string& b : bound_->states()[s].behaviours)
      if (auto factory = StateBehaviourRegistry::Find(b)) behaviours_[s].push_back(factory());
  // Lets Advance skip the behaviour loop for controllers that have none.
  hasBehaviours_ = std::any_of(behaviours_.begin(), behaviours_.end(), [](const auto& list) { return !list.empty(); });
  // The old index belonged to the previous controller. EnterState is called directly, so no
  // OnStateExit runs for it.
  state_ = -1;
  EnterState(bound_->defaultState());
  return true;
}

// The isfinite test also refuses NaN, which would pass the comparison with 0.
void Animator::Validate() const {
  if (!std::isfinite(speed) || speed < 0.0f)
    throw std::invalid_argument("speed: must be a number of at least 0, got " + std::to_string(speed));
}

// Once bound, the controller remembers which keys were reported, so animators sharing it do not
// repeat the same warning. Prefixes such as "parameter:" and "state:" keep equal names of
// different kinds apart.
void Animator::Warn(const std::string& key, const std::string& what) const {
  if (bound_ && !bound_->WarnOnce(key)) return;
  Log::Warning("Animator on \"{}\" (controller \"{}\"): {}", gameObject() ? gameObject()->Path() : "?",
               bound_ ? bound_->name() : "", what);
}

// The setters and getters of parameters go through here. The type has to match exactly, so
// SetFloat on an int parameter warns and changes nothing.
int Animator::ParamIndex(std::string_view name, AnimatorParameterType wanted) const {
  // Reading a parameter binds a controller that scene data set after creation.
  if (!const_cast<Animator*>(this)->Bind()) return -1;
  int i = bound_->FindParameter(name);
  if (i < 0) {
    Warn("parameter:" + std::string(name), "no parameter \"" + std::string(name) + "\"");
    return -1;
  }
  AnimatorParameterType type = bound_->parameters()[static_cast<size_t>(i)].type;
  if (type != wanted) {
    // Picks the article for messages such as "is an int, not a float".
    auto article = [](AnimatorParameterType t) { return t == AnimatorParameterType::Int ? "an " : "a "; };
    Warn("type:" + std::string(name), "parameter \"" + std::string(name) + "\" is " + article(type) +
                                          TypeName(type) + ", not " + article(wanted) + TypeName(wanted));
    return -1;
  }
  return i;
}

// The trigger stays set until a transition that tests it is taken, ResetTrigger is called or
// another controller is bound.
void Animator::SetTrigger(std::string_view name) {
  if (int i = ParamIndex(name, AnimatorParameterType::Trigger); i >= 0) params_[static_cast<size_t>(i)].value = 1;
}
void Animator::ResetTrigger(std::string_view name) {
  if (int i = ParamIndex(name, AnimatorParameterType::Trigger); i >= 0) params_[static_cast<size_t>(i)].value = 0;
}
// Stored as a float, which holds whole numbers exactly up to 16,777,216.
void Animator::SetInteger(std::string_view name, int value) {
  if (int i = ParamIndex(name, AnimatorParameterType::Int); i >= 0)
    params_[static_cast<size_t>(i)].value = static_cast<float>(value);
}
void Animator::SetFloat(std::string_view name, float value) {
  if (int i = ParamIndex(name, AnimatorParameterType::Float); i >= 0) params_[static_cast<size_t>(i)].value = value;
}
void Animator::SetBool(std::string_view name, bool value) {
  if (int i = ParamIndex(name, AnimatorParameterType::Bool); i >= 0)
    params_[static_cast<size_t>(i)].value = value ? 1.0f : 0.0f;
}
// An unknown name or a wrong type reads as 0, after the warning from ParamIndex.
int Animator::GetInteger(std::string_view name) const {
  int i = ParamIndex(name, AnimatorParameterType::Int);
  return i < 0 ? 0 : static_cast<int>(params_[static_cast<size_t>(i)].value);
}
float Animator::GetFloat(std::string_view name) const {
  int i = ParamIndex(name, AnimatorParameterType::Float);
  return i < 0 ? 0.0f : params_[static_cast<size_t>(i)].value;
}
bool Animator::GetBool(std::string_view name) const {
  int i = ParamIndex(name, AnimatorParameterType::Bool);
  return i >= 0 && params_[static_cast<size_t>(i)].value != 0.0f;
}
bool Animator::GetTrigger(std::string_view name) const {
  int i = ParamIndex(name, AnimatorParameterType::Trigger);
  return i >= 0 && params_[static_cast<size_t>(i)].value != 0.0f;
}

// Takes effect at once and looks at neither transitions nor conditions. Playing the current state
// restarts it, with its exit and enter callbacks.
void Animator::Play(std::string_view stateName) {
  if (!Bind()) return;
  int s = bound_->FindState(stateName);
  if (s < 0) {
    Warn("state:" + std::string(stateName), "no state \"" + std::string(stateName) + "\"");
    return;
  }
  ChangeState(s);
}

const std::string& Animator::currentStateName() const {
  // The function returns a reference, so the empty result needs an object that outlives the call.
  static const std::string none;
  if (!bound_ || state_ < 0) return none;
  return bound_->states()[static_cast<size_t>(state_)].name;
}

// Not wrapped for looping states: a length of 2 and a state time of 5 give 2.5. A state of length
// zero reports 1, so an exit time up to 1 is met immediately.
float Animator::normalizedTime() const {
  if (!bound_ || state_ < 0) return 0.0f;
  float length = bound_->states()[static_cast<size_t>(state_)].length;
  return length > 0.0f ? stateTime_ / length : 1.0f;
}

// State, time and serial are set before the callbacks, so a behaviour already sees the new state.
// freshEntry_ lets an event at time 0 fire on the first step.
void Animator::EnterState(int state) {
  state_ = state;
  stateTime_ = 0.0f;
  freshEntry_ = true;
  ++stateSerial_;
  // A serial rather than the state index, because entering the same state again must also count as
  // a change.
  unsigned serial = stateSerial_;
  Ref<Animator> self(this);
  for (auto& b : behaviours_[static_cast<size_t>(state)]) {
    b->OnStateEnter(*this);
    // The behaviour may have switched states or destroyed this object.
    if (!self || serial != stateSerial_) return;
  }
}

// An OnStateExit that switches states itself wins: the serial no longer matches and the change to
// `state` is dropped.
void Animator::ChangeState(int state) {
  if (state_ >= 0) {
    unsigned serial = stateSerial_;
    Ref<Animator> self(this);
    for (auto& b : behaviours_[static_cast<size_t>(state_)]) {
      b->OnStateExit(*this);
      if (!self || serial != stateSerial_) return;
    }
  }
  EnterState(state);
}

// All conditions have to hold. An empty list gives true, which is the case of a transition with
// just an exit time.
bool Animator::Conditions(const AnimatorController::Transition& t) const {
  for (const auto& c : t.conditions) {
    float v = params_[static_cast<size_t>(c.parameter)].value;
    bool ok = false;
    switch (c.mode) {
      case ConditionMode::Trigger:
      case ConditionMode::True: ok = v != 0.0f; break;
      case ConditionMode::False: ok = v == 0.0f; break;
      case ConditionMode::Equals: ok = v == c.value; break;
      case ConditionMode::NotEqual: ok = v != c.value; break;
      case ConditionMode::Greater: ok = v > c.value; break;
      case ConditionMode::Less: ok = v < c.value; break;
    }
    if (!ok) return false;
  }
  return true;
}

// The first transition that fits is taken. Those from "any" come first because FromJson moved them
// to the front.
bool Animator::TryTransition() {
  for (const auto& t : bound_->transitions()) {
    if (t.from >= 0 && t.from != state_) continue;
    // Without this, an "any" transition whose conditions stay true would restart its own target at
    // each update.
    if (t.from < 0 && t.to == state_ && !t.canTransitionToSelf) continue;
    if (t.hasExitTime && normalizedTime() < t.exitTime) continue;
    if (!Conditions(t)) continue;
    // Triggers are used up by the taken transition alone, and before ChangeState, so one that a
    // behaviour sets during the switch is not wiped.
    for (const auto& c : t.conditions)
      if (c.mode == ConditionMode::Trigger) params_[static_cast<size_t>(c.parameter)].value = 0;
    ChangeState(t.to);
    // Returns at once, because the callbacks may have bound another controller or destroyed this
    // animator, and the loop must not continue over the list.
    return true;
  }
  return false;
}

void Animator::FireEvent(const AnimatorController::AnimationEvent& e) {
  using Args = AnimatorController::EventArgs;
  // The signature looked for and the tuple packed below are chosen by the same field and must
  // agree, since the arguments are passed on as an untyped pointer.
  std::type_index wanted = e.args == Args::None    ? std::type_index(typeid(void()))
                           : e.args == Args::Float ? std::type_index(typeid(void(float)))
                                                   : std::type_index(typeid(void(Vec3, float)));
  std::tuple<> none;
  std::tuple<float> oneFloat{e.floatArg};
  std::tuple<Vec3, float> vectorFloat{e.vectorArg, e.floatArg};
  const void* packed = e.args == Args::None ? static_cast<const void*>(&none)
                       : e.args == Args::Float ? static_cast<const void*>(&oneFloat)
                                               : static_cast<const void*>(&vectorFloat);
  // Every component of the object that has the method receives the event, in component order.
  // The list is the animator's own, reused: an event allocates nothing.
  std::vector<Ref<Component>> nested;
  // If a receiver leads back into this method on the same animator, the inner call uses its own
  // vector; clearing the shared one would break the loop still running outside.
  std::vector<Ref<Component>>& receivers = firing_ ? nested : receivers_;
  const bool outermost = !firing_;
  firing_ = true;
  receivers.clear();
  // Collected as Refs before any call, because a receiver may add or remove components while the
  // event is delivered.
  for (const auto& c : gameObject()->components()) receivers.emplace_back(c.get());
  bool found = false;
  for (size_t i = 0; i < receivers.size(); ++i) {
    Component* c = receivers[i].get();
    // This component was destroyed by a receiver that ran earlier for the same event.
    if (!c) continue;
    const MethodInfo* exact = nullptr;
    const MethodInfo* bare = nullptr;
    // Searches the component's own type and then its bases.
    for (const ComponentType* t = &c->type(); t; t = t->base)
      for (const MethodInfo& m : t->methods) {
        if (m.name != e.method) continue;
        if (m.signature == wanted) exact = &m;
        else if (m.arity == 0) bare = &m;
      }
    // A method without parameters takes an event with arguments too.
    const MethodInfo* m = exact ? exact : bare;
    if (!m) continue;
    found = true;
    // The fallback method takes no parameters, so it gets the empty tuple whatever the event
    // carries.
    const void* args = m == exact ? packed : static_cast<const void*>(&none);
    scene()->SafeCall(c, e.method.c_str(), [&] { m->call(*c, args); });
  }
  // clear keeps the vector's capacity, so the next event can reuse the memory.
  if (outermost) {
    receivers.clear();
    firing_ = false;
  }
  if (!found)
    Warn("event:" + e.method, "animation event \"" + e.method + "\" has no receiver with matching arguments");
}

void Animator::Advance(float dt) {
  const auto& st = bound_->states()[static_cast<size_t>(state_)];
  float t0 = stateTime_;
  float t1 = t0 + dt;
  // Stored before any event fires, so receivers and behaviours that read normalizedTime see the
  // time after this step.
  stateTime_ = t1;
  unsigned serial = stateSerial_;
  Ref<Animator> self(this);
  // Read and reset together, so an event at time 0 fires on the first step after entry and is not
  // repeated if the next step has zero length.
  bool first = freshEntry_;
  freshEntry_ = false;
  // The window excludes its start and includes its end, so neighbouring steps do not fire an event
  // twice: one at 0.5 belongs to the step from 0.4 to 0.5, not to the one from 0.5 to 0.6. Time 0
  // would fall outside the first window, hence the extra test.
  auto fires = [&](float at) { return (at > t0 && at <= t1) || (first && at == 0.0f && t0 == 0.0f); };
  if (!st.events.empty()) {
    // The length test also keeps the divisions below away from zero; a looping state of length
    // zero takes the plain branch.
    if (st.loop && st.length > 0.0f) {
      // One pass per loop cycle that this step touches.
      auto c0 = static_cast<long>(std::floor(t0 / st.length));
      // With length 1 and a step from 0.9 to 2.1, cycles 0 to 2 are visited. An event at 0.5 is
      // tested at 0.5, 1.5 and 2.5 and fires at 1.5.
      auto c1 = static_cast<long>(std::floor(t1 / st.length));
      for (long cycle = c0; cycle <= c1; ++cycle)
        for (const auto& e : st.events) {
          if (!fires(static_cast<float>(cycle) * st.length + e.time)) continue;
          FireEvent(e);
          // The rest of the step belongs to a state that is over, or to an inactive object, so it
          // is dropped. self is tested first because the other two read members.
          if (!self || serial != stateSerial_ || !gameObject()->activeInHierarchy()) return;
        }
    } else {
      // Time runs on past the length here, so each event's time is passed once per entry into the
      // state.
      for (const auto& e : st.events) {
        if (!fires(e.time)) continue;
        FireEvent(e);
        if (!self || serial != stateSerial_ || !gameObject()->activeInHierarchy()) return;
      }
    }
  }
  if (!hasBehaviours_) return;
  // Reached only if no event changed the state, so state_ is still the one whose events were fired
  // above.
  for (auto& b : behaviours_[static_cast<size_t>(state_)]) {
    b->OnStateUpdate(*this);
    if (!self || serial != stateSerial_) return;
  }
}

void Animator::Update() {
  if (!Bind(false)) return;
  const auto& st = bound_->states()[static_cast<size_t>(state_)];
  Ref<Animator> self(this);
  // The factors multiply: a frame of 0.02 s at animator speed 2 and state speed 0.5 advances 0.02
  // s. At speed 0 the time stands still, yet transitions are still tested.
  Advance(Time::deltaTime * speed * st.speed);
  // An event or behaviour may have destroyed or disabled this animator, and then no transition may
  // run.
  if (!self || !isActiveAndEnabled()) return;
  // Tested after the time has moved, so an exit time reached in this frame counts now. The new
  // state starts at 0 and advances from the next update.
  TryTransition();
}

CR_COMPONENT(Animator) {}

}  // namespace cr
