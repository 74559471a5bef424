// Settled debris falls when what holds it up goes away or shrinks, whatever the support was.

#include "PhysicsFixture.h"

namespace cr::test {
namespace {

// Static means the support gets no Rigidbody at all; the other two get one, and only Kinematic
// passes true for its kinematic flag.
enum class Support { Static, Kinematic, Dynamic };
// TreeDestroyed: the support is one of many objects of a level root that is destroyed;
// TreeDestroyedWhileOneFalls: the same while another body, far off, is awake.
enum class Removal { ColliderOff, BodyOff, Deactivated, Destroyed, Shrunk, TreeDestroyed, TreeDestroyedWhileOneFalls };

// The name becomes the test's suffix through the lambda at the end, so it has to be unique and
// hold only characters that GoogleTest accepts in a test name.
struct SupportCase {
  const char* name;
  Support support;
  Removal removal;
};

class SupportRemovalTest : public PhysicsFixture, public ::testing::WithParamInterface<SupportCase> {};

// The crate is left to fall asleep on the support, then only the support or its level is touched.
// A sleeping body does not move by itself, so the crate comes down only if the removal wakes it.
TEST_P(SupportRemovalTest, SleepingCrateFallsWhenItsSupportGoes) {
  const SupportCase& k = GetParam();
  Ground();
  const bool tree = k.removal == Removal::TreeDestroyed || k.removal == Removal::TreeDestroyedWhileOneFalls;
  Transform* level = tree ? Create("Level")->transform() : nullptr;
  GameObject* support = Box("Support", {0, 0.5f, 0}, {2, 1, 2}, level);
  // Twenty walls at x = 6 to 25 stand clear of the crate at x = 0. They go with the level root, so
  // the support is one of 21 boxes destroyed in a single call.
  if (level)
    for (int i = 0; i < 20; ++i) Box("Wall", {6.0f + static_cast<float>(i), 0.5f, 0}, {1, 1, 1}, level);
  if (k.support != Support::Static) Body(support, 50, k.support == Support::Kinematic);
  GameObject* crate = Box("Crate", {0, 1.5f, 0});
  Rigidbody* rb = Body(crate);
  Steps(400);
  // Without sleep here the case would prove nothing, as an awake crate falls anyway. The height
  // check shows it sleeps on the support: top at 1.0 plus half a crate gives 1.5.
  ASSERT_TRUE(rb->IsSleeping());
  ASSERT_NEAR(crate->transform()->position().y, 1.5f, 0.05f);
  // The faller starts 20 units to the side, so it cannot touch the crate. The single step brings
  // it into the simulation before the level goes.
  if (k.removal == Removal::TreeDestroyedWhileOneFalls) {
    Body(Box("Faller", {-20, 30, 0}));
    Steps(1);
  }
  switch (k.removal) {
    case Removal::ColliderOff: support->GetComponent<BoxCollider>()->SetEnabled(false); break;
    case Removal::BodyOff: support->GetComponent<Rigidbody>()->SetEnabled(false); break;
    case Removal::Deactivated: support->SetActive(false); break;
    case Removal::Destroyed: scene().DestroyImmediate(support); break;
    case Removal::TreeDestroyed:
    case Removal::TreeDestroyedWhileOneFalls: scene().DestroyImmediate(level->gameObject()); break;
    // The box shrinks about its centre at 0.5, so its top drops from 1.0 to 0.6 and the crate
    // should come to rest at 1.1.
    case Removal::Shrunk: support->GetComponent<BoxCollider>()->SetSize({2, 0.2f, 2}); break;
  }
  // Time for the drop of 1.0 to the ground, or 0.4 to the shrunk support. The limits below allow
  // 0.05 above those resting heights.
  Steps(60);
  // On the ground (0.5) or on the shrunk support (1.1); never left at 1.5.
  EXPECT_LT(crate->transform()->position().y, k.removal == Removal::Shrunk ? 1.15f : 0.55f);
}

// A kinematic body switched off leaves its collider static, still holding the crate: not a case.
INSTANTIATE_TEST_SUITE_P(Cases, SupportRemovalTest,
                         ::testing::Values(SupportCase{"StaticColliderOff", Support::Static, Removal::ColliderOff},
                                           SupportCase{"StaticDeactivated", Support::Static, Removal::Deactivated},
                                           SupportCase{"StaticDestroyed", Support::Static, Removal::Destroyed},
                                           SupportCase{"StaticInADestroyedLevel", Support::Static, Removal::TreeDestroyed},
                                           SupportCase{"KinematicInADestroyedLevel", Support::Kinematic, Removal::TreeDestroyed},
                                           SupportCase{"StaticInADestroyedLevelWhileOneFalls", Support::Static,
                                                       Removal::TreeDestroyedWhileOneFalls},
                                           SupportCase{"StaticShrunk", Support::Static, Removal::Shrunk},
                                           SupportCase{"KinematicColliderOff", Support::Kinematic, Removal::ColliderOff},
                                           SupportCase{"KinematicDeactivated", Support::Kinematic, Removal::Deactivated},
                                           SupportCase{"KinematicDestroyed", Support::Kinematic, Removal::Destroyed},
                                           SupportCase{"KinematicShrunk", Support::Kinematic, Removal::Shrunk},
                                           SupportCase{"DynamicDeactivated", Support::Dynamic, Removal::Deactivated},
                                           SupportCase{"DynamicColliderOff", Support::Dynamic, Removal::ColliderOff}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cr::test
