/*
 * Checks the tween system: the ease functions on their own, then tweens and delayed calls driven
 * by engine ticks. A tween reads its start through a getter when it begins moving, writes eased
 * values through a setter on each update, and reports through update and completion callbacks. The
 * handle that Tweens returns configures or kills it and goes inert once the tween has ended. The
 * later tests bend that order: callbacks kill, create or throw while the list is being walked,
 * linked objects are destroyed, and old handles meet reused slots. Unless a test sets its own
 * frame length, 60 ticks are one real second.
 */
#include "platform/time/Tween.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "SceneFixture.h"
#include "platform/base/Log.h"

namespace cr::test {
namespace {

// A float that a tween drives, counting the writes.
struct Value {
  // The functions below capture this object's address, so a Value must stay where it is and
  // outlive the tween that drives it.
  float v = 0.0f;
  int writes = 0;
  std::function<float()> get() {
    return [this] { return v; };
  }
  std::function<void(float)> set() {
    return [this](float x) {
      v = x;
      ++writes;
    };
  }
};

class TweenTest : public SceneFixture {
 protected:
  TweenManager& tweens() { return scene().tweens(); }
  Tween FloatTo(Value& value, float end, float duration) {
    // Goes through the static Tweens calls, which reach the fixture's scene. Tests that build a
    // second scene call that scene's manager directly.
    return Tweens::To(value.get(), value.set(), end, duration);
  }
};

// --- eases ----------------------------------------------------------------------------------

TEST(EaseTest, EveryEaseStartsAtZeroAndEndsExactlyAtOne) {
  // Walks the enum by number up to OutBounce, so an ease declared after that one would not be
  // covered until this bound moves.
  for (int e = 0; e <= static_cast<int>(Ease::OutBounce); ++e) {
    SCOPED_TRACE(e);
    // Compared exactly, because any error at the ends would leave a finished tween just beside its
    // target.
    EXPECT_EQ(Evaluate(static_cast<Ease>(e), 0.0f), 0.0f);
    EXPECT_EQ(Evaluate(static_cast<Ease>(e), 1.0f), 1.0f);
    // Outside 0..1 the progress is clamped.
    EXPECT_EQ(Evaluate(static_cast<Ease>(e), -0.5f), 0.0f);
    EXPECT_EQ(Evaluate(static_cast<Ease>(e), 1.5f), 1.0f);
  }
}

TEST(EaseTest, ValuesAlongTheWay) {
  struct Case {
    Ease ease;
    float t, expected;
  };
  // Out eases mirror the in eases: OutQuad(0.5) = 1 - 0.25. InOut eases fit a half-size copy into
  // each half: InOutExpo(0.25) is half of InExpo(0.5), and as InExpo is 2^(10(t - 1)), that is
  // 1/32 / 2 = 1/64. InOutCubic(0.25) is likewise half of InCubic(0.5), 0.125 / 2 = 0.0625.
  const Case cases[] = {
      {Ease::Linear, 0.3f, 0.3f},
      {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InOutQuad, 0.75f, 0.875f},
      {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InOutCubic, 0.5f, 0.5f},
      {Ease::InOutCubic, 0.25f, 0.0625f},
      {Ease::InQuart, 0.5f, 0.0625f},
      {Ease::OutQuart, 0.5f, 0.9375f},
      {Ease::InSine, 0.5f, 1.0f - 0.70710678f},
      {Ease::OutSine, 0.5f, 0.70710678f},
      {Ease::InOutSine, 0.5f, 0.5f},
      {Ease::InExpo, 0.5f, 1.0f / 32.0f},
      {Ease::OutExpo, 0.5f, 1.0f - 1.0f / 32.0f},
      {Ease::InOutExpo, 0.5f, 0.5f},
      // Back dips below 0 (in) or overshoots 1 (out) with the classic 1.70158 overshoot.
      {Ease::InBack, 0.5f, 0.125f * 2.70158f - 0.25f * 1.70158f},
      {Ease::OutBack, 0.5f, 1.0f - (0.125f * 2.70158f - 0.25f * 1.70158f)},
      {Ease::InOutBack, 0.5f, 0.5f},
      {Ease::InOutBack, 0.25f, 0.125f * (3.5949095f * 0.5f - 2.5949095f)},  // overshoot 1.70158 * 1.525
      {Ease::InOutSine, 0.25f, 0.5f * (1.0f - 0.70710678f)},
      {Ease::InOutExpo, 0.25f, 1.0f / 64.0f},
      {Ease::InOutQuart, 0.25f, 1.0f / 32.0f},
      {Ease::InOutQuart, 0.75f, 1.0f - 1.0f / 32.0f},
      // Bounce: the first arc ends at t = 1/2.75 with value 1.
      {Ease::OutBounce, 1.0f / 2.75f, 1.0f},
      {Ease::OutBounce, 0.5f, 7.5625f * (0.5f - 1.5f / 2.75f) * (0.5f - 1.5f / 2.75f) + 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ease));
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f);
  }
}

