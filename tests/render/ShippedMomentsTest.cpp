// The shipped game's big moments drawn offscreen: the player climbing a building on the first
// street, the punch in slow motion throwing the robot, and the laser that stops a player too small
// to punch. Each picture is checked against the scene (what must show is where the camera puts it);
// with CR_RENDER_TEST_OUT set the pictures are kept (docs/climbing.png and docs/punch.png come
// from here).

#include <cstdlib>
#include <memory>
#include <string>

#include "ScreenChecks.h"
#include "city/BuildingScript.h"
#include "finale/FinaleFixture.h"
#include "platform/kinds/Camera.h"
#include "platform/kinds/LaserBeam.h"
#include "platform/kinds/Material.h"
#include "platform/render/OffscreenTarget.h"
#include "platform/render/RenderSurface.h"
#include "platform/render/Renderer.h"
#include "player/TouchHelper.h"

namespace cr::test {
namespace {

class ShippedMomentsTest : public FinaleFixture {
 protected:
  static constexpr int kWidth = 540, kHeight = 960;

  ShippedMomentsTest() {
    Screen::width = kWidth;
    Screen::height = kHeight;
  }
  ~ShippedMomentsTest() override {
    Screen::width = oldWidth_;
    Screen::height = oldHeight_;
  }
  static void SetUpTestSuite() {
    surface_ = render::RenderSurface::Open(render::RenderSurface::Kind::Offscreen, "test", kWidth, kHeight);
    renderer_ = std::make_unique<render::Renderer>();
    target_ = std::make_unique<render::OffscreenTarget>(kWidth, kHeight);
  }
  static void TearDownTestSuite() {
    target_.reset();
    renderer_.reset();
    surface_.reset();
  }
  render::PixelImage Draw(const char* name) {
    target_->Bind();
    renderer_->Render(*scene_, kWidth, kHeight);
    render::PixelImage img = target_->Read();
    if (const char* out = std::getenv("CR_RENDER_TEST_OUT")) img.SavePng(std::string(out) + "/" + name + ".png");
    return img;
  }
  render::FrameContext Frame() { return renderer_->EffectiveFrame(*scene_, kWidth, kHeight); }
  void Hold(float share) { SetTouch(0, {Screen::width * share, Screen::height * 0.3f}, true); }
  // The player put at the punch position and made ready, as arriving there does.
  void ArriveReady(float size) {
    PlayerMovement& p = *Player();
    p.SetSize(size, 0.01f);
    RunSeconds(0.1f);
    p.transform()->SetPosition(Level()->_punchPosition->position());
    p.currentState = moveState::punchReady;
    p.StopRB();
    Level()->SetCameraToPunch(1);
    Robot()->ActivateRobotPunch();
    Anim()->SetPunchIdle();
  }
  static Color ColourOf(const char* material) { return MaterialLibrary::Get(material)->color(); }

  static inline std::unique_ptr<render::RenderSurface> surface_;
  static inline std::unique_ptr<render::Renderer> renderer_;
  static inline std::unique_ptr<render::OffscreenTarget> target_;
  int oldWidth_ = Screen::width, oldHeight_ = Screen::height;
};

// Where the climbing picture is taken from, against the climber: across the street, up, back down
// the road; and how far ahead of the climber it looks.
constexpr float kShotAcross = 14.0f, kShotUp = 14.0f, kShotBack = 40.0f, kShotAhead = 12.0f;

TEST_F(ShippedMomentsTest, ClimbingABuilding) {
  Play();
  PlayerMovement* p = Player();
  p->SetSize(5.0f, 0.2f);
  Tick(30);
  Hold(1.0f);
  for (int n = 0; n < 600 && p->currentState != moveState::climb; ++n) Tick();
  ASSERT_EQ(p->currentState, moveState::climb);
  // Well up the wall, still climbing.
  const float startY = p->transform()->position().y;
  for (int n = 0; n < 120 && p->currentState == moveState::climb && p->transform()->position().y < startY + 5.0f; ++n) Tick();
  ASSERT_EQ(p->currentState, moveState::climb);
  ASSERT_TRUE(Anim()->animator->currentStateName().starts_with("Climb"));
  // The follow camera looks along the wall; this picture is taken from across the street, back
  // down the road, so the street's rows and the climbed face both show.
  const Vec3 at = p->transform()->position();
  const float side = at.x > 0.0f ? 1.0f : -1.0f;
  Transform* cam = Camera::main()->transform();
  const Vec3 eye = at + Vec3{-side * kShotAcross, kShotUp, -kShotBack};
  cam->SetPositionAndRotation(eye, Quat::LookRotation(at + Vec3{0, p->currentSize, kShotAhead} - eye));
  render::PixelImage img = Draw("climbing");
  render::FrameContext f = Frame();
  // The climber's body, a size's height above its feet, in the player's colour.
  const Vec3 chest = p->transform()->position() + Vec3{0, p->currentSize * 1.0f, 0};
  EXPECT_TRUE(ShowsColourAt(img, f, chest, ColourOf("Player"), 0.08f));
}

TEST_F(ShippedMomentsTest, ThePunchInSlowMotion) {
  Play();
  ArriveReady(Level()->tresholdPlayerSize + 2.0f);
  Tick(1);
  PunchMinigame& m = *Minigame();
  ASSERT_TRUE(m.isPunchStarted);
  for (int frames = 0; m.isPunchStarted && frames < 1000; ++frames) {
    if (frames % 8 == 0) Input::Tap({270, 480});
    Tick(1);
  }
  // The fist lands and the world starts to slow down: a few frames into the slow motion.
  for (int n = 0; n < 600 && !(Time::timeScale < 0.995f); ++n) Tick(1);
  ASSERT_LT(Time::timeScale, 0.995f);
  Tick(6);
  ASSERT_LT(Time::timeScale, 1.0f);
  render::PixelImage img = Draw("punch");
  render::FrameContext f = Frame();
  EXPECT_TRUE(ShowsColourAt(img, f, Robot()->hitRb->transform()->position(), ColourOf("Robot"), 0.08f))
      << "the robot's chest where the camera puts it";
}

TEST_F(ShippedMomentsTest, TheLaserStopsAPlayerTooSmallToPunch) {
  Play();
  ArriveReady(1.0f);
  LaserBeam* beam = nullptr;
  for (int n = 0; n < 60 * 12 && !beam; ++n) {
    Tick(1);
    for (GameObject* go : scene_->objects())
      if (go && go->activeInHierarchy())
        if (auto* b = go->GetComponent<LaserBeam>(); b && b->enabled() && b->intensity() > 0.9f) beam = b;
  }
  ASSERT_NE(beam, nullptr) << "the robot never fired";
  Tick(2);
  render::PixelImage img = Draw("laser");
  render::FrameContext f = Frame();
  // Halfway along the beam: the beam's own colour, whitened at its core.
  const Vec3 mid = (beam->start() + beam->end()) * 0.5f;
  const Vec3 at = ScreenPoint(f, mid);
  ASSERT_GT(at.z, 0.0f);
  const Color c = img.At(static_cast<int>(at.x), static_cast<int>(at.y));
  EXPECT_GT(c.r, 0.8f) << "pixel (" << at.x << ", " << at.y << ") is " << c.r << ", " << c.g << ", " << c.b;
}

}  // namespace
}  // namespace cr::test
