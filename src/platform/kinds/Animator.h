#pragma once
// State-machine animation without poses: a controller asset lists states (length, loop, speed,
// timed animation events, state behaviours), parameters and transitions; an Animator component
// runs one controller on its object. Nothing is skinned here, but the timing is real: states
// advance with scaled frame time, transitions fire on parameters and exit times, and animation
// events call named methods on the object's components at their clip times.
//
// Controller file (assets/animators/<name>.json, asset kind "controller"):
//   { "defaultState": "Idle",
//     "parameters": [ {"name": "jump", "type": "trigger"}, {"name": "climbDirection", "type": "int"} ],
//     "states": [ {"name": "Idle", "length": 1.0, "loop": true, "speed": 1,
//                  "behaviours": ["DoLaser"],
//                  "events": [ {"time": 0.4, "method": "StartLaser"},
//                              {"time": 0.5, "method": "SetDirectionAndForce", "vector": [0,0,1], "float": 5} ]} ],
//     "transitions": [ {"from": "any", "to": "Jump", "conditions": [ {"parameter": "jump", "mode": "trigger"} ]},
//                      {"from": "Jump", "to": "Idle", "exitTime": 1.0} ] }
// Condition modes: "trigger" (set), "true", "false", "equals", "notEqual", "greater", "less" (with "value").
// Transitions are instant. Each frame the current state advances, then the first transition whose
// conditions hold fires ("any" transitions are tried before the current state's own); the
// triggers in its conditions are consumed. An exit time is in normalised state time (1 = one pass).

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/Assets.h"
#include "platform/scene/Component.h"
#include "platform/base/Math.h"
#include "platform/data/Reflect.h"

namespace cr {

class Animator;

// Code attached to controller states by name (e.g. "DoLaser"). One instance per state per animator.
class StateBehaviour {
 public:
  virtual ~StateBehaviour() = default;
  virtual void OnStateEnter(Animator& /*animator*/) {}
  virtual void OnStateUpdate(Animator& /*animator*/) {}
  virtual void OnStateExit(Animator& /*animator*/) {}
};

// Named factories for state behaviours; controllers refuse names that are not registered.
class StateBehaviourRegistry {
 public:
  using Factory = std::unique_ptr<StateBehaviour> (*)();
  static void Add(const std::string& name, Factory factory);
  static Factory Find(std::string_view name);
};

// Registers a behaviour class under its own name: CR_STATE_BEHAVIOUR(DoLaser);
#define CR_STATE_BEHAVIOUR(T)                                                                        \
  [[maybe_unused]] static const bool cr_state_behaviour_##T = (::cr::StateBehaviourRegistry::Add(   \
      #T, []() -> std::unique_ptr<::cr::StateBehaviour> { return std::make_unique<T>(); }), true)

enum class AnimatorParameterType { Trigger, Int, Float, Bool };
enum class ConditionMode { Trigger, True, False, Equals, NotEqual, Greater, Less };

class AnimatorController {
 public:
  static constexpr const char* kAssetKind = "controller";

  struct Parameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Trigger;
    float defaultValue = 0.0f;  // ints and bools are stored as floats here
  };
  enum class EventArgs { None, Float, VectorFloat };
  struct AnimationEvent {
    float time = 0.0f;  // seconds of state time
    std::string method;
    EventArgs args = EventArgs::None;
    float floatArg = 0.0f;
    Vec3 vectorArg;
  };
  struct State {
    std::string name;
    float length = 1.0f;  // seconds for one pass at speed 1
    bool loop = false;
    float speed = 1.0f;
    std::vector<AnimationEvent> events;  // sorted by time
    std::vector<std::string> behaviours;
  };
  struct Condition {
    int parameter = 0;
    ConditionMode mode = ConditionMode::Trigger;
    float value = 0.0f;
  };
  struct Transition {
    int from = -1;  // -1: any state
    int to = 0;
    std::vector<Condition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;
    bool canTransitionToSelf = false;  // only for "any" transitions
  };