TEST(EaseTest, DefaultEaseIsSmoothAndMonotonic) {
  float previous = 0.0f;
  for (int i = 1; i <= 100; ++i) {
    float v = Evaluate(kDefaultEase, i / 100.0f);
    // Together with the upper limit this rules out a default that swings back or overshoots, as
    // the Back and Bounce eases do.
    EXPECT_GE(v, previous);
    EXPECT_LE(v, 1.0f);
    previous = v;
  }
}

// --- float, vector and scale tweens ----------------------------------------------------------

TEST_F(TweenTest, FloatTweenReachesItsEndExactlyAndCompletesOnce) {
  // Neither 0.1 nor 0.7 is exact in binary, so start + (end - start) may miss the end by a
  // rounding error. The exact comparison after the last frame catches that.
  Value value{0.1f};
  int completes = 0;
  Tween t = FloatTo(value, 0.7f, 1.0f).OnComplete([&] { ++completes; });
  EXPECT_TRUE(t.IsActive());
  EXPECT_EQ(value.writes, 0) << "nothing moves before the first update";

  Tick(59);
  EXPECT_LT(value.v, 0.7f);
  EXPECT_GT(value.v, 0.1f);
  EXPECT_EQ(completes, 0);

  // The sixtieth frame brings the elapsed time to 1 s. A sum of float frame times that falls a
  // hair short must not cost another frame.
  Tick(1);
  EXPECT_EQ(value.v, 0.7f);
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(tweens().activeCount(), 0u);

  const int writes = value.writes;
  Tick(30);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(value.writes, writes) << "a finished tween writes nothing more";
}

TEST_F(TweenTest, LinearTweenIsHalfWayAtHalfTime) {
  Value value{2.0f};
  FloatTo(value, 12.0f, 1.0f).SetEase(Ease::Linear);
  Tick(30);
  EXPECT_NEAR(value.v, 7.0f, 1e-3f);
}

TEST_F(TweenTest, DefaultEaseIsAheadOfLinearHalfWay) {
  Value eased, linear;
  FloatTo(eased, 1.0f, 1.0f);
  FloatTo(linear, 1.0f, 1.0f).SetEase(Ease::Linear);
  Tick(30);
  // Linear stands at 0.5 here, so the default ease has to be above 0.6, a margin that rounding
  // could not produce.
  EXPECT_GT(eased.v, linear.v + 0.1f);
  EXPECT_LT(eased.v, 1.0f);
}

