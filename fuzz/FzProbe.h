#pragma once
// A component with a field of every scene-data kind, so fuzzed templates reach every branch of
// the field compiler, not only the ones the shipped components happen to use.

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/FzAsset.h"
#include "platform/base/Event.h"
#include "platform/data/Reflect.h"
#include "platform/data/Template.h"
#include "platform/kinds/Animator.h"
#include "platform/kinds/AudioSource.h"
#include "platform/kinds/Material.h"
#include "platform/physics/PhysicMaterial.h"

namespace cr::fuzz {

CR_ENUM(FzMood, Calm, Angry, Sleepy)

struct FzEntry {
  int count = 1;
  std::string label;
  std::vector<std::pair<FzMood, Color>> colors;
  void Reflect(FieldVisitor& v) {
    v.Field("count", count);
    v.Field("label", label);
    v.Field("colors", colors);
  }
};

class FzProbe : public Component {
 public:
  bool flag = false;
  int count = 0;
  float speed = 0.0f;
  std::string label;
  Vec2 offset2;
  Vec3 offset;
  Color tint;
  FzMood mood = FzMood::Calm;
  std::vector<float> weights;
  std::array<int, 2> pair{};
  FzEntry entry;
  std::vector<FzEntry> entries;
  std::vector<std::pair<std::string, int>> table;
  AnimationCurve curve;
  Gradient gradient;
  LayerMask mask;
  Ref<GameObject> other;
  Ref<Transform> otherTransform;
  Ref<FzProbe> probe;
  std::shared_ptr<Template> spawn;
  std::shared_ptr<Material> material;
  std::shared_ptr<PhysicMaterial> physicMaterial;
  std::shared_ptr<AnimatorController> controller;
  std::shared_ptr<AudioClip> clip;
  std::shared_ptr<FzAsset> asset;
  Event<int> hit;

  void Reflect(FieldVisitor& v) override;
  void Validate() const override;
  void Ping() {}
  void Hit(int) {}
  // Reads every value once a frame, as game code would.
  void Update() override;
  float sampled = 0.0f;
};

}  // namespace cr::fuzz
