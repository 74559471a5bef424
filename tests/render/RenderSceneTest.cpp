// The renderer on a small street scene drawn offscreen: what the camera must show is where it
// shows it, material colours are read every frame, draw calls follow mesh × material pairs.

#include <cstdlib>
#include <string>

#include <fstream>

#include "RenderFixture.h"
#include "TempDir.h"
#include "ScreenChecks.h"
#include "platform/kinds/Camera.h"
#include "platform/kinds/Light.h"
#include "platform/kinds/Material.h"
#include "platform/kinds/RenderSettings.h"
#include "platform/kinds/Ui.h"

namespace cr::test {
namespace {

class RenderSceneTest : public RenderFixture {
 protected:
  RenderSceneTest() {
    GameObject* cam = Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0, 7, -12});
    cam->transform()->SetEulerAngles({22, 0, 0});
    cam->AddComponent<Camera>();
    GameObject* sun = Create("Sun");
    sun->transform()->SetEulerAngles({50, -30, 0});
    sun->AddComponent<Light>();

    street = Create("Street");
    street->transform()->SetPosition({0, -0.5f, 60});
    street->transform()->SetLocalScale({12, 1, 160});
    streetMat = Mat("Road", {0.32f, 0.33f, 0.36f, 1});
    street->AddComponent<MeshRenderer>()->SetSharedMaterial(streetMat);

    player = Create("Player");
    player->transform()->SetPosition({0, 1, 4});
    player->transform()->SetLocalScale({2, 2, 2});
    playerMat = Mat("Player", {0.95f, 0.2f, 0.15f, 1});
    player->AddComponent<MeshRenderer>()->SetSharedMaterial(playerMat);

    label = Create("LevelText")->AddComponent<TextLabel>();
    label->anchor = {0.5f, 0.9f};  // the middle half of the screen's width, 0.86..0.94 of its height
    label->size = {540.0f, 153.6f};
    label->text = "LEVEL 1";
    label->fontSize = 110;
    label->color = {1.0f, 0.85f, 0.1f, 1};

    RenderSettings::skyColor = {0.35f, 0.62f, 0.95f, 1};
    RenderSettings::fogColor = {0.8f, 0.88f, 0.95f, 1};
  }
  static std::shared_ptr<Material> Mat(const char* name, Color c) {
    auto m = std::make_shared<Material>(name);
    m->SetColor(c);
    return m;
  }
  render::PixelImage DrawAndKeep(const char* name) {
    render::PixelImage img = Draw();
    if (const char* out = std::getenv("CR_RENDER_TEST_OUT")) img.SavePng(std::string(out) + "/" + name + ".png");
    return img;
  }

  GameObject* street = nullptr;
  GameObject* player = nullptr;
  TextLabel* label = nullptr;
  std::shared_ptr<Material> streetMat, playerMat;
};

TEST_F(RenderSceneTest, ShowsTheStreetThePlayerAndTheLabelWhereTheCameraMust) {
  render::PixelImage img = DrawAndKeep("street_player_label");
  render::FrameContext f = Frame();
  EXPECT_GT(img.LumaVariance(), 0.002) << "the picture is blank";
  EXPECT_TRUE(ShowsColourAt(img, f, player->transform()->position(), playerMat->color()));
  // The street to the right of the player (the sun throws the shadow to the left) and far ahead.
  EXPECT_TRUE(ShowsColourAt(img, f, {3.5f, 0.0f, 4.0f}, streetMat->color()));
  EXPECT_TRUE(ShowsColourAt(img, f, {-3.0f, 0.0f, 40.0f}, streetMat->color(), 0.08f));
  // Above the far end of the street: the sky, a little above the horizon's fog colour.
  EXPECT_TRUE(ShowsColourAt(img, f, {0.0f, 30.0f, 300.0f}, Color::Lerp(RenderSettings::fogColor, RenderSettings::skyColor, 0.25f), 0.05f));
  EXPECT_FALSE(ShowsColourAt(img, f, {3.5f, 0.0f, 4.0f}, playerMat->color()));

  label->SetEnabled(false);
  render::PixelImage without = Draw();
  LabelPixels text = LabelFootprint(img, without, *label);
  EXPECT_GT(text.inside, 300);
  EXPECT_EQ(text.outside, 0);
}

TEST_F(RenderSceneTest, AMaterialColourWrittenShowsInTheNextFrame) {
  Draw();
  playerMat->SetColor(Color{0.2f, 0.85f, 0.3f, 1});
  render::PixelImage img = Draw();
  EXPECT_TRUE(ShowsColourAt(img, Frame(), player->transform()->position(), playerMat->color()));
}