TEST_F(TweenTest, VectorAndScaleTweensStartFromTheCurrentValue) {
  Vec3 p{1, 2, 3};
  // No start value is passed in; it comes from the getter. Half-way, x is (1 + 3) / 2 = 2 and z is
  // (3 + 1) / 2 = 2, while y keeps its 2 and so would prove nothing.
  Tweens::To([&] { return p; }, [&](Vec3 v) { p = v; }, Vec3{3, 2, 1}, 0.5f).SetEase(Ease::Linear);
  GameObject* go = Create("coin label");
  go->transform()->SetLocalScale({2, 2, 2});
  Tween s = Tweens::ScaleTo(go->transform(), 1.0f, 0.5f).SetEase(Ease::Linear);

  Tick(15);
  EXPECT_NEAR(p.x, 2.0f, 1e-3f);
  EXPECT_NEAR(p.z, 2.0f, 1e-3f);
  EXPECT_NEAR(go->transform()->localScale().y, 1.5f, 1e-3f);
  Tick(15);
  EXPECT_EQ(p, (Vec3{3, 2, 1}));
  EXPECT_EQ(go->transform()->localScale(), Vec3::one());
  EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, ZeroDurationReachesTheTargetOnTheFirstUpdate) {
  Value value{5.0f};
  int completes = 0;
  // Elapsed time divided by a zero duration has no usable value, so such a tween must count as
  // finished on its first update.
  FloatTo(value, 8.0f, 0.0f).OnComplete([&] { ++completes; });
  Tick(1);
  EXPECT_EQ(value.v, 8.0f);
  EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, ZeroDurationCompletesEvenWhenTimeStandsStill) {
  Time::timeScale = 0.0f;
  Value value{5.0f};
  // Elapsed time and duration are both zero here, so the tween has to end without waiting for time
  // to pass.
  FloatTo(value, 8.0f, 0.0f);
  Tick(1);
  EXPECT_EQ(value.v, 8.0f);
}

TEST_F(TweenTest, EaseByCurveShapesTheProgress) {
  // Up and back down: the value goes to the end half-way and returns to the start at the end.
  AnimationCurve hill({{0.0f, 0.0f, 0, 0}, {0.5f, 1.0f, 0, 0}, {1.0f, 0.0f, 0, 0}});
  Value value{2.0f};
  int completes = 0;
  // Completion follows the elapsed time and not the value, which touches the end half-way and is
  // back at the start when the tween completes.
  FloatTo(value, 4.0f, 1.0f).SetEase(hill).OnComplete([&] { ++completes; });
  Tick(15);
  EXPECT_NEAR(value.v, 3.0f, 1e-3f);  // curve(0.25) = 0.5 with flat tangents
  Tick(15);
  EXPECT_NEAR(value.v, 4.0f, 1e-3f);
  Tick(30);
  // The last write goes through the curve as well: curve(1) = 0 gives the start value 2, not the
  // end value 4.
  EXPECT_EQ(value.v, 2.0f);
  EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, NamedEaseAfterCurveReplacesIt) {
  Value value;
  // The constant curve alone would hold the value at 0, so reaching 0.5 proves that the named ease
  // removed it.
  FloatTo(value, 1.0f, 1.0f).SetEase(AnimationCurve::Constant(0, 1, 0)).SetEase(Ease::Linear);
  Tick(30);
  EXPECT_NEAR(value.v, 0.5f, 1e-3f);
}

// --- delay ------------------------------------------------------------------------------------

TEST_F(TweenTest, DelayLeavesTheValueAloneAndTheStartIsReadWhenItEnds) {
  Value value{0.0f};
  FloatTo(value, 10.0f, 1.0f).SetDelay(0.5f).SetEase(Ease::Linear);
  Tick(15);
  EXPECT_EQ(value.writes, 0);
  value.v = 4.0f;  // someone else moves the value during the delay
  // 15 + 14 = 29 frames, one short of the 30 that make up the 0.5 s delay.
  Tick(14);
  EXPECT_EQ(value.writes, 0);
  Tick(1);  // 0.5 s: the delay is over
  EXPECT_GE(value.writes, 1);
  EXPECT_NEAR(value.v, 4.0f, 1e-3f);
  // Half of the 1 s duration, counted from the end of the delay: 4 + (10 - 4) / 2 = 7.
  Tick(30);
  EXPECT_NEAR(value.v, 7.0f, 1e-3f) << "half-way from the value read after the delay";
  Tick(30);
  EXPECT_EQ(value.v, 10.0f);
}

