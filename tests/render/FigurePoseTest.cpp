// Figures in the window show their animator state as a pose: each state of the player's and the
// people's animators reads as the act it names, and the pose reaches the picture.

#include <cmath>
#include <filesystem>

#include "RenderFixture.h"
#include "ScreenChecks.h"
#include "platform/data/Assets.h"
#include "platform/kinds/Animator.h"
#include "platform/kinds/Camera.h"
#include "platform/kinds/Light.h"
#include "platform/kinds/Material.h"
#include "platform/render/FigurePose.h"

namespace cr::test {
namespace {

using Kind = render::FigurePose::Kind;

// Checks poses at two levels: the numbers FigurePose returns for a state name at a given time,
// then the pixels of a drawn figure whose animator plays that state. The number tests call For and
// KindOf directly and need no scene. The picture test goes through Play, a tick and Draw, then
// looks for the figure's hue just above its head. Arm pitch is in degrees with 90 straight ahead,
// so ArmsUp wants both arms past 120, well above the shoulders.
bool ArmsUp(const render::FigurePose& p) { return p.armPitch[0] > 120.0f && p.armPitch[1] > 120.0f; }

TEST(FigurePoseTest, EveryAnimatorStateShowsTheActItNames) {
  struct Case {
    const char* state;
    Kind kind;
    bool (*looks)(const render::FigurePose&);
    const char* what;
  };
  // States can share a kind and still be checked differently: SweepFall must also be tilted,
  // Falling need not. The PunchIdle range of 50 to 110 stays under the 120 of ArmsUp, which keeps
  // a guard apart from a climb.
  const Case cases[] = {
      {"running", Kind::Run, [](const render::FigurePose& p) { return p.lean > 5.0f; }, "leans into the run"},
      {"StandardWalk", Kind::Walk, [](const render::FigurePose& p) { return !ArmsUp(p); }, "arms at the sides"},
      {"ClimbFront", Kind::Climb, ArmsUp, "reaches up the wall"},
      {"ClimbSide", Kind::Climb, ArmsUp, "reaches up the wall"},
      {"Jump", Kind::Jump, [](const render::FigurePose& p) { return ArmsUp(p) && p.legPitch[0] != p.legPitch[1]; },
       "arms thrown up, legs apart"},
      {"PunchIdle", Kind::Guard,
       [](const render::FigurePose& p) { return p.armPitch[0] > 50 && p.armPitch[0] < 110 && p.armPitch[1] > 50 && p.armPitch[1] < 110; },
       "both fists up in front"},
      {"Fight", Kind::Guard, [](const render::FigurePose& p) { return !ArmsUp(p); }, "a guard"},
      {"Punch", Kind::Punch,
       [](const render::FigurePose& p) { return std::fabs(p.armPitch[1] - 90.0f) < 10.0f && p.armPitch[0] < p.armPitch[1]; },
       "the right fist straight ahead"},
      {"SweepFall", Kind::Fall, [](const render::FigurePose& p) { return ArmsUp(p) && p.tilt != 0.0f; }, "flails, tipped over"},
      {"Falling", Kind::Fall, ArmsUp, "flails"},
      {"Dance", Kind::Dance, ArmsUp, "waves both arms over the head"},
      {"Sitting", Kind::Sit, [](const render::FigurePose& p) { return p.legPitch[0] > 80 && p.bob < 0; }, "legs ahead, lower"},
      {"Balcony", Kind::Lean, [](const render::FigurePose& p) { return p.lean > 15.0f; }, "leans on the rail"},
      {"Idle", Kind::Idle, [](const render::FigurePose& p) { return !ArmsUp(p) && p.lean == 0.0f; }, "stands"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    const render::FigurePose p = render::FigurePose::For(c.state, 0.2f);
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_TRUE(c.looks(p)) << c.what;
  }
}

TEST(FigurePoseTest, StridesAlternateAndCrowdsAreOutOfStep) {
  // Half a stride apart the legs have swapped; a different phase is a different moment.
  for (const char* state : {"running", "WalkingF", "ClimbFront"}) {
    SCOPED_TRACE(state);
    // Seconds for one full stride: about 0.71 running, 1.11 walking and 0.8 climbing. The rates
    // must match those FigurePose uses, or the two samples below are no longer half a stride
    // apart. A kind other than Run or Walk gets the climbing rate.
    const float cycle = render::FigurePose::KindOf(state) == Kind::Run ? 1.0f / 1.4f
                        : render::FigurePose::KindOf(state) == Kind::Walk ? 1.0f / 0.9f
                                                                           : 1.0f / 1.25f;
    // A quarter and three quarters of the way through, the legs are well apart, as the 20 degree
    // check confirms; with both legs level the swap checks would hold trivially.
    const render::FigurePose a = render::FigurePose::For(state, cycle * 0.25f);
    const render::FigurePose b = render::FigurePose::For(state, cycle * 0.75f);
    EXPECT_NEAR(a.legPitch[0], b.legPitch[1], 1e-3f);
    EXPECT_NEAR(a.legPitch[1], b.legPitch[0], 1e-3f);
    EXPECT_GT(std::fabs(a.legPitch[0] - a.legPitch[1]), 20.0f);
    EXPECT_NE(render::FigurePose::For(state, 0.1f, 0.0f).legPitch[0], render::FigurePose::For(state, 0.1f, 0.3f).legPitch[0]);
  }
}

class FigureInPictureTest : public RenderFixture {
 protected:
  // The old root is kept before SetRoot replaces it and put back in the destructor, because tests
  // in the same program share it.
  FigureInPictureTest() : oldRoot_(Assets::root()) {
    Assets::SetRoot(std::filesystem::path(CR_SOURCE_DIR) / "assets");
    GameObject* cam = Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0, 1, -6});
    cam->AddComponent<Camera>();
    Create("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({50, -30, 0});
    GameObject* backdrop = Create("Backdrop");
    backdrop->transform()->SetPosition({0, 1, 4});
    auto* wall = backdrop->AddComponent<MeshRenderer>();
    wall->size = {40, 40, 0.2f};
    // A black pixel counts as a third of each channel, while the figure's colour is 1.0 / 1.4 =
    // 0.71 blue, so black can't pass for the figure at a tolerance of 0.1.
    auto black = std::make_shared<Material>("Black");
    black->SetColor(Color{0, 0, 0, 1});
    wall->SetSharedMaterial(black);
  }
  ~FigureInPictureTest() override { Assets::SetRoot(oldRoot_); }
  std::filesystem::path oldRoot_;
};

TEST_F(FigureInPictureTest, TheClimbersHandsShowAboveItsHeadAndTheRunnersDoNot) {
  // The player's figure, 2 high with its feet at y = 0, seen from behind as the game's camera sees it.
  GameObject* model = Create("Model");
  model->transform()->SetPosition({0, 1, 0});
  auto* r = model->AddComponent<MeshRenderer>();
  r->mesh = "Player";
  r->size = {1, 2, 1};
  auto blue = std::make_shared<Material>("Blue");
  blue->SetColor(Color{0.1f, 0.3f, 1.0f, 1});
  r->SetSharedMaterial(blue);
  auto* anim = model->AddComponent<Animator>();
  anim->controller = AnimatorController::Load("Player");
  Tick();
  // Anywhere along a line just above the top of the head, as wide as the shoulders reach.
  auto handsOverHead = [&](const render::PixelImage& img) {
    // One matching sample is enough, because a hand covers only part of the line. The head ends at
    // 2.0, so 2.06 just clears it.
    for (float x = -0.7f; x <= 0.7f; x += 0.02f)
      if (ShowsColourAt(img, Frame(), {x, 2.06f, 0}, blue->color(), 0.1f)) return true;
    return false;
  };
  struct Case {
    const char* state;
    bool handsOverHead;
  };
  // The expected answers alternate, so a pose left over from the case before fails the next one.
  for (Case c : {Case{"ClimbFront", true}, Case{"running", false}, Case{"Jump", true}, Case{"Idle", false}}) {
    SCOPED_TRACE(c.state);
    anim->Play(c.state);
    Tick();
    render::PixelImage img = Draw();
    EXPECT_EQ(handsOverHead(img), c.handsOverHead);
    // Backs up the false cases: a figure that was not drawn at all would show no hands either.
    EXPECT_TRUE(ShowsColourAt(img, Frame(), {0, 1.25f, 0}, blue->color(), 0.1f)) << "the body itself";
  }
}

}  // namespace
}  // namespace cr::test