  // Parses a controller; SceneDataError naming `source` and the entry that is wrong.
  static std::shared_ptr<AnimatorController> FromJson(const Json& json, const std::string& name,
                                                      const std::string& source);
  // assets/animators/<name>.json, cached by name.
  static std::shared_ptr<AnimatorController> Load(const std::string& name);

  const std::string& name() const { return name_; }
  const std::vector<State>& states() const { return states_; }
  const std::vector<Parameter>& parameters() const { return parameters_; }
  const std::vector<Transition>& transitions() const { return transitions_; }
  int defaultState() const { return defaultState_; }
  int FindState(std::string_view name) const;
  int FindParameter(std::string_view name) const;

  // Unknown names warn once per controller and name.
  bool WarnOnce(const std::string& key) const { return warned_.insert(key).second; }

 private:
  std::string name_;
  std::vector<State> states_;
  std::vector<Parameter> parameters_;
  std::vector<Transition> transitions_;
  std::map<std::string, int, std::less<>> stateIndex_, parameterIndex_;
  int defaultState_ = 0;
  mutable std::set<std::string> warned_;
};

class Animator : public Component {
 public:
  // Scene data.
  std::shared_ptr<AnimatorController> controller;
  float speed = 1.0f;

  void Reflect(FieldVisitor& v) override {
    v.Field("controller", controller);
    v.Field("speed", speed);
  }
  void Validate() const override;

  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  void SetInteger(std::string_view name, int value);
  void SetFloat(std::string_view name, float value);
  void SetBool(std::string_view name, bool value);
  int GetInteger(std::string_view name) const;
  float GetFloat(std::string_view name) const;
  bool GetBool(std::string_view name) const;
  // Whether a trigger is set and not yet consumed.
  bool GetTrigger(std::string_view name) const;

  // Switches to the named state at once (its start), running exit and enter behaviours.
  void Play(std::string_view stateName);

  // The current state's name; empty without a controller.
  const std::string& currentStateName() const;
  bool IsInState(std::string_view name) const { return currentStateName() == name; }
  // Passes through the current state: 0 at entry, 1 after one pass; keeps growing while it loops.
  float normalizedTime() const;
  float stateTime() const { return stateTime_; }

  void Awake() override { Bind(false); }
  void Update() override;

 private:
  struct Param {
    float value = 0.0f;  // triggers and bools: 0 or 1
  };
  // Takes up a new or changed controller (parameters at defaults, default state entered).
  bool Bind(bool warnIfMissing = true);
  int ParamIndex(std::string_view name, AnimatorParameterType wanted) const;
  void Warn(const std::string& key, const std::string& what) const;
  void EnterState(int state);
  void ChangeState(int state);
  bool Conditions(const AnimatorController::Transition& t) const;
  bool TryTransition();
  void Advance(float dt);
  void FireEvent(const AnimatorController::AnimationEvent& e);

  const AnimatorController* bound_ = nullptr;
  std::shared_ptr<AnimatorController> keep_;
  std::vector<Param> params_;
  // behaviours_[state] holds that state's behaviour instances.
  std::vector<std::vector<std::unique_ptr<StateBehaviour>>> behaviours_;
  // Any state has a behaviour: most animators have none, and then a frame never reads the list.
  bool hasBehaviours_ = false;
  int state_ = -1;
  float stateTime_ = 0.0f;  // seconds of state time since entry (speed applied)
  bool freshEntry_ = true;  // events at time 0 fire on the first advance after entry
  unsigned stateSerial_ = 0;  // bumps on every state change, to notice changes made by callbacks
  mutable bool warnedNoController_ = false;
  // The receivers of the event being fired, kept between events (an event fired from a receiver
  // gets storage of its own).
  std::vector<Ref<Component>> receivers_;
  bool firing_ = false;
};

}  // namespace cr