TEST_F(TweenTest, DelayCountsInTheTweensOwnTime) {
  // Under time scale 0.5 a scaled 1 s delay lasts 2 real seconds, an unscaled one 1.
  struct Case {
    bool ignoreTimeScale;
    int framesToStart;
  };
  for (Case c : {Case{false, 120}, Case{true, 60}}) {
    SCOPED_TRACE(c.ignoreTimeScale);
    Scene fresh;
    Engine engine(fresh);
    Time::timeScale = 0.5f;
    Value value{1.0f};
    fresh.tweens().To(value.get(), value.set(), 2.0f, 1.0f).SetUpdate(c.ignoreTimeScale).SetDelay(1.0f);
    // Stopping one frame early and then running one more pins the start to an exact frame, and the
    // single write shows that the tween began moving in that frame.
    engine.RunFrames(c.framesToStart - 1);
    EXPECT_EQ(value.writes, 0);
    engine.RunFrames(1);
    EXPECT_EQ(value.writes, 1);
  }
}

// --- scaled and unscaled time ----------------------------------------------------------------

TEST_F(TweenTest, UnscaledTweensIgnoreTheTimeScale) {
  for (float scale : {0.0f, 0.5f}) {
    SCOPED_TRACE(scale);
    Scene fresh;
    Engine engine(fresh);
    Time::timeScale = scale;
    Value scaled, unscaled;
    int calls = 0, scaledCalls = 0;
    fresh.tweens().To(scaled.get(), scaled.set(), 1.0f, 1.0f).SetEase(Ease::Linear);
    fresh.tweens().To(unscaled.get(), unscaled.set(), 1.0f, 1.0f).SetUpdate(true);
    fresh.tweens().DelayedCall(1.0f, [&] { ++calls; });
    // The last argument puts this call on scaled time. One scaled second takes 2 real seconds at
    // scale 0.5 and never comes at scale 0, so it stays silent for these 60 frames.
    fresh.tweens().DelayedCall(1.0f, [&] { ++scaledCalls; }, false);
    engine.RunFrames(60);
    EXPECT_EQ(unscaled.v, 1.0f);
    EXPECT_EQ(calls, 1) << "delayed calls are unscaled by default";
    // A linear tween from 0 to 1 over 1 s stands at the scaled time that has passed, which after
    // one real second is the scale itself.
    EXPECT_NEAR(scaled.v, scale, 1e-3f) << "a scaled tween moves only by the scaled time";
    EXPECT_EQ(scaledCalls, 0);
  }
}

TEST_F(TweenTest, TweenThatDrivesTheTimeScaleKeepsItsOwnPace) {
  // The slow-motion tween of the final punch: it runs in scaled time while it lowers the scale.
  double endedAt = 0.0;
  // The tween slows itself down: with progress u the scale is 1 - 0.6u, and u grows at just that
  // rate. The pace drops from 1 to 0.4 on the way.
  Tweens::To([] { return Time::timeScale; }, [](float s) { Time::timeScale = s; }, 0.4f, 1.0f)
      .SetEase(Ease::Linear)
      .OnComplete([&] { endedAt = Time::unscaledTime; });
  // Five real seconds are well beyond the end, so the scale is also shown to stay at its target
  // afterwards.
  RunSeconds(5.0f);
  EXPECT_EQ(Time::timeScale, 0.4f);
  // Scaled time runs ever slower as the scale drops: 1 scaled second takes ln(2.5)/0.6 = 1.53 s.
  EXPECT_NEAR(endedAt, 1.527, 0.03);
}

// --- physics-step update ---------------------------------------------------------------------

TEST_F(TweenTest, FixedTweenAdvancesOnlyInPhysicsSteps) {
  Value value;
  int updates = 0;
  Tweens::To(value.get(), value.set(), 10.0f, 0.1f)
      .SetEase(Ease::Linear)
      .SetUpdate(UpdateType::Fixed)
      .OnUpdate([&] { ++updates; });
  int steps = 0;
  // Six frames of 1/60 s hold 0.1 s, which is five steps of 0.02 s. At least one frame therefore
  // has no step, and an update made per frame would break the equality.
  for (int frame = 0; frame < 6; ++frame) {
    Tick(1);
    steps += engine_.fixedStepsLastFrame();
    EXPECT_EQ(updates, steps) << "frame " << frame;
    // 0.02 s steps of a 0.1 s tween: the value moves in fifths.
    EXPECT_NEAR(value.v, 2.0f * static_cast<float>(steps), 1e-3f) << "frame " << frame;
  }
  EXPECT_EQ(steps, 5);
  EXPECT_EQ(value.v, 10.0f);
}

