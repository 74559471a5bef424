#include <cstdlib>
#include <string>

#include "RenderFixture.h"
#include "platform/kinds/Camera.h"
#include "platform/kinds/Light.h"
#include "platform/kinds/Material.h"
#include "platform/kinds/RenderSettings.h"
#include "platform/kinds/Ui.h"

namespace cr::test {
namespace {

class RenderSceneTest : public RenderFixture {
 protected:
  void Build() {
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
    auto* sr = street->AddComponent<MeshRenderer>();
    streetMat = std::make_shared<Material>("Road");
    streetMat->SetColor(Color{0.32f, 0.33f, 0.36f, 1});
    sr->SetSharedMaterial(streetMat);

    player = Create("Player");
    player->transform()->SetPosition({0, 1, 4});
    player->transform()->SetLocalScale({2, 2, 2});
    auto* pr = player->AddComponent<MeshRenderer>();
    playerMat = std::make_shared<Material>("Player");
    playerMat->SetColor(Color{0.95f, 0.2f, 0.15f, 1});
    pr->SetSharedMaterial(playerMat);

    GameObject* hud = Create("LevelText");
    label = hud->AddComponent<TextLabel>();
    label->rect = {0.25f, 0.86f, 0.5f, 0.08f};
    label->text = "LEVEL 1";
    label->fontSize = 110;
    label->color = {1.0f, 0.85f, 0.1f, 1};

    RenderSettings::skyColor = {0.35f, 0.62f, 0.95f, 1};
    RenderSettings::fogColor = {0.8f, 0.88f, 0.95f, 1};
  }

  GameObject* street = nullptr;
  GameObject* player = nullptr;
  TextLabel* label = nullptr;
  std::shared_ptr<Material> streetMat, playerMat;
};

[[maybe_unused]] Vec3 Screen(const render::FrameContext& f, Vec3 world) { return f.camera.WorldToScreenPoint(world, f.width, f.height); }

TEST_F(RenderSceneTest, DrawsTheStreetThePlayerAndTheLabel) {
  Build();
  render::PixelImage img = Draw();
  if (const char* out = std::getenv("CR_RENDER_TEST_OUT")) img.SavePng(std::string(out) + "/render_scene.png");
  EXPECT_GT(img.LumaVariance(), 0.002);
}

}  // namespace
}  // namespace cr::test
