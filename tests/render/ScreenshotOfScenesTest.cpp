// Screenshots of scenes loaded from scene data, checked against the scene: the street, the player
// and the HUD's level label are where the camera must show them.

#include <cstdlib>
#include <string>

#include "RenderFixture.h"
#include "TempDir.h"
#include "ScreenChecks.h"
#include "core/GameManager.h"
#include "platform/data/Assets.h"
#include "platform/data/Project.h"
#include "platform/data/SceneLoader.h"
#include "platform/data/Settings.h"
#include "platform/kinds/Input.h"
#include "platform/kinds/Material.h"
#include "platform/kinds/Ui.h"
#include "platform/kinds/UiLayout.h"
#include "ui/UIManager.h"

namespace cr::test {
namespace {

class ScreenshotOfScenesTest : public RenderFixture {
 protected:
  ScreenshotOfScenesTest() : RenderFixture(Project{}), oldRoot_(Assets::root()) {}
  ~ScreenshotOfScenesTest() override {
    Assets::SetRoot(oldRoot_);
    MaterialLibrary::Clear();
  }

  // Loads the assets folder's scene into a fresh scene and plays `frames` frames.
  void LoadAndPlay(const std::string& folder, int frames) {
    MaterialLibrary::Clear();
    engine_.reset();
    scene_.reset();
    scene_ = std::make_unique<Scene>(LoadProject(std::string(CR_SOURCE_DIR) + "/" + folder));
    ASSERT_TRUE(LoadScene("scene.json"));
    engine_ = std::make_unique<Engine>(*scene_);
    engine_->RunFrames(frames);
  }

  // The first active, interactable control on the before-game screen, or null while it is hidden.
  ScreenControl* StartControl() {
    UIManager* ui = UIManager::Instance();
    if (!ui || !ui->_beforeGame || !ui->_beforeGame->activeInHierarchy()) return nullptr;
    for (ScreenControl* c : ui->_beforeGame->GetComponentsInChildren<ScreenControl>())
      if (c->interactable && c->enabled()) return c;
    return nullptr;
  }

  void ExpectStreetPlayerAndLevelLabel(const char* shotName) {
    render::PixelImage img = Draw();
    if (const char* out = std::getenv("CR_RENDER_TEST_OUT")) img.SavePng(std::string(out) + "/" + shotName + ".png");
    render::FrameContext f = Frame();
    EXPECT_GT(img.LumaVariance(), 0.002) << "the picture is blank";

    // The player: the centre of its first renderer, in its material's colour.
    GameObject* player = nullptr;
    for (GameObject* go : scene().objects())
      if (go && go->activeInHierarchy() && go->CompareTag("Player")) player = go;
    ASSERT_NE(player, nullptr) << "no object tagged Player";
    auto* body = player->GetComponentInChildren<MeshRenderer>();
    ASSERT_TRUE(body && body->sharedMaterial());
    Vec3 p = body->transform()->position();
    EXPECT_TRUE(ShowsColourAt(img, f, p, body->sharedMaterial()->color())) << "the player";

    // The street: the ground under the player, a little ahead and to its right, in its colour.
    const MeshRenderer* street = nullptr;
    const int ground = scene().project().NameToLayer("Ground");
    for (GameObject* go : scene().objects())
      if (go && go->activeInHierarchy() && go->layer() == ground)
        if (auto* r = go->GetComponent<MeshRenderer>(); r && r->sharedMaterial()) {
          Vec3 c = go->transform()->position(), half = Vec3::Scale(go->transform()->lossyScale(), r->size) * 0.5f;
          if (std::fabs(p.x - c.x) < half.x && std::fabs(p.z - c.z) < half.z) street = r;
        }
    ASSERT_NE(street, nullptr) << "no ground renderer under the player";
    Vec3 c = street->transform()->position();
    float top = c.y + street->transform()->lossyScale().y * street->size.y * 0.5f;
    EXPECT_TRUE(ShowsColourAt(img, f, {p.x + 1.2f, top, p.z + 5.0f}, street->sharedMaterial()->color(), 0.08f))
        << "the street";

    // The level label: its colour inside its rectangle, none beside it.
    TextLabel* level = nullptr;
    for (GameObject* go : scene().objects())
      if (go && go->activeInHierarchy())
        if (auto* t = go->GetComponent<TextLabel>(); t && t->enabled() && t->text.rfind("LEVEL ", 0) == 0) level = t;
    ASSERT_NE(level, nullptr) << "no label showing LEVEL n";
    level->SetEnabled(false);
    render::PixelImage without = Draw();
    level->SetEnabled(true);
    LabelPixels text = LabelFootprint(img, without, *level);
    EXPECT_GT(text.inside, 200) << "the level label";
    EXPECT_EQ(text.outside, 0) << "the level label's colour outside its rectangle";
  }

  std::filesystem::path oldRoot_;
  std::unique_ptr<Engine> engine_;
};

TEST_F(ScreenshotOfScenesTest, TheDemoStreet) {
  LoadAndPlay("tests/render/assets", 30);
  ExpectStreetPlayerAndLevelLabel("demo_street");
}

// Level 1 of the game over a fresh data folder: a finger taps the start button where it is drawn,
// the game plays for two seconds, and the picture shows the street, the runner and "LEVEL 1".
TEST_F(ScreenshotOfScenesTest, LevelOneInPlay) {
  struct DataFolder {
    TempDir dir{"cr_render_level1"};
    bool open = Settings::Open(dir.path());
    ~DataFolder() { Settings::Close(); }
  } data;
  ASSERT_TRUE(data.open);
  LoadAndPlay("assets", 0);
  ScreenControl* start = nullptr;
  for (int i = 0; i < 120 && !(start = StartControl()); ++i) engine_->RunFrames(1);
  ASSERT_NE(start, nullptr) << "the before-game screen never showed its start control";
  const PixelRect r = UiLayout::ScreenRectOf(*start);
  Input::Tap({r.x + r.w * 0.5f, r.y + r.h * 0.5f});
  engine_->RunFrames(120);
  EXPECT_TRUE(GameManager::CanPlay) << "the tap on the start button did not start the level";
  EXPECT_EQ(StartControl(), nullptr) << "the before-game screen still shows";
  ExpectStreetPlayerAndLevelLabel("level1");
}

}  // namespace
}  // namespace cr::test