TEST_F(TweenTest, FixedDelayedCallCountsScaledOrUnscaledSteps) {
  // Under time scale 0.5 with 0.01 s steps there are 50 steps per real second; each lasts
  // 0.01 s of scaled and 0.02 s of real time.
  struct Case {
    bool ignoreTimeScale;
    int expectedFrames;
  };
  // Scaled, the call needs 1 / 0.01 = 100 steps, which take 2 real seconds or 120 frames.
  // Unscaled, it needs 1 / 0.02 = 50 steps, or 60 frames.
  for (Case c : {Case{false, 120}, Case{true, 60}}) {
    SCOPED_TRACE(c.ignoreTimeScale);
    Scene fresh;
    Engine engine(fresh);
    Time::timeScale = 0.5f;
    Time::fixedDeltaTime = 0.01f;
    int frames = 0, steps = 0;
    bool done = false;
    // Made unscaled, then moved to the physics step with the given time handling.
    fresh.tweens()
        .DelayedCall(1.0f, [&] { done = true; })
        .SetUpdate(UpdateType::Fixed, c.ignoreTimeScale)
        .OnUpdate([&] { ++steps; });
    while (!done && frames < 1000) {
      engine.Tick(1.0f / 60.0f);
      ++frames;
    }
    // Steps and frames do not line up, so the last step may fall one frame to either side.
    EXPECT_NEAR(frames, c.expectedFrames, 1);
    EXPECT_NEAR(steps, c.ignoreTimeScale ? 50 : 100, 1) << "one update per physics step";
  }
}

// --- kill -------------------------------------------------------------------------------------

TEST_F(TweenTest, KillStopsWithOrWithoutCompleting) {
  struct Case {
    bool complete;
    float expectedValue;
    int expectedCompletes;
  };
  for (Case c : {Case{false, 5.0f, 0}, Case{true, 10.0f, 1}}) {
    SCOPED_TRACE(c.complete);
    Value value;
    int completes = 0;
    Tween t = FloatTo(value, 10.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completes; });
    Tick(30);
    // Killing without completion leaves the value at its half-way 5. With completion it writes the
    // end value 10 and runs the completion callback before returning.
    t.Kill(c.complete);
    EXPECT_NEAR(value.v, c.expectedValue, 1e-3f);
    EXPECT_EQ(completes, c.expectedCompletes);
    EXPECT_FALSE(t.IsActive());
    const int writes = value.writes;
    t.Kill(true);  // a killed handle is inert
    Tick(60);
    EXPECT_EQ(completes, c.expectedCompletes);
    EXPECT_EQ(value.writes, writes);
  }
}

TEST_F(TweenTest, KillCompletingDuringTheDelayJumpsToTheEnd) {
  Value value{3.0f};
  Tween t = FloatTo(value, 9.0f, 1.0f).SetDelay(2.0f);
  Tick(10);
  // The start value has not been read yet at this point, so the jump has to work from the end
  // value alone.
  t.Kill(true);
  EXPECT_EQ(value.v, 9.0f);
}

TEST_F(TweenTest, KillAllEndsEveryTween) {
  for (bool complete : {false, true}) {
    SCOPED_TRACE(complete);
    Value a, b;
    int completes = 0, calls = 0;
    FloatTo(a, 1.0f, 1.0f).OnComplete([&] { ++completes; });
    // Still in its delay when everything is killed, so the value of 1 expected below can come from
    // the completing kill and nothing else.
    FloatTo(b, 1.0f, 2.0f).SetDelay(1.0f).OnComplete([&] { ++completes; });
    Tweens::DelayedCall(3.0f, [&] { ++calls; });
    Tick(10);
    Tweens::KillAll(complete);
    EXPECT_EQ(tweens().activeCount(), 0u);
    EXPECT_EQ(completes, complete ? 2 : 0);
    // A delayed call is a tween whose action is its completion, so a completing kill runs it early
    // and a plain kill drops it.
    EXPECT_EQ(calls, complete ? 1 : 0);
    EXPECT_EQ(b.v, complete ? 1.0f : 0.0f);
    // 200 frames are more than 3.3 s, past the 3 s at which the delayed call and the second tween
    // would have ended by themselves.
    Tick(200);
    EXPECT_EQ(completes, complete ? 2 : 0);
    EXPECT_EQ(calls, complete ? 1 : 0);
  }
}