TEST_F(RenderSceneTest, InactiveObjectsAndDisabledRenderersAreNotDrawn) {
  struct Case {
    const char* name;
    void (*hide)(GameObject*);
  };
  const Case cases[] = {
      {"inactive object", [](GameObject* go) { go->SetActive(false); }},
      {"disabled renderer", [](GameObject* go) { go->GetComponent<MeshRenderer>()->SetEnabled(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player->SetActive(true);
    player->GetComponent<MeshRenderer>()->SetEnabled(true);
    c.hide(player);
    render::PixelImage img = Draw();
    EXPECT_EQ(stats_.drawnObjects, 1);  // the street only
    EXPECT_TRUE(ShowsColourAt(img, Frame(), player->transform()->position() - Vec3{0, 0.9f, 0}, streetMat->color()));
  }
}

TEST_F(RenderSceneTest, DrawCallsFollowMeshAndMaterialPairsNotObjects) {
  auto blue = Mat("Blue", {0.2f, 0.3f, 0.9f, 1});
  struct Case {
    int boxes;  // added to those of the cases before
  };
  int made = 0;
  for (Case c : {Case{10}, Case{290}}) {
    SCOPED_TRACE(c.boxes);
    for (int i = 0; i < c.boxes; ++i) {
      GameObject* go = Create("Crate");
      go->transform()->SetPosition({static_cast<float>(i % 10) - 4.5f, 0.25f, 8.0f + static_cast<float>(i / 10)});
      go->transform()->SetLocalScale({0.5f, 0.5f, 0.5f});
      auto* r = go->AddComponent<MeshRenderer>();
      r->SetSharedMaterial(i % 2 ? blue : playerMat);
      if (i % 5 == 0) r->shape = MeshShape::Sphere;
    }
    made += c.boxes;
    Draw();
    // Street box × road, box × player, box × blue, sphere × player, sphere × blue.
    EXPECT_EQ(stats_.sceneDrawCalls, 5);
    EXPECT_EQ(stats_.drawnObjects, 2 + made);
  }
}

TEST_F(RenderSceneTest, AnImageShowsItsFilledPartOnly) {
  auto* bar = Create("Bar")->AddComponent<Image>();
  bar->anchor = {0.1f, 0.05f};  // from 0.1 to 0.9 of the width, 0.05..0.09 of the height
  bar->pivot = {0.0f, 0.0f};
  bar->size = {864.0f, 76.8f};
  bar->color = {0.1f, 0.9f, 0.2f, 1};
  bar->SetFillAmount(0.5f);
  render::PixelImage img = DrawAndKeep("image_fill");
  auto at = [&](float share) {
    return img.At(static_cast<int>((0.1f + 0.8f * share) * kWidth), static_cast<int>(0.07f * kHeight));
  };
  Color filled = at(0.25f), empty = at(0.75f);
  EXPECT_GT(filled.g, 0.8f);
  EXPECT_LT(filled.r, 0.2f);
  EXPECT_LT(empty.g, 0.6f) << "the part past the fill is drawn";
}

TEST_F(RenderSceneTest, AWorldPointProjectsWhereItIsDrawn) {
  // A small white marker far to the side: its projection must land on white pixels.
  GameObject* marker = Create("Marker");
  marker->transform()->SetPosition({-4, 1.5f, 12});
  marker->transform()->SetLocalScale({0.6f, 0.6f, 0.6f});
  marker->AddComponent<MeshRenderer>()->SetSharedMaterial(Mat("Marker", {0.1f, 0.2f, 1.0f, 1}));
  render::PixelImage img = Draw();
  render::FrameContext f = Frame();
  EXPECT_TRUE(ShowsColourAt(img, f, marker->transform()->position(), {0.1f, 0.2f, 1.0f, 1}, 0.1f));
  EXPECT_FALSE(ShowsColourAt(img, f, marker->transform()->position() + Vec3{1.2f, 0, 0}, {0.1f, 0.2f, 1.0f, 1}, 0.1f));
}

TEST_F(RenderSceneTest, TheThemesSkyMaterialPaintsTheSky) {
  // A theme writes its sky into the shared "Sky" material: the top of the picture, all sky, leans to
  // its high colour, and follows it when the next theme writes another.
  TempDir dir("cr_render_sky");
  const auto file = dir.path() / "materials.json";
  std::ofstream(file) << R"({"Sky": {"colors": {"_SkyColorLow": [0.8, 0.8, 0.8, 1], "_SkyColorHigh": [0.6, 0.1, 0.7, 1]}}})";
  MaterialLibrary::Load(file);
  RenderSettings::fog = false;
  const Color purple{0.6f, 0.1f, 0.7f, 1}, green{0.1f, 0.7f, 0.2f, 1};
  auto top = [&] {
    render::PixelImage img = Draw();
    return img.At(kWidth / 2, kHeight - 2);
  };
  const Color underPurple = top();
  MaterialLibrary::Get("Sky")->SetColor("_SkyColorHigh", green);
  const Color underGreen = top();
  MaterialLibrary::Clear();
  EXPECT_GT(underPurple.b, underPurple.g + 0.1f);
  EXPECT_GT(underPurple.r, underPurple.g + 0.1f);
  EXPECT_GT(underGreen.g, underGreen.r + 0.1f);
  EXPECT_GT(underGreen.g, underGreen.b + 0.1f);
}

}  // namespace
}  // namespace cr::test
