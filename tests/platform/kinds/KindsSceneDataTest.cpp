// The animator, particles, sound, widgets and renderers as scene data builds them: fields and
// assets from a template, then the behaviour the game relies on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kinds/Animator.h"
#include "platform/kinds/AudioSource.h"
#include "platform/kinds/Input.h"
#include "platform/kinds/Material.h"
#include "platform/kinds/ParticleSystem.h"
#include "platform/scene/Registry.h"
#include "platform/kinds/Ui.h"
#include "platform/data/SceneDataFixture.h"

namespace cr::test {
namespace {

// Records the name of each method called on it, in order. The animation event and the click
// handler reach these methods by name, so the list shows which bindings fired and how often.
class KindsProbe : public Component {
 public:
  std::vector<std::string> calls;
  void StartLaser() { calls.push_back("StartLaser"); }
  void StartGame() { calls.push_back("StartGame"); }
};
// Ties the names used in scene data to the member functions. The "method" values in the files
// below are matched against these strings, so a renamed method has to change in both places.
CR_COMPONENT(KindsProbe) {
  r.Method("StartLaser", &KindsProbe::StartLaser);
  r.Method("StartGame", &KindsProbe::StartGame);
}

class KindsSceneDataTest : public SceneDataFixture {
 protected:
  // The files refer to one another by name: the template asks for the controller "Robot" and the
  // material "RobotMetal". They have to be in place before a test loads the template.
  void SetUp() override {
    Write("materials.json", R"({"RobotMetal": {"colors": {"_Color": [0.4, 0.4, 0.5]}}})");
    // Idle loops until the trigger is set. The Laser state lasts 1 s and fires its event halfway
    // through.
    Write("animators/Robot.json", R"({
      "parameters": [{"name": "Laser", "type": "trigger"}],
      "states": [{"name": "Idle", "loop": true},
                 {"name": "Laser", "length": 1.0, "events": [{"time": 0.5, "method": "StartLaser"}]}],
      "transitions": [{"from": "Idle", "to": "Laser", "conditions": [{"parameter": "Laser", "mode": "trigger"}]}]
    })");
    // Dust has an emission rate of 0, so its burst of 12 is the only source of particles and stays
    // under the limit of 50. The click area starts at the corner and measures 1080 by 384, which
    // puts the point (10, 10) inside it.
    Write("templates/Robot.json", R"({
      "name": "Robot",
      "components": [{"type": "KindsProbe"}, {"type": "Animator", "fields": {"controller": "Robot"}}],
      "children": [
        {"name": "Body", "components": [{"type": "MeshRenderer", "fields": {
          "shape": "Capsule", "size": [1, 2, 1], "materials": ["RobotMetal"]}}]},
        {"name": "Dust", "components": [{"type": "ParticleSystem", "fields": {
          "playOnAwake": false, "emissionRate": 0, "bursts": [{"time": 0, "count": 12}], "maxParticles": 50}}]},
        {"name": "Speaker", "components": [{"type": "AudioSource", "fields": {
          "clip": {"name": "zap", "length": 0.3}}}]},
        {"name": "Start", "components": [{"type": "ScreenControl", "fields": {
          "anchor": [0, 0], "pivot": [0, 0], "size": [1080, 384],
          "onClick": [{"target": {"ref": ""}, "component": "KindsProbe", "method": "StartGame"}]}}]},
        {"name": "Fill", "components": [{"type": "Image", "fields": {"fillAmount": 0.25}}]},
        {"name": "Label", "components": [{"type": "TextLabel", "fields": {"text": "LEVEL 1"}}]}
      ]
    })");
  }
};

