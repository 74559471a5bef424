/*
 * Checks how templates are found and listed under the Resources folder and how a scene file
 * becomes live objects. The first fixture writes its own files below root_, while
 * ShippedAssetsTest loads the game's real project and scene. LoadScene takes no scene argument, so
 * a Scene has to exist before it is called.
 */
#include <gtest/gtest.h>

#include "SceneDataFixture.h"
#include "SceneDataTestComponents.h"
#include "platform/scene/GameObject.h"
#include "platform/base/Log.h"
#include "platform/scene/Scene.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"

namespace cr::test {
namespace {

class ResourcesAndSceneTest : public SceneDataFixture {};

TEST_F(ResourcesAndSceneTest, LevelAndBonusTemplatesLoadFromTheResourceFolder) {
  // The level wraps its node in "root" and the bonus is a bare node; both forms load.
  Write("Resources/Levels/Level3.json", R"({"root": {"name": "Level3", "position": [0, 0, 100]}})");
  Write("Resources/Bonus/Bonus1.json", R"({"name": "Bonus1"})");
  auto level = Resources::Load("Levels/Level3");
  auto bonus = Resources::Load("Bonus/Bonus1");
  ASSERT_NE(level, nullptr);
  ASSERT_NE(bonus, nullptr);
  EXPECT_EQ(level->name(), "Level3");
  EXPECT_EQ(bonus->name(), "Bonus1");
  EXPECT_EQ(Resources::Load("Levels/Level3"), level);  // loaded once
  EXPECT_EQ(Resources::Load("Level3"), nullptr);       // only under the folder asked for
  GameObject* root = Instantiate(*level);
  // Instantiate was given no position, so the one written in the file holds.
  EXPECT_EQ(root->transform()->position(), Vec3(0, 0, 100));
}

TEST_F(ResourcesAndSceneTest, FoldersListTheirTemplatesByName) {
  Write("Resources/Levels/Level10.json", "{}");
  Write("Resources/Levels/Level2.json", "{}");
  Write("Resources/Levels/Level1.json", "{}");
  Write("Resources/Levels/notes.txt", "not a template");
  Write("Resources/Levels/Old/Level0.json", "{}");  // a subfolder is not listed
  Write("Resources/Bonus/Bonus1.json", "{}");
  // An existing folder without templates gives an empty list, whereas a missing one throws.
  std::filesystem::create_directories(root_ / "Resources/Empty");

  // Names are sorted as text, so Level10 comes before Level2 because '1' sorts before '2'. Code
  // that needs numeric order must sort the list itself.
  const std::vector<std::string> levels{"Level1", "Level10", "Level2"};
  EXPECT_EQ(Resources::List("Levels/"), levels);
  EXPECT_EQ(Resources::List("Levels"), levels);
  EXPECT_EQ(Resources::List("Bonus"), (std::vector<std::string>{"Bonus1"}));
  EXPECT_TRUE(Resources::List("Empty").empty());
  try {
    Resources::List("Missing/");
    ADD_FAILURE() << "listed a missing folder";
  } catch (const SceneDataError& e) {
    EXPECT_NE(std::string(e.what()).find("Resources/Missing"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("folder not found"), std::string::npos) << e.what();
  }
}

TEST_F(ResourcesAndSceneTest, SceneFileCreatesEveryRootWithRefsBetweenRoots) {
  // A ref path begins with the name of a root object, so Manager can point at another root or at
  // its own child through "Manager/Child".
  Write("scene.json", R"([
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 5, -10], "components": [{"type": "SdTarget"}]},
    {"name": "Manager", "components": [{"type": "SdProbe", "fields": {
       "target": {"ref": "Main Camera"}, "other": {"ref": "Manager/Child"}}}],
     "children": [{"name": "Child"}]}
  ])");
  ASSERT_TRUE(LoadScene());
  GameObject* camera = scene().FindObject("Main Camera");
  GameObject* manager = scene().FindObject("Manager");
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(camera->tag(), "MainCamera");
  EXPECT_EQ(camera->transform()->position(), Vec3(0, 5, -10));
  auto* probe = manager->GetComponent<SdProbe>();
  // The same kind of ref fills both fields: target receives the SdTarget component on the named
  // object, and other receives the object itself.
  EXPECT_EQ(probe->target.get(), camera->GetComponent<SdTarget>());
  EXPECT_EQ(probe->other.get(), manager->transform()->Find("Child")->gameObject());
  EXPECT_EQ(probe->awakes, 1);
}

// The game's own project and scene files.
class ShippedAssetsTest : public ::testing::Test {
 protected:
  // LoadProject moves the static assets root to the source tree, so it is set back to the relative
  // "assets" folder for later tests.
  void TearDown() override { Assets::SetRoot("assets"); }
};

TEST_F(ShippedAssetsTest, ProjectAndSceneLoad) {
  Project project = LoadProject(std::filesystem::path(CR_SOURCE_DIR) / "assets");
  EXPECT_EQ(project.NameToLayer("Default"), 0);
  EXPECT_EQ(project.NameToLayer("Ground"), 6);
  EXPECT_EQ(project.NameToLayer("Pullable"), 7);
  EXPECT_EQ(project.LayerName(8), "Breakable");
  EXPECT_EQ(project.NameToLayer("Player"), 10);
  EXPECT_EQ(project.NameToLayer("Debris"), 11);
  for (const char* tag : {"Destructable", "Player", "Wall", "BrokenWall", "Optimizer", "Robot"})
    EXPECT_TRUE(project.HasTag(tag)) << tag;
  EXPECT_FLOAT_EQ(project.fixedDeltaTime, 0.02f);
  EXPECT_EQ(project.gravity, Vec3(0, -9.81f, 0));
  EXPECT_EQ(Assets::root(), std::filesystem::path(CR_SOURCE_DIR) / "assets");

  Scene scene(project);
  LogCapture log;
  // LoadScene returns false and logs the reason instead of throwing, so the last log line is added
  // to the failure text; back() may not be called when nothing was logged.
  EXPECT_TRUE(LoadScene("scene.json")) << (log.lines().empty() ? "" : log.lines().back().text);
  EXPECT_GT(scene.objectCount(), 0u);
}

}  // namespace
}  // namespace cr::test