TEST_F(TweenTest, KillAllCompletingEndsASelfRenewingChain) {
  // Each emission schedules the next: killing all with completion must not chase the chain forever.
  int emissions = 0;
  // The lambda refers to the std::function that holds it, so that variable has to exist for as
  // long as the chain can still run.
  std::function<void()> emit = [&] {
    ++emissions;
    Tweens::DelayedCall(0.2f, emit);
  };
  Tweens::DelayedCall(0.2f, emit);
  Tick(30);
  const int before = emissions;
  Tweens::KillAll(true);
  // The kill covers the calls that exist when it starts. The pending call runs once and schedules
  // a successor, which is left alone.
  EXPECT_EQ(emissions, before + 1);
  EXPECT_EQ(tweens().activeCount(), 1u) << "the call scheduled by the completion survives";
}

TEST_F(TweenTest, HandleOfAnEndedTweenDoesNotReachTheTweenInItsSlot) {
  int completes = 0;
  // A zero-length call ends on the first tick and frees its slot for the tween made next, while
  // the old handle still refers to that slot.
  Tween old = Tweens::DelayedCall(0.0f, [] {});
  Tick(1);
  EXPECT_FALSE(old.IsActive());
  Tween fresh = Tweens::DelayedCall(1.0f, [&] { ++completes; });
  old.Kill(true);
  // If these reached the new tween, the 5 s delay would keep it from finishing within 60 frames,
  // or its completion would add 100 instead of 1.
  old.SetDelay(5.0f).OnComplete([&] { completes += 100; });
  EXPECT_TRUE(fresh.IsActive());
  EXPECT_EQ(completes, 0);
  Tick(60);
  EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, SlotsGiveTheirMemoryBackAfterABurst) {
  int calls = 0, longDone = 0;
  Tween first = Tweens::DelayedCall(0.1f, [&] { ++calls; });
  for (int i = 1; i < 1000; ++i) Tweens::DelayedCall(0.1f, [&] { ++calls; });
  // The last one made outlasts the burst, so its slot sits at the top.
  Tween last = Tweens::DelayedCall(1.0f, [&] { ++longDone; });
  EXPECT_GE(tweens().slotCount(), 1001u);
  // Ten frames of 0.02 s are 0.2 s: past the 0.1 s calls and well before the 1 s one.
  Tick(10, 0.02f);
  EXPECT_EQ(calls, 1000);
  // The bound has to hold although the last tween is still active, so giving memory back cannot
  // depend on the top slot being free.
  EXPECT_LE(tweens().slotCount(), 65u) << "idle slots hold no data after the burst";
  EXPECT_TRUE(last.IsActive());
  // Handles from before the shrink never name the tweens made after it.
  Tween fresh = Tweens::DelayedCall(0.1f, [&] { calls += 100; });
  // If this stale handle reached the new call, the 100 would never be added and the total would
  // stay at 1000 instead of 1100.
  first.Kill(false);
  EXPECT_TRUE(fresh.IsActive());
  Tick(60, 0.02f);
  EXPECT_EQ(calls, 1100);
  EXPECT_EQ(longDone, 1);
}

TEST_F(TweenTest, DefaultHandleAndHandleOfAGoneSceneAreInert) {
  Tween none;
  EXPECT_FALSE(none.IsActive());
  // Each setter on an empty handle does nothing and still returns a handle, so the chain can be
  // written without a check. The callback fails the test if the completing kill runs it.
  none.SetEase(Ease::InBack).SetDelay(1).OnComplete([] { FAIL(); }).Kill(true);

  int completes = 0;
  Tween t = Tweens::DelayedCall(1.0f, [&] { ++completes; });
  // The scene and its tweens go before the handle does, so the handle has to notice that and must
  // not run the callback, even when asked to complete.
  scene_.reset();
  EXPECT_FALSE(t.IsActive());
  t.Kill(true);
  EXPECT_EQ(completes, 0);
}

// --- links --------------------------------------------------------------------------------------

