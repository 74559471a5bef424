/*
 * Feeds physics components, materials and ragdolls to the scene loader as JSON written during the
 * test, then checks what comes out. Each loading test writes its files first, then takes one of
 * two paths: Error returns the text of a load that must fail, Make instantiates a template that
 * must load. Bad values have to be refused both in scene files, with a message naming the place,
 * and in setters called from code. The last test runs the simulation to show that a material's
 * friction reaches the moving body.
 */
#include "platform/physics/PhysicMaterial.h"

#include <stdexcept>

#include "../data/SceneDataFixture.h"
#include "PhysicsFixture.h"
#include "platform/physics/RagdollPuppet.h"

namespace cr::test {
namespace {

class PhysicsSceneDataTest : public SceneDataFixture {
 protected:
  // A template "templates/T" whose child "Body" carries the given components.
  std::string Error(const std::string& components) {
    // The components text is spliced in as it is, so it must be a complete JSON array, brackets
    // included. Cases in a loop rewrite this one path and expect different messages, which works
    // only while a failed load is not cached.
    Write("templates/T.json", R"({"name": "T", "children": [{"name": "Body", "components": )" + components + "}]}");
    return LoadError("templates/T");
  }
  // Templates are cached by path: each test scene gets its own name.
  GameObject* Make(const std::string& json, const std::string& name = "M") {
    Write("templates/" + name + ".json", json);
    return Instantiate(LoadTemplate("templates/" + name));
  }
};

struct BadCase {
  const char* what;
  const char* components;
  const char* message;  // after "<file>: T/Body: "
};

TEST_F(PhysicsSceneDataTest, BadSizesAndMassesNameObjectAndField) {
  // In the case of the parent listed later, bone 0 names Body as its parent, but Body is bone 1.
  const BadCase cases[] = {
      {"box size", R"([{"type": "BoxCollider", "fields": {"size": [1, -2, 1]}}])",
       "BoxCollider: size (1, -2, 1) must be finite and not negative"},
      {"sphere radius", R"([{"type": "SphereCollider", "fields": {"radius": -0.5}}])",
       "SphereCollider: radius -0.5 must be finite and not negative"},
      {"capsule height", R"([{"type": "CapsuleCollider", "fields": {"height": -1}}])",
       "CapsuleCollider: height -1 must be finite and not negative"},
      {"capsule axis", R"([{"type": "CapsuleCollider", "fields": {"direction": 3}}])",
       "CapsuleCollider: direction 3 must be 0 (x), 1 (y) or 2 (z)"},
      {"mass", R"([{"type": "Rigidbody", "fields": {"mass": -1}}])", "Rigidbody: mass -1 must be finite and not negative"},
      {"drag", R"([{"type": "Rigidbody", "fields": {"drag": -0.1}}])", "Rigidbody: drag -0.1 must be finite and not negative"},
      {"ragdoll bone mass",
       R"([{"type": "RagdollPuppet", "fields": {"bones": [{"bone": {"ref": "Body"}, "mass": -3}]}}])",
       "RagdollPuppet: bones[0].mass -3 must be finite and not negative"},
      {"ragdoll parent listed later",
       R"([{"type": "RagdollPuppet", "fields": {"bones": [{"bone": {"ref": ""}, "parent": {"ref": "Body"}},
                                                          {"bone": {"ref": "Body"}}]}}])",
       "RagdollPuppet: bones[0].parent must be a bone listed before this one"},
      {"pin weight", R"([{"type": "RagdollPuppet", "fields": {"pinWeight": 2}}])",
       "RagdollPuppet: pinWeight 2 must be between 0 and 1"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole text is compared, so a change of wording in the loader's messages must be repeated
    // in the table.
    EXPECT_EQ(Error(c.components), File("templates/T.json") + ": T/Body: " + c.message);
  }
}

TEST_F(PhysicsSceneDataTest, SettersRefuseWhatScenesMayNotHold) {
  Scene& s = scene();
  GameObject* go = s.CreateObject("Crate");
  auto* box = go->AddComponent<BoxCollider>();
  auto* rb = go->AddComponent<Rigidbody>();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_THROW(box->SetSize({inf, 1, 1}), std::invalid_argument);
  EXPECT_THROW(box->SetCenter({0, std::nanf(""), 0}), std::invalid_argument);
  // NaN needs a finiteness check of its own: every ordering comparison with it is false, so a test
  // for mass < 0 would let it through.
  EXPECT_THROW(rb->SetMass(std::nanf("")), std::invalid_argument);
  EXPECT_THROW(rb->SetMass(-1), std::invalid_argument);
  // A refused value must leave the old one in place, so setters check before they store; these are
  // still the values of fresh components.
  EXPECT_EQ(box->size(), Vec3(1, 1, 1));
  EXPECT_EQ(rb->mass(), 1.0f);
}

