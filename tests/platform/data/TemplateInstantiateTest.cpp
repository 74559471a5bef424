/*
 * Writes small JSON templates into a temporary assets root, loads them and checks the objects that
 * Instantiate makes: placement, node properties, hook order, nested overrides, inner references
 * and shared assets. The work is split in two: LoadTemplate parses and validates a file once and
 * caches the result by path, then each Instantiate call makes a separate copy in the scene. A
 * template must therefore come out of instancing unchanged. The probe components record what they
 * saw in their hooks, which is how order and timing are checked.
 */
#include <gtest/gtest.h>

#include "SceneDataFixture.h"
#include "SceneDataTestComponents.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace cr::test {
namespace {

// The tolerance absorbs float rounding from passing positions through parent rotations and scales.
void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}
// A quaternion and its negation are the same rotation, so the dot product of two equal unit
// rotations may be 1 or -1; the absolute value accepts both.
void ExpectSameRotation(Quat a, Quat b) { EXPECT_NEAR(std::fabs(Quat::Dot(a, b)), 1.0f, 1e-4f); }

class TemplateInstantiateTest : public SceneDataFixture {
 protected:
  // The root's position, rotation and scale all differ from the defaults, so a test can tell
  // whether a value came from the template or from the call. A single number for scale applies to
  // all three axes.
  void SetUp() override {
    Write("templates/Crate.json", R"({
      "name": "Crate", "position": [5, 0, 0], "rotation": [0, 30, 0], "scale": 2,
      "children": [ {"name": "Lid", "position": [1, 0, 0], "scale": [1, 0.5, 1]} ]
    })");
    crate = LoadTemplate("templates/Crate");
  }
  std::shared_ptr<Template> crate;
};

// The position and rotation passed in are world values and replace the template's own, even under
// a parent; the scale is not passed and stays local.
TEST_F(TemplateInstantiateTest, RootTakesWorldPlacementAndKeepsTemplateLocalScaleUnderAParent) {
  GameObject* holder = Create("holder");
  // Moved, turned and scaled, so that mixing up world and local values would show in every check
  // below.
  holder->transform()->SetPosition({10, 0, 0});
  holder->transform()->SetRotation(Quat::Euler(0, 90, 0));
  holder->transform()->SetLocalScale({3, 3, 3});

  Quat rot = Quat::Euler(0, 45, 0);
  GameObject* go = Instantiate(*crate, {1, 2, 3}, rot, holder->transform());

  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->transform()->parent(), holder->transform());
  ExpectNear(go->transform()->position(), {1, 2, 3});
  ExpectSameRotation(go->transform()->rotation(), rot);
  ExpectNear(go->transform()->localScale(), {2, 2, 2});  // stretched with the parent, not undone
  // The holder's 3 times the template's 2 on each axis.
  ExpectNear(go->transform()->lossyScale(), {6, 6, 6});
  Transform* lid = go->transform()->Find("Lid");
  ASSERT_NE(lid, nullptr);
  ExpectNear(lid->localScale(), {1, 0.5f, 1});
  // The lid follows the root as placed: its local offset of 1 becomes 6 units in the world, turned
  // by the root's rotation.
  ExpectNear(lid->position(), go->transform()->TransformPoint({1, 0, 0}));
}

TEST_F(TemplateInstantiateTest, WithoutPlacementUsesTheTemplateRootPlacement) {
  // No position or rotation is given, so the stored [5, 0, 0] and 30 degrees apply, as world
  // values since there is no parent.
  GameObject* free = Instantiate(*crate);
  EXPECT_EQ(free->transform()->parent(), nullptr);
  ExpectNear(free->transform()->position(), {5, 0, 0});
  ExpectSameRotation(free->transform()->rotation(), Quat::Euler(0, 30, 0));

  // With only a parent, the stored placement is local to it.
  GameObject* holder = Create("holder");
  holder->transform()->SetPosition({0, 10, 0});
  GameObject* child = Instantiate(*crate, holder->transform());
  EXPECT_EQ(child->transform()->parent(), holder->transform());
  ExpectNear(child->transform()->localPosition(), {5, 0, 0});
  // The holder is neither turned nor scaled, so the offsets simply add up: (0, 10, 0) plus (5, 0,
  // 0).
  ExpectNear(child->transform()->position(), {5, 10, 0});
}

TEST_F(TemplateInstantiateTest, EachInstanceIsItsOwnCopy) {
  GameObject* a = Instantiate(*crate, {0, 0, 0}, Quat::identity());
  GameObject* b = Instantiate(*crate, {9, 0, 0}, Quat::identity());
  EXPECT_NE(a, b);
  EXPECT_NE(a->transform()->Find("Lid"), b->transform()->Find("Lid"));
  // Two instances of a crate and its lid; the template's own two nodes are not counted as scene
  // objects.
  EXPECT_EQ(scene().objectCount(), 4u);
  EXPECT_EQ(crate->objectCount(), 2u);
  EXPECT_EQ(crate->name(), "Crate");
  // Instancing with other placements has not written back into the template.
  ExpectNear(crate->localScale(), {2, 2, 2});
}