TEST_F(TweenTest, LinkedTweenDiesSilentlyWithItsObject) {
  for (bool immediate : {false, true}) {
    SCOPED_TRACE(immediate);
    GameObject* go = Create("building");
    Value value;
    int completes = 0;
    Tween t = FloatTo(value, 1.0f, 1.0f).SetLink(go).OnComplete([&] { ++completes; });
    // No SetLink here, yet this tween must end too: ScaleTo ties itself to the object whose
    // transform it writes. Otherwise it would go on writing to a destroyed transform.
    Tween s = Tweens::ScaleTo(go->transform(), 3.0f, 1.0f).OnComplete([&] { ++completes; });
    Tick(10);
    if (immediate) scene().DestroyImmediate(go);
    else scene().Destroy(go);
    Tick(2);
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(s.IsActive());
    const float frozen = value.v;
    // A completing kill on a tween that its link has already ended must not bring back the
    // completion callback or the final write.
    t.Kill(true);
    Tick(60);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(value.v, frozen);
  }
}

TEST_F(TweenTest, LinkedTweenWhoseLastStepDestroysItsObjectDoesNotComplete) {
  GameObject* go = Create("crate");
  Value value;
  int completes = 0;
  FloatTo(value, 1.0f, 0.1f)
      .SetLink(go)
      .OnUpdate([&] {
        // The value is already at its end, but completion comes after this callback. The link
        // therefore has to be checked again in between, not just at the start of the update.
        if (value.v >= 1.0f) scene().DestroyImmediate(go);
      })
      .OnComplete([&] { ++completes; });
  Tick(30);
  EXPECT_FLOAT_EQ(value.v, 1.0f);
  EXPECT_EQ(completes, 0);
}

// --- callbacks that change the tweens during the update -----------------------------------------

TEST_F(TweenTest, UpdateCallbackKillsItsOwnTween) {
  for (bool complete : {false, true}) {
    SCOPED_TRACE(complete);
    Value value;
    int updates = 0, completes = 0;
    // Declared before it is assigned, because the callback captures it by reference and needs the
    // finished handle when it runs later.
    Tween t;
    t = FloatTo(value, 10.0f, 1.0f)
            .SetEase(Ease::Linear)
            .OnUpdate([&] {
              if (++updates == 3) t.Kill(complete);
            })
            .OnComplete([&] { ++completes; });
    Tick(30);
    // Stays at 3 even when the kill completes the tween, so the jump to the end does not call the
    // update callback again.
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(completes, complete ? 1 : 0);
    // Three frames of a 10-unit linear tween give 10 x 3 / 60 = 0.5.
    EXPECT_NEAR(value.v, complete ? 10.0f : 0.5f, 1e-3f);
  }
}

TEST_F(TweenTest, CallbacksKillOtherTweensBeforeAndAfterThemselves) {
  Value early, late;
  int earlyUpdates = 0, lateUpdates = 0;
  Tween first, killer, last;
  // Tweens update in the order they were made, so this one is ahead of the killer in the walk and
  // the last one behind it.
  first = FloatTo(early, 1.0f, 1.0f).OnUpdate([&] { ++earlyUpdates; });
  // A long call with an empty action, used for its update callback alone. From the second frame on
  // it kills handles that have already ended, which must do nothing.
  killer = Tweens::DelayedCall(10.0f, [] {}).OnUpdate([&] {
    first.Kill();
    last.Kill();
  });
  last = FloatTo(late, 1.0f, 1.0f).OnUpdate([&] { ++lateUpdates; });
  Tick(1);  // the first tween updated once before it was killed, the last not at all
  Tick(5);
  EXPECT_EQ(earlyUpdates, 1);
  EXPECT_EQ(lateUpdates, 0);
  EXPECT_TRUE(killer.IsActive());
}