TEST_F(KindsSceneDataTest, ATemplateBuildsWorkingComponents) {
  // Read before the template is instantiated, because the speaker child plays as soon as it
  // becomes active.
  int64_t plays = AudioLog::plays();
  GameObject* robot = Instantiate(LoadTemplate("templates/Robot"));
  ASSERT_NE(robot, nullptr);
  auto* probe = robot->GetComponent<KindsProbe>();
  Transform* t = robot->transform();

  auto* body = t->Find("Body")->gameObject()->GetComponent<MeshRenderer>();
  EXPECT_EQ(body->shape, MeshShape::Capsule);
  EXPECT_EQ(body->size, (Vec3{1, 2, 1}));
  // Compares addresses: the renderer must hold the library's own material and not a copy.
  EXPECT_EQ(body->sharedMaterial(), MaterialLibrary::Get("RobotMetal").get());

  EXPECT_EQ(AudioLog::plays(), plays + 1);  // plays on activation
  EXPECT_EQ(AudioLog::lastClip(), "zap");
  // 0.25 has an exact float value, so plain equality is enough.
  EXPECT_EQ(t->Find("Fill")->gameObject()->GetComponent<Image>()->fillAmount(), 0.25f);
  EXPECT_EQ(t->Find("Label")->gameObject()->GetComponent<TextLabel>()->text, "LEVEL 1");

  auto* dust = t->Find("Dust")->gameObject()->GetComponent<ParticleSystem>();
  EXPECT_FALSE(dust->isPlaying());
  // The burst is due at time 0, so one tick after Play is enough to emit all 12 particles.
  dust->Play();
  Tick();
  EXPECT_EQ(dust->particleCount(), 12);

  auto* anim = robot->GetComponent<Animator>();
  // One tick has already passed without the trigger, and the animator is still in its first state.
  EXPECT_EQ(anim->currentStateName(), "Idle");
  anim->SetTrigger("Laser");
  // Stops at 0.45 s, short of the event at 0.5. The next 0.1 s goes past it, and comparing the
  // whole list proves that it fired exactly once.
  RunSeconds(0.45f, 0.05f);
  EXPECT_TRUE(probe->calls.empty());
  RunSeconds(0.1f, 0.05f);
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"StartLaser"}));

  // A null result means that no control was hit. The check is fatal because the next line makes
  // sense only after a click.
  ASSERT_NE(ScreenControl::ClickAt(scene(), {10.0f, 10.0f}), nullptr);
  // back() is the latest call, so the earlier StartLaser entry does not get in the way.
  EXPECT_EQ(probe->calls.back(), "StartGame");
}

TEST_F(KindsSceneDataTest, BadValuesFailTheTemplateNamingTheField) {
  // Each component is broken in one field, and the message is a fragment that must appear in the
  // error, mostly naming the field or the missing asset.
  struct Case {
    const char* component;
    const char* message;
  } cases[] = {
      {R"({"type": "Image", "fields": {"fillAmount": 1.5}})", "fillAmount: must lie in 0..1"},
      {R"({"type": "TextLabel", "fields": {"size": [-1, 10]}})", "TextLabel: size: must be finite and not negative"},
      {R"({"type": "Animator", "fields": {"controller": "Nope"}})", "animators/Nope.json"},
      {R"({"type": "MeshRenderer", "fields": {"materials": ["Gold"]}})", "no material \"Gold\""},
      {R"({"type": "MeshRenderer", "fields": {"shape": "Cone"}})", "Cone"},
      {R"({"type": "ParticleSystem", "fields": {"bursts": [{"time": 0, "count": -1}]}})", "bursts[0]"},
      {R"({"type": "AudioSource", "fields": {"clip": "audio/none.wav"}})", "none.wav: cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    Write("templates/Bad.json", std::string(R"({"name": "Bad", "components": [)") + c.component + "]}");
    // Every case writes to the same path, so without this the template cached for the previous
    // case could be used again.
    Assets::ClearCaches();
    std::string error = LoadError("templates/Bad");
    // An empty string means that the file loaded without complaint, so the template is also
    // instantiated to reach the later checks.
    if (error.empty()) {
      // Some checks run when the fields are applied.
      try {
        Instantiate(LoadTemplate("templates/Bad"));
      } catch (const SceneDataError& e) {
        error = e.what();
      }
    }
    // If both stages accept the template, the error stays empty, contains none of the messages and
    // fails here.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace cr::test