TEST_F(PhysicsSceneDataTest, PhysicMaterialsByNameOrInline) {
  Write("physics/Ice.json", R"({"friction": 0.02, "bounciness": 0.1})");
  GameObject* go = Make(R"({"name": "M", "children": [
      {"name": "A", "components": [{"type": "BoxCollider", "fields": {"material": "Ice"}}]},
      {"name": "B", "components": [{"type": "SphereCollider", "fields": {"material": "Ice"}}]},
      {"name": "C", "components": [{"type": "BoxCollider", "fields": {"material": {"bounciness": 0.9}}}]},
      {"name": "D", "components": [{"type": "BoxCollider"}]}]})");
  // Asks for the base class Collider, so it serves box and sphere children alike.
  auto material = [&](const char* name) {
    return go->transform()->Find(name)->gameObject()->GetComponent<Collider>()->sharedMaterial();
  };
  EXPECT_EQ(material("A")->friction, 0.02f);
  EXPECT_EQ(material("A")->bounciness, 0.1f);
  EXPECT_EQ(material("A"), material("B"));  // one shared asset
  EXPECT_EQ(material("C")->bounciness, 0.9f);
  // An inline material may give some fields only; the others keep their defaults.
  EXPECT_EQ(material("C")->friction, PhysicMaterial::kDefaultFriction);
  EXPECT_EQ(material("D"), PhysicMaterial::Default());
}

TEST_F(PhysicsSceneDataTest, BadMaterialsAreLoadErrors) {
  Write("physics/Mud.json", R"({"friction": 0.5, "stickiness": 3})");
  Write("physics/Rubber.json", R"({"bounciness": 1.5})");
  struct Case {
    const char* material;
    std::string expected;
  };
  const Case cases[] = {
      {R"("Mud")", File("physics/Mud.json") + ": unknown key \"stickiness\""},
      {R"("Rubber")", File("physics/Rubber.json") + ": \"bounciness\" must be between 0"},
      {R"("Gone")", File("physics/Gone.json") + ": cannot be read"},
      {R"(7)", "a physic material is a name or an object, got 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.material);
    // The material is raw JSON: "Mud" brings its own quotes, while 7 stays a number.
    std::string error = Error(std::string(R"([{"type": "BoxCollider", "fields": {"material": )") + c.material + "}}]");
    // Two searches: this one for the place in the template, the next for the cause, which may lie
    // in the material's own file.
    EXPECT_NE(error.find(File("templates/T.json") + ": T/Body: BoxCollider.material: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

// Friction is what stops a sliding crate: on ice it slides much further.
TEST_F(PhysicsSceneDataTest, FrictionSlowsASlidingBody) {
  Write("physics/Ice.json", R"({"friction": 0})");
  float slid[2];
  for (int i = 0; i < 2; ++i) {
    // Floor and crate get the same material, so the result doesn't hinge on how two different
    // frictions combine.
    const char* mat = i == 0 ? R"("Ice")" : "null";
    GameObject* go = Make(std::string(R"({"name": "M", "children": [
        {"name": "Ground", "position": [0, -0.5, 0],
         "components": [{"type": "BoxCollider", "fields": {"size": [200, 1, 20], "material": )") + mat + R"(}}]},
        {"name": "Crate", "position": [0, 0.5, 0],
         "components": [{"type": "BoxCollider", "fields": {"material": )" + mat + R"(}}, {"type": "Rigidbody"}]}]})",
                       i == 0 ? "OnIce" : "OnStone");
    GameObject* crate = go->transform()->Find("Crate")->gameObject();
    // The crate starts with its bottom at y = 0, exactly on the floor's top; this lets the contact
    // settle before the push.
    RunSeconds(0.2f);
    crate->GetComponent<Rigidbody>()->SetVelocity({5, 0, 0});
    RunSeconds(2.0f);
    slid[i] = crate->transform()->position().x;
    // The next round builds its floor and crate in the same place, so these must be gone first.
    scene().DestroyImmediate(go);
  }
  EXPECT_NEAR(slid[0], 10.0f, 0.3f);  // 5 units a second for two seconds, nothing holding it
  // Stopping distance is v² / (2 × friction × gravity): 25 / (2 × 0.6 × 9.8) is about 2.1, so 3
  // leaves some room.
  EXPECT_LT(slid[1], 3.0f);           // 0.6 friction stops it within about two units
}

}  // namespace
}  // namespace cr::test
