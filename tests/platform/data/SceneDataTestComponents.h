#pragma once
// Small components for the scene-data tests: one field of every scene-data kind, a target with
// methods that events wire to, and a few that record their lifecycle.

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Event.h"
#include "platform/data/Reflect.h"
#include "platform/data/Template.h"

namespace cr::test {

CR_ENUM(SdMood, Calm, Angry, Sleepy)

struct SdEntry {
  int count = 1;
  std::string label = "entry";
  void Reflect(FieldVisitor& v) {
    v.Field("count", count);
    v.Field("label", label);
  }
};

class SdTarget : public Component {
 public:
  int armour = 0;
  int hits = 0;
  int lastDamage = 0;
  int pokes = 0;
  void TakeHit(int damage) {
    ++hits;
    lastDamage = damage;
  }
  void Poke() { ++pokes; }
  void Scale(float) {}
  void Reflect(FieldVisitor& v) override { v.Field("armour", armour); }
};

class SdProbe : public Component {
 public:
  bool flag = false;
  int count = 3;
  float speed = 1.5f;
  std::string label = "probe";
  Vec2 offset2{0.5f, 0.5f};
  Vec3 offset{1, 2, 3};
  Color tint = Color::white();
  SdMood mood = SdMood::Calm;
  std::vector<float> weights;
  std::array<int, 3> triple{1, 2, 3};
  SdEntry entry;
  std::vector<SdEntry> entries;
  std::vector<std::pair<std::string, int>> table;
  std::vector<std::pair<SdMood, float>> moodTable;
  AnimationCurve curve;
  Gradient gradient;
  LayerMask mask;
  Ref<GameObject> other;
  Ref<Transform> otherTransform;
  Ref<SdTarget> target;
  std::shared_ptr<Template> spawn;
  Event<int> hit;
  std::vector<std::shared_ptr<Template>> spawns;

  // Seen in Awake: the fields and references are in place before any hook runs.
  float speedAtAwake = -1.0f;
  bool targetAtAwake = false;
  int awakes = 0;

  void Awake() override {
    ++awakes;
    speedAtAwake = speed;
    targetAtAwake = static_cast<bool>(target);
  }
  void Reflect(FieldVisitor& v) override {
    v.Field("flag", flag);
    v.Field("count", count);
    v.Field("speed", speed);
    v.Field("label", label);
    v.Field("offset2", offset2);
    v.Field("offset", offset);
    v.Field("tint", tint);
    v.Field("mood", mood);
    v.Field("weights", weights);
    v.Field("triple", triple);
    v.Field("entry", entry);
    v.Field("entries", entries);
    v.Field("table", table);
    v.Field("moodTable", moodTable);
    v.Field("curve", curve);
    v.Field("gradient", gradient);
    v.Field("mask", mask);
    v.Field("other", other);
    v.Field("otherTransform", otherTransform);
    v.Field("target", target);
    v.Field("spawn", spawn);
    v.Field("hit", hit);
    v.Field("spawns", spawns);
  }
  void Validate() const override {
    if (speed < 0.0f) throw std::invalid_argument("speed must be at least 0");
  }
};

// Cannot be made while `strict` is set: a template that loaded fine and then fails to instantiate.
class SdPicky : public Component {
 public:
  static inline bool strict = false;
  static inline int awakes = 0;
  static inline int validations = 0;
  SdPicky() {
    if (strict) throw std::invalid_argument("not today");
  }
  void Awake() override { ++awakes; }
  void Validate() const override { ++validations; }
};

// Counts its hooks; `startedBeforeFirstUpdate` says Start ran before the first Update.
class SdCounter : public Component {
 public:
  int starts = 0;
  int updates = 0;
  bool startedBeforeFirstUpdate = false;
  void Start() override { ++starts; }
  void Update() override {
    if (updates == 0) startedBeforeFirstUpdate = starts == 1;
    ++updates;
  }
};

// Instantiates its template in Start, as level roots and generators do.
class SdSpawner : public Component {
 public:
  std::shared_ptr<Template> spawn;
  Ref<GameObject> spawned;
  void Reflect(FieldVisitor& v) override { v.Field("spawn", spawn); }
  void Start() override { spawned = Instantiate(spawn, Vec3(0, 0, 5), Quat::identity(), transform()); }
};

}  // namespace cr::test