TEST_F(TemplateInstantiateTest, NodePropertiesAndComponentsAreApplied) {
  Write("templates/Guard.json", R"({
    "name": "Guard", "tag": "Wall", "layer": "Pullable",
    "components": [ {"type": "SdProbe", "fields": {"speed": 4}}, {"type": "SdTarget", "enabled": false} ],
    "children": [ {"name": "Sleeping", "active": false, "components": [{"type": "SdProbe"}]} ]
  })");
  GameObject* go = Instantiate(LoadTemplate("templates/Guard"));
  EXPECT_EQ(go->tag(), "Wall");
  // The file gives the layer by name, and the project's layer list has Pullable at 7.
  EXPECT_EQ(go->layer(), 7);
  auto* probe = go->GetComponent<SdProbe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->speed, 4.0f);
  // No Tick has run yet, so Awake is called within Instantiate, and just once.
  EXPECT_EQ(probe->awakes, 1);
  EXPECT_EQ(probe->speedAtAwake, 4.0f);  // fields are in before Awake
  EXPECT_FALSE(go->GetComponent<SdTarget>()->enabled());
  GameObject* sleeping = go->transform()->Find("Sleeping")->gameObject();
  EXPECT_FALSE(sleeping->activeSelf());
  EXPECT_EQ(sleeping->GetComponent<SdProbe>()->awakes, 0);  // inactive objects do not wake
}

// The spawner makes the ticker from its own Start, in the middle of a frame. The new object must
// still get its Start before its Update within that same frame.
TEST_F(TemplateInstantiateTest, InstantiatedInAStartItStartsBeforeItsFirstUpdate) {
  Write("templates/Ticker.json", R"({"name": "Ticker", "components": [{"type": "SdCounter"}]})");
  Write("templates/Spawner.json",
        R"({"name": "Spawner", "components": [{"type": "SdSpawner", "fields": {"spawn": "templates/Ticker"}}]})");
  GameObject* spawner = Instantiate(LoadTemplate("templates/Spawner"));
  // One frame only: the counts of 1 below would not show the order of a late start if more frames
  // ran.
  Tick();
  GameObject* spawned = spawner->GetComponent<SdSpawner>()->spawned.get();
  ASSERT_NE(spawned, nullptr);
  EXPECT_EQ(spawned->transform()->parent(), spawner->transform());
  auto* counter = spawned->GetComponent<SdCounter>();
  EXPECT_EQ(counter->starts, 1);
  EXPECT_EQ(counter->updates, 1);
  EXPECT_TRUE(counter->startedBeforeFirstUpdate);
}

TEST_F(TemplateInstantiateTest, AnEmptyTemplateFieldThrowsInsteadOfCrashing) {
  std::shared_ptr<Template> none;
  // This overload takes the shared pointer itself, so it can report an empty one, as an unset
  // template field holds, before anything is dereferenced.
  EXPECT_THROW(Instantiate(none, Vec3(), Quat::identity()), SceneDataError);
}

// Values are layered: the nested template comes first, then the instance's own name and position,
// then its overrides by node path and component type.
TEST_F(TemplateInstantiateTest, NestedInstanceTakesOverridesAndKeepsItsOwnValues) {
  Write("templates/Wheel.json", R"({
    "name": "Wheel", "scale": [1, 2, 1],
    "components": [ {"type": "SdProbe", "fields": {"label": "wheel", "speed": 1, "target": {"ref": "Hub"}}} ],
    "children": [ {"name": "Hub", "position": [0, 1, 0], "components": [{"type": "SdTarget"}]} ]
  })");
  // The empty path means the wheel's root. Other paths use the names in the wheel's file, so Hub
  // is still the key for the node that this override renames to Axle.
  Write("templates/Car.json", R"({
    "name": "Car",
    "children": [
      {"name": "Body"},
      {"instance": "templates/Wheel", "name": "Front", "position": [0, 0, 2],
       "overrides": {
         "": {"components": {"SdProbe": {"speed": 7}}},
         "Hub": {"name": "Axle", "tag": "Wall", "components": {"SdTarget": {"armour": 9}}}
       }},
      {"instance": "templates/Wheel", "name": "Rear", "position": [0, 0, -2]}
    ]
  })");
  GameObject* car = Instantiate(LoadTemplate("templates/Car"), {0, 0, 0}, Quat::identity());
  Transform* front = car->transform()->Find("Front");
  Transform* rear = car->transform()->Find("Rear");
  ASSERT_NE(front, nullptr);
  ASSERT_NE(rear, nullptr);
  EXPECT_EQ(front->localPosition(), Vec3(0, 0, 2));
  EXPECT_EQ(front->localScale(), Vec3(1, 2, 1));  // the wheel's own scale stays
  auto* fp = front->gameObject()->GetComponent<SdProbe>();
  auto* rp = rear->gameObject()->GetComponent<SdProbe>();
  EXPECT_EQ(fp->speed, 7.0f);
  EXPECT_EQ(fp->label, "wheel");  // not overridden: the wheel's value
  // The rear wheel comes from the same cached template, so this also shows that the front's
  // overrides were not written into it.
  EXPECT_EQ(rp->speed, 1.0f);
  Transform* axle = front->Find("Axle");
  ASSERT_NE(axle, nullptr);
  EXPECT_EQ(front->Find("Hub"), nullptr);
  EXPECT_EQ(axle->gameObject()->tag(), "Wall");
  EXPECT_EQ(axle->gameObject()->GetComponent<SdTarget>()->armour, 9);
  EXPECT_EQ(rear->Find("Hub")->gameObject()->GetComponent<SdTarget>()->armour, 0);
  // Each wheel's inner ref points into its own copy.
  EXPECT_EQ(fp->target.get(), axle->gameObject()->GetComponent<SdTarget>());
  EXPECT_EQ(rp->target.get(), rear->Find("Hub")->gameObject()->GetComponent<SdTarget>());
}