TEST_F(TweenTest, TweenMadeInACallbackWaitsForTheNextUpdate) {
  // The coin bump: grow, and on completion shrink back.
  GameObject* label = Create("coin label");
  Transform* t = label->transform();
  std::vector<int64_t> frames;
  Tweens::ScaleTo(t, 1.1f, 0.3f).OnComplete([&] {
    frames.push_back(Time::frameCount);
    // With zero duration this tween would finish in the same frame if the running update picked it
    // up. Landing exactly one frame later proves that it waited.
    Tweens::ScaleTo(t, 1.0f, 0.0f).OnComplete([&] { frames.push_back(Time::frameCount); });
  });
  // 0.3 s is 18 frames, so the growing tween ends on the last of these and the shrinking one has
  // not run yet.
  Tick(18);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(t->localScale(), (Vec3{1.1f, 1.1f, 1.1f}));
  Tick(1);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1], frames[0] + 1);
  EXPECT_EQ(t->localScale(), Vec3::one());
}

TEST_F(TweenTest, CallbacksMayCreateManyTweensAndKillAllMidUpdate) {
  // The creator grows the tween list while it is being walked; later an update callback ends
  // everything, its own tween and the ones after it in the list included.
  std::vector<Value> values(200);
  int completes = 0;
  Tweens::DelayedCall(0.05f, [&] {
    for (Value& v : values) Tweens::To(v.get(), v.set(), 1.0f, 0.5f);
  });
  for (int i = 0; i < 5; ++i)
    Tweens::DelayedCall(2.0f, [&] { ++completes; }).OnUpdate([&] {
      // The first of the five calls to run past 0.25 s ends itself, its siblings and the 200 value
      // tweens in the middle of the walk. Calls later in the walk must then be skipped.
      if (Time::unscaledTime > 0.25) Tweens::KillAll(true);
    });
  Tick(10);
  // The creating call has finished by now, which leaves its 200 tweens and the 5 long calls.
  EXPECT_EQ(tweens().activeCount(), 205u);
  EXPECT_EQ(completes, 0);
  Tick(10);
  EXPECT_EQ(tweens().activeCount(), 0u);
  EXPECT_EQ(completes, 5);
  // After 20 frames, or 0.33 s, the 0.5 s tweens could not have ended by themselves, so the end
  // values were written by the completing kill.
  for (const Value& v : values) EXPECT_EQ(v.v, 1.0f);
}

TEST_F(TweenTest, CompletionThatKillsAllDoesNotCompleteItselfTwice) {
  int selfCompletes = 0, otherCompletes = 0;
  Tweens::DelayedCall(0.1f, [&] {
    ++selfCompletes;
    // The tween has to count as ended before its completion runs; otherwise this call would
    // complete it again and recurse.
    Tweens::KillAll(true);
  });
  Tweens::DelayedCall(5.0f, [&] { ++otherCompletes; });
  Tick(10);
  EXPECT_EQ(selfCompletes, 1);
  // Its own 5 s are far off after 10 frames, so this completion came from the kill.
  EXPECT_EQ(otherCompletes, 1);
}

TEST_F(TweenTest, ThrowingCallbackEndsOnlyItsTweenAndIsLogged) {
  LogCapture log;
  Value value;
  int completes = 0;
  // Made first, so it throws before the second tween has had its turn, and the same update must
  // still carry on to that one.
  Tween bad = Tweens::DelayedCall(1.0f, [&] { ++completes; }).OnUpdate([] { throw std::runtime_error("bad step"); });
  FloatTo(value, 1.0f, 0.5f).OnComplete([&] { ++completes; });
  Tick(30);
  EXPECT_TRUE(log.Contains("bad step", LogLevel::Error));
  EXPECT_FALSE(bad.IsActive());
  EXPECT_EQ(value.v, 1.0f);
  // The count comes from the float tween. The one that threw was ended without completing.
  EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, MissingGetterOrTargetIsReportedNotRun) {
  LogCapture log;
  // Calling an empty std::function throws, so the missing getter is caught when the tween is made.
  // The caller gets an inert handle and one log message for each bad request.
  Tween a = Tweens::To(std::function<float()>{}, [](float) {}, 1.0f, 1.0f);
  Tween b = Tweens::ScaleTo(nullptr, 2.0f, 1.0f);
  EXPECT_FALSE(a.IsActive());
  EXPECT_FALSE(b.IsActive());
  EXPECT_EQ(log.Count("tween:"), 2u);
}

}  // namespace
}  // namespace cr::test
