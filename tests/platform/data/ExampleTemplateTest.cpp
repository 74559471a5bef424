// The worked example of docs/ARCHITECTURE.md, loaded from the shipped assets: a nested instance
// with an override, a reference by path and a wired event.

#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/data/Assets.h"
#include "platform/kinds/ParticleSystem.h"
#include "platform/kinds/Ui.h"
#include "platform/data/SceneLoader.h"
#include "platform/data/Template.h"

namespace cr::test {
namespace {

// Puts the assets root back once the test is over (a base, so it is saved before the load).
struct RootKeeper {
  std::filesystem::path previous = Assets::root();
  ~RootKeeper() { Assets::SetRoot(previous); }
};

class ExampleTemplateTest : private RootKeeper, public SceneFixture {
 protected:
  ExampleTemplateTest() : SceneFixture(LoadProject(std::filesystem::path(CR_SOURCE_DIR) / "assets")) {}
};

TEST_F(ExampleTemplateTest, StartButtonPlaysItsNestedConfettiWhenClicked) {
  auto t = LoadTemplate("templates/examples/StartButton");
  ASSERT_TRUE(t);
  GameObject* button = Instantiate(t, {0, 0, 0}, Quat::identity());
  Tick();
  EXPECT_EQ(button->layer(), LayerMask::NameToLayer("UI"));
  Transform* burst = button->transform()->Find("Burst");
  ASSERT_NE(burst, nullptr);
  auto* particles = burst->gameObject()->GetComponent<ParticleSystem>();
  ASSERT_NE(particles, nullptr);
  EXPECT_EQ(particles->bursts.at(0).count, 80) << "the override replaces the nested template's burst";
  EXPECT_FLOAT_EQ(particles->startLifetime, 1.5f) << "values not overridden come from the nested template";
  EXPECT_FALSE(particles->isPlaying());

  ASSERT_TRUE(button->GetComponent<ScreenControl>()->Click());
  Tick();
  EXPECT_TRUE(particles->isPlaying());
  EXPECT_GT(particles->particleCount(), 0);
}

}  // namespace
}  // namespace cr::test