TEST_F(TemplateInstantiateTest, TemplateFieldsShareTheCachedTemplate) {
  Write("templates/Leaf.json", R"({"name": "Leaf"})");
  // The two nodes spell the same asset differently, as an object with a template key and as a
  // plain string with the extension; both must lead to one cached template.
  Write("templates/Tree.json", R"({"name": "Tree", "components": [{"type": "SdProbe", "fields": {"spawn": {"template": "templates/Leaf"}}}],
    "children": [{"name": "Twig", "components": [{"type": "SdProbe", "fields": {"spawn": "templates/Leaf.json"}}]}]})");
  GameObject* tree = Instantiate(LoadTemplate("templates/Tree"));
  auto leaf = LoadTemplate("templates/Leaf");
  // Compares pointers, not contents: the field holds the very template the cache hands out.
  EXPECT_EQ(tree->GetComponent<SdProbe>()->spawn, leaf);
  EXPECT_EQ(tree->transform()->Find("Twig")->gameObject()->GetComponent<SdProbe>()->spawn, leaf);
  // A leading ./ and the .json ending do not make a separate cache entry.
  EXPECT_EQ(LoadTemplate("templates/Tree"), LoadTemplate("./templates/Tree.json"));
  Assets::ClearCaches();
  // The local pointer keeps the old template alive, so the reloaded one cannot land at the same
  // address and pass for it.
  EXPECT_NE(LoadTemplate("templates/Leaf"), leaf);
}

TEST_F(TemplateInstantiateTest, ComponentsAreCheckedOnceWhenLoadedNotForEachInstance) {
  Write("templates/Checked.json", R"({"name": "Checked", "components": [{"type": "SdPicky"}],
    "children": [{"name": "Inner", "components": [{"type": "SdPicky"}]}]})");
  // The counter is static and would otherwise include loads made by earlier tests.
  SdPicky::validations = 0;
  auto checked = LoadTemplate("templates/Checked");
  // One for the root's component and one for the child's.
  EXPECT_EQ(SdPicky::validations, 2);
  for (int i = 0; i < 3; ++i) Instantiate(*checked);
  // Checking per instance would have added two for each of the three, giving 8.
  EXPECT_EQ(SdPicky::validations, 2);
}

TEST_F(TemplateInstantiateTest, EveryInstanceGetsTheWholeListOfAssets) {
  Write("templates/Leaf.json", R"({"name": "Leaf"})");
  Write("templates/Bud.json", R"({"name": "Bud"})");
  // Leaf is listed twice, around Bud, so both the order and the repeat have to survive.
  Write("templates/Bush.json", R"({"name": "Bush", "components": [{"type": "SdProbe",
    "fields": {"spawns": ["templates/Leaf", "templates/Bud", "templates/Leaf"]}}]})");
  auto bush = LoadTemplate("templates/Bush");
  auto leaf = LoadTemplate("templates/Leaf");
  auto bud = LoadTemplate("templates/Bud");
  // The second round shows that the first instance neither took the list away from the template
  // nor added to it.
  for (int i = 0; i < 2; ++i) {
    auto* probe = Instantiate(*bush)->GetComponent<SdProbe>();
    EXPECT_EQ(probe->spawns, (std::vector<std::shared_ptr<Template>>{leaf, bud, leaf})) << "instance " << i;
  }
}

TEST_F(TemplateInstantiateTest, LoadingLeavesNoScratchObjectsInTheScene) {
  Write("templates/Big.json", R"({"name": "Big", "children": [{"name": "A"}, {"name": "B", "children": [{"name": "C"}]}]})");
  // Counted beforehand, since the test is about the difference loading makes and not about an
  // empty scene.
  size_t before = scene().objectCount();
  LoadTemplate("templates/Big");
  EXPECT_EQ(scene().objectCount(), before);
  // A frame is run as well, in case an object was only waiting to be added to the scene.
  Tick();
  EXPECT_EQ(scene().FindObject("Big"), nullptr);
}

}  // namespace
}  // namespace cr::test
