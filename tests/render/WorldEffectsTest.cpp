// The effects the renderer draws over the lit scene, on a small scene before a plain sky: the
// outline shows round the objects an outline effect holds and nowhere else, a laser beam is drawn
// from the beam's own start, end and intensity, and a camera shake moves the drawn view by the
// shake's offset while it runs and not at all once it has ended.

#include <cmath>
#include <cstdlib>
#include <string>

#include "RenderFixture.h"
#include "ScreenChecks.h"
#include "platform/kinds/Camera.h"
#include "platform/kinds/CameraShake.h"
#include "platform/kinds/LaserBeam.h"
#include "platform/kinds/LaserBeamGlow.h"
#include "platform/kinds/Light.h"
#include "platform/kinds/Material.h"
#include "platform/kinds/OutlineEffect.h"
#include "platform/kinds/RenderSettings.h"

namespace cr::test {
namespace {

class WorldEffectsTest : public RenderFixture {
 protected:
  WorldEffectsTest() {
    cameraRig = Create("Rig");
    camera = Create("Main Camera", cameraRig->transform());
    camera->SetTag("MainCamera");
    camera->transform()->SetPosition({0, 2, -10});
    camera->AddComponent<Camera>();
    Create("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({50, -30, 0});
    RenderSettings::fog = false;
    // A black wall behind everything: what an effect adds shows against it.
    Box("Backdrop", {0, 2, 6}, {60, 60, 0.2f}, Mat("Backdrop", {0, 0, 0, 1}));
  }
  static std::shared_ptr<Material> Mat(const char* name, Color c) {
    auto m = std::make_shared<Material>(name);
    m->SetColor(c);
    return m;
  }
  GameObject* Box(const char* name, Vec3 at, Vec3 size, std::shared_ptr<Material> m) {
    GameObject* go = Create(name);
    go->transform()->SetPosition(at);
    auto* r = go->AddComponent<MeshRenderer>();
    r->size = size;
    r->SetSharedMaterial(std::move(m));
    return go;
  }
  render::PixelImage DrawAndKeep(const char* name) {
    render::PixelImage img = Draw();
    if (const char* out = std::getenv("CR_RENDER_TEST_OUT")) img.SavePng(std::string(out) + "/" + name + ".png");
    return img;
  }
  // The pixel `pixels` above where the world point lands.
  static Color Above(const render::PixelImage& img, const render::FrameContext& f, Vec3 world, int pixels = 0) {
    Vec3 p = ScreenPoint(f, world);
    return img.At(static_cast<int>(p.x), static_cast<int>(p.y) + pixels);
  }
  static bool Dark(Color c) { return std::max({c.r, c.g, c.b}) < 0.12f; }
  static bool Near(Color a, Color b, float tolerance = 0.12f) {
    return std::fabs(a.r - b.r) < tolerance && std::fabs(a.g - b.g) < tolerance && std::fabs(a.b - b.b) < tolerance;
  }

  GameObject* cameraRig = nullptr;
  GameObject* camera = nullptr;
};

TEST_F(WorldEffectsTest, TheOutlineShowsRoundTheObjectsItHoldsOnly) {
  auto red = Mat("Marked", {0.8f, 0.2f, 0.2f, 1}), blue = Mat("Plain", {0.2f, 0.3f, 0.8f, 1});
  // Two boxes side by side at the camera's height: the top edge of each box's face is at y = 3.
  GameObject* marked = Box("Marked", {-2.5f, 2, 0}, {2, 2, 2}, red);
  GameObject* plain = Box("Plain", {2.5f, 2, 0}, {2, 2, 2}, blue);
  auto* outline = Create("Outline")->AddComponent<OutlineEffect>();
  outline->materials = {red};
  outline->color = {1.0f, 1.0f, 0.0f, 1};
  outline->width = 4;
  outline->Refresh();
  ASSERT_EQ(outline->outlined().size(), 1u);

  const Color yellow{1, 1, 0, 1};
  struct Case {
    const char* name;
    bool showing;
    bool markedOutlined;
  };
  for (Case c : {Case{"showing", true, true}, Case{"switched off", false, false}}) {
    SCOPED_TRACE(c.name);
    outline->SetOutline(c.showing);
    render::PixelImage img = DrawAndKeep(c.showing ? "outline_on" : "outline_off");
    render::FrameContext f = Frame();
    const Vec3 markedEdge = marked->transform()->position() + Vec3{0, 1, -1};
    const Vec3 plainEdge = plain->transform()->position() + Vec3{0, 1, -1};
    // Two pixels above the marked box's top edge: the band, or the backdrop.
    EXPECT_EQ(Near(Above(img, f, markedEdge, 2), yellow), c.markedOutlined);
    EXPECT_TRUE(Dark(Above(img, f, plainEdge, 2))) << "the other box is never outlined";
    EXPECT_TRUE(Dark(Above(img, f, markedEdge, 10))) << "the band is as wide as asked, not wider";
    // The band never covers the object itself.
    EXPECT_TRUE(ShowsColourAt(img, f, marked->transform()->position() + Vec3{0, 0, -1}, red->color()));
  }

  outline->SetOutline(true);
  Scene::Current()->DestroyImmediate(marked);
  render::PixelImage img = Draw();
  EXPECT_TRUE(outline->outlined().empty()) << "a destroyed renderer leaves the set";
  EXPECT_TRUE(Dark(Above(img, Frame(), Vec3{-2.5f, 3, -1}, 2)));
}

TEST_F(WorldEffectsTest, TheBeamIsDrawnFromTheBeamsOwnState) {
  // A beam across the view from x = -4, 4 units long: it ends at x = 0.
  GameObject* emitter = Create("Emitter");
  emitter->transform()->SetPosition({-4, 2, 0});
  emitter->transform()->SetEulerAngles({0, 90, 0});
  auto* beam = emitter->AddComponent<LaserBeam>();
  beam->maxLength = 4;
  beam->width = 0.4f;
  beam->color = {0.1f, 1.0f, 0.1f, 1};
  beam->fadeDuration = 0.25f;
  Tick();
  ASSERT_NEAR(beam->end().x, 0.0f, 1e-4f);

  auto look = [&](const char* name) {
    render::PixelImage img = DrawAndKeep(name);
    render::FrameContext f = Frame();
    struct Seen {
      Color on, past;
    };
    return Seen{Above(img, f, {-2, 2, 0}), Above(img, f, {2, 2, 0})};
  };
  auto firing = look("beam_firing");
  EXPECT_GT(firing.on.g, 0.6f) << "the beam shows along its ray";
  EXPECT_TRUE(Dark(firing.past)) << "nothing past its end";

  // Turned to point down the other way: drawn where the beam now says, not where it was.
  emitter->transform()->SetEulerAngles({0, -90, 0});
  emitter->transform()->SetPosition({4, 2, 0});
  Tick();
  auto turned = look("beam_turned");
  EXPECT_TRUE(Dark(turned.on));
  EXPECT_GT(turned.past.g, 0.6f);

  beam->PrepareShutdown();
  Tick(3);
  ASSERT_GT(beam->intensity(), 0.0f);
  ASSERT_LT(beam->intensity(), 1.0f);
  auto fading = look("beam_fading");
  EXPECT_LT(fading.past.g, turned.past.g) << "dimmer as it fades";
  Tick(30);
  ASSERT_EQ(beam->intensity(), 0.0f);
  EXPECT_TRUE(Dark(look("beam_gone").past));
}

TEST_F(WorldEffectsTest, TheGlowPulsesAroundItsRay) {
  GameObject* emitter = Create("Emitter");
  emitter->transform()->SetPosition({-4, 2, 0});
  emitter->transform()->SetEulerAngles({0, 90, 0});
  auto* glow = emitter->AddComponent<LaserBeamGlow>();
  glow->maxLength = 8;
  glow->glowWidth = 1.0f;
  glow->color = {1.0f, 0.2f, 0.1f, 0.8f};
  Tick();
  render::PixelImage img = Draw();
  render::FrameContext f = Frame();
  Color c = Above(img, f, {0, 2, 0});
  EXPECT_GT(c.r, c.g + 0.3f) << "the glow's colour on its ray";
  // Outside its widest pulse (a unit above the ray) only the backdrop.
  EXPECT_TRUE(Dark(Above(img, f, {0, 3.2f, 0})));
  glow->SetEnabled(false);
  img = Draw();
  EXPECT_TRUE(Dark(Above(img, f, {0, 2, 0}))) << "off: not drawn";
}

TEST_F(WorldEffectsTest, AShakeMovesTheDrawnViewWhileItRunsAndIsGoneAfter) {
  auto* shake = camera->AddComponent<CameraShake>();
  cameraRig->transform()->SetPositionAndRotation({3, 0, 0}, Quat::Euler(0, 20, 0));
  Tick();
  const Vec3 rest = camera->transform()->position();
  shake->ShakeOnce(6.0f, 4.0f, 0.0f, 0.5f);
  Tick(5);
  ASSERT_NE(shake->positionOffset(), Vec3::zero());

  render::FrameContext shaken = renderer_->EffectiveFrame(scene(), kWidth, kHeight);
  const Vec3 moved = cameraRig->transform()->TransformVector(shake->positionOffset());
  EXPECT_NEAR(shaken.camera.position.x, rest.x + moved.x, 1e-4f);
  EXPECT_NEAR(shaken.camera.position.y, rest.y + moved.y, 1e-4f);
  EXPECT_NEAR(shaken.camera.position.z, rest.z + moved.z, 1e-4f);
  EXPECT_EQ(camera->transform()->position(), rest) << "the scene's camera is not moved";
  // The picture follows the shaken view: a box seen through the unshaken view's centre moves.
  Box("Target", rest + camera->transform()->forward() * 10.0f, {0.6f, 0.6f, 0.6f}, Mat("Target", {0.9f, 0.9f, 0.2f, 1}));
  const Vec3 inShaken = shaken.camera.WorldToScreenPoint(rest + camera->transform()->forward() * 10.0f, kWidth, kHeight);
  EXPECT_GT(std::fabs(inShaken.x - kWidth / 2.0f) + std::fabs(inShaken.y - kHeight / 2.0f), 3.0f) << "a visible shake";

  Tick(40);  // past the half second of fade
  ASSERT_EQ(shake->activeShakes(), 0);
  render::FrameContext after = renderer_->EffectiveFrame(scene(), kWidth, kHeight);
  render::FrameContext plain = Frame();
  EXPECT_EQ(after.camera.position, plain.camera.position);
  EXPECT_EQ(after.camera.rotation, plain.camera.rotation);
}

}  // namespace
}  // namespace cr::test
