/*
 * Runs particle systems through the fixture's frame loop with chosen time steps and checks counts,
 * playing flags, buffer size and motion against values worked out by hand. Make builds a quiet
 * system with no rate, no loop and long-lived particles, and each test turns on just what it
 * needs. Emission starts by Play, by activation with playOnAwake, or directly by Emit, and Tick
 * then moves time on. The last test needs no scene: it spoils one field at a time and calls
 * Validate.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "SceneFixture.h"
#include "platform/kinds/ParticleSystem.h"
#include "platform/base/Random.h"

namespace cr::test {
namespace {

class ParticleTest : public SceneFixture {
 protected:
  // A system that only bursts, with particles that outlive the test unless it says otherwise.
  ParticleSystem* Make(bool playOnAwake = false) {
    // The object is switched off before the component is added, so that the fields are already set
    // when the activation at the end reads playOnAwake. Adding it to an active object could start
    // the system with its default values.
    GameObject* go = Create("fx");
    go->SetActive(false);
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->playOnAwake = playOnAwake;
    ps->emissionRate = 0.0f;
    ps->startLifetime = 100.0f;
    ps->duration = 1.0f;
    ps->loop = false;
    go->SetActive(true);
    return ps;
  }
};

TEST_F(ParticleTest, BurstsFireOnceAtTheirTimeAndTheSystemWindsDown) {
  ParticleSystem* ps = Make();
  // With steps of 0.1 the first frame fires the burst of 10 and the sixth, starting at 0.5, the
  // burst of 5. After eleven frames the cycle of 1.0 is over. The first burst dies around 1.5 and
  // the second around 2.0, so 21 frames leave nothing alive and only then does isPlaying turn
  // false.
  ps->bursts = {{0.0f, 10}, {0.5f, 5}};
  ps->startLifetime = 1.5f;
  ps->Play();
  EXPECT_TRUE(ps->isPlaying());
  Tick(1, 0.1f);
  EXPECT_EQ(ps->particleCount(), 10);
  Tick(4, 0.1f);  // t = 0.5 is the start of the next frame's window
  EXPECT_EQ(ps->particleCount(), 10);
  Tick(1, 0.1f);
  EXPECT_EQ(ps->particleCount(), 15);
  Tick(5, 0.1f);  // the one-second cycle is over: no more emission, particles still alive
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 15);
  Tick(10, 0.1f);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->totalEmitted(), 15);
}

TEST_F(ParticleTest, SetBurstRightAfterActivationSetsWhatIsEmitted) {
  // A pooled effect: activation plays it, then the spawner rewrites burst 0 before the first frame.
  struct Case {
    // The count is what SetBurst asks for and expected is what comes out: 2000 under a limit of
    // 100 gives 100.
    int count;
    int maxParticles;
    int expected;
  } cases[] = {{20, 1000, 20}, {0, 1000, 0}, {2000, 100, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ParticleSystem* ps = Make();
    ps->playOnAwake = true;
    ps->maxParticles = c.maxParticles;
    ps->bursts = {{0.0f, 30}, {0.2f, 0}};
    // Make has already activated the object with playOnAwake off, so it takes another switch off
    // and on to play it with the new fields.
    ps->gameObject()->SetActive(false);
    ps->gameObject()->SetActive(true);
    ASSERT_EQ(ps->burstCount(), 2);
    ps->SetBurst(0, {0.0f, c.count});
    Tick();
    EXPECT_EQ(ps->particleCount(), c.expected);
    // The limit applies when particles are emitted and not to the stored burst, which still reads
    // 2000 in the last case.
    EXPECT_EQ(ps->GetBurst(0).count, c.count);
  }
}

TEST_F(ParticleTest, BurstIndexOutsideTheListIsAnError) {
  ParticleSystem* ps = Make();
  ps->bursts = {{0.0f, 1}};
  try {
    // The list has one burst, so index 1 is the first bad one. SetBurst must throw instead of
    // growing the list, and the message names both the index and the size.
    ps->SetBurst(1, {0.0f, 5});
    ADD_FAILURE() << "accepted";
  } catch (const std::out_of_range& e) {
    EXPECT_NE(std::string(e.what()).find("no burst 1 (it has 1)"), std::string::npos) << e.what();
  }
  EXPECT_THROW(ps->GetBurst(-1), std::out_of_range);
  // The refused write has left burst 0 with its count of 1.
  EXPECT_EQ(ps->GetBurst(0).count, 1);
}

TEST_F(ParticleTest, LoopingCycleRepeatsBurstsAndRate) {
  ParticleSystem* ps = Make();
  ps->duration = 0.5f;
  ps->loop = true;
  ps->bursts = {{0.0f, 3}};
  ps->Play();
  // Twelve steps of 0.1 reach into the third cycle, so the burst of 3 fires three times. With a
  // lifetime of 100 none has died, which gives 9.
  RunSeconds(1.2f, 0.1f);  // cycles start at 0, 0.5 and 1.0
  EXPECT_EQ(ps->particleCount(), 9);
  EXPECT_TRUE(ps->isEmitting());

  ParticleSystem* steady = Make();
  steady->emissionRate = 10.0f;
  steady->loop = true;
  steady->Play();
  RunSeconds(2.0f, 1.0f / 60.0f);
  // A rate of 10 over 2 seconds gives 20, across two cycles of one second. The margin of 1 allows
  // for rounding in the sum of the 1/60 steps.
  EXPECT_NEAR(steady->particleCount(), 20, 1);
}

TEST_F(ParticleTest, StopKeepsParticlesAndClearRemovesThem) {
  ParticleSystem* ps = Make();
  ps->emissionRate = 10.0f;
  ps->loop = true;
  ps->Play();
  Tick(10, 0.1f);
  int before = ps->particleCount();
  ASSERT_GT(before, 0);
  ps->Stop();
  // Stop ends playing at once even though particles are alive, unlike a cycle that runs out, where
  // isPlaying holds until the last one dies.
  EXPECT_FALSE(ps->isPlaying());
  Tick(10, 0.1f);
  EXPECT_EQ(ps->particleCount(), before);  // nothing new, nothing lost
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);

  // Clear while playing empties the buffer but emission goes on.
  ps->Play();
  Tick(5, 0.1f);
  ps->Clear();
  EXPECT_TRUE(ps->isPlaying());
  Tick(5, 0.1f);
  EXPECT_GT(ps->particleCount(), 0);
}

TEST_F(ParticleTest, ReactivationPlaysAgainFromTheStart) {
  ParticleSystem* ps = Make(/*playOnAwake=*/true);
  ps->bursts = {{0.0f, 4}};
  Tick(3, 0.1f);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 4);

  // Switching the object off stops the system and drops its particles at once, with no frame in
  // between.
  ps->gameObject()->SetActive(false);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 0);
  ps->gameObject()->SetActive(true);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(ps->time(), 0.0f);
  Tick(1, 0.1f);
  // The count is 4 and not 8: the burst fires again, and the particles of the first run are gone.
  EXPECT_EQ(ps->particleCount(), 4);

  // Off and on again within one frame, as the pool respawns a copy: the cycle starts over.
  Tick(5, 0.1f);
  ps->gameObject()->SetActive(false);
  ps->gameObject()->SetActive(true);
  EXPECT_EQ(ps->time(), 0.0f);

  ParticleSystem* manual = Make(/*playOnAwake=*/false);
  manual->gameObject()->SetActive(false);
  manual->gameObject()->SetActive(true);
  EXPECT_FALSE(manual->isPlaying());
}

TEST_F(ParticleTest, BufferIsMadeOnTheFirstEmissionSizedByWhatIsEmitted) {
  ParticleSystem* quiet = Make(true);
  // Thirty steps of 0.02 make 0.6 seconds, still inside the one-second cycle, so the system is
  // playing although it has emitted nothing.
  Tick(30, 0.02f);
  EXPECT_TRUE(quiet->isPlaying());
  EXPECT_EQ(quiet->bufferCapacity(), 0u) << "playing on activation with nothing to emit holds nothing";

  ParticleSystem* ps = Make();
  ps->bursts = {{0.0f, 40}};
  ps->Play();
  Tick(1, 0.02f);
  EXPECT_EQ(ps->particleCount(), 40);
  // The first emission sizes the buffer to exactly the 40 it needs. The next particle makes it
  // grow, by no more than double.
  EXPECT_EQ(ps->bufferCapacity(), 40u);
  ps->Emit(1);
  EXPECT_EQ(ps->particleCount(), 41);
  EXPECT_LE(ps->bufferCapacity(), 80u);

  ParticleSystem* capped = Make();
  capped->maxParticles = 50;
  // Emit works without Play. The first call is cut from 200 to 50, and the second finds no room
  // and adds nothing.
  capped->Emit(200);
  capped->Emit(5);
  EXPECT_EQ(capped->particleCount(), 50);
  EXPECT_EQ(capped->bufferCapacity(), 50u) << "never past maxParticles";
}

TEST_F(ParticleTest, ParticlesFlyBallisticallyAlongTheObjectsForward) {
  ParticleSystem* ps = Make();
  ps->transform()->SetPosition({1, 2, 3});
  ps->transform()->SetRotation(Quat::Euler(0, 90, 0));  // forward is +x
  ps->coneAngle = 0.0f;
  ps->startSpeed = 10.0f;
  ps->gravityModifier = 1.0f;
  ps->Emit(1);
  ASSERT_EQ(ps->particleCount(), 1);
  // The address is kept to compare after the flight, since callers may hold on to it while no
  // emission makes the buffer grow.
  const Particle* buffer = ps->particles();
  Tick(10, 0.1f);
  float g = Project::Active().gravity.y;
  // Velocity first, then position, each step: y drops by g * dt^2 * (1 + 2 + ... + 10).
  EXPECT_NEAR(ps->particles()[0].position.x, 1.0f + 10.0f, 1e-3f);
  // The sum 1 + 2 + ... + 10 is 55 and dt squared is 0.01, so y changes by 0.55 g. The exact
  // parabola would give 0.5 g, so this pins the order of the integration.
  EXPECT_NEAR(ps->particles()[0].position.y, 2.0f + g * 0.01f * 55.0f, 1e-3f);
  EXPECT_NEAR(ps->particles()[0].position.z, 3.0f, 1e-3f);
  EXPECT_EQ(ps->particles(), buffer);  // the buffer is made once
}

TEST_F(ParticleTest, ConeSpreadStaysInsideTheAngleAndLeavesTheGameRandomAlone) {
  Random::InitState(77);
  // The first value after seeding is noted and the seed set again. If the cone drew from the
  // game's Random, the value read at the end would be a later one in the sequence.
  float expected = Random::value();
  Random::InitState(77);

  ParticleSystem* ps = Make();
  ps->coneAngle = 30.0f;
  ps->Emit(300);
  float widest = 0.0f;
  for (int i = 0; i < ps->particleCount(); ++i) {
    float angle = Vec3::Angle(ps->particles()[i].velocity, Vec3::forward());
    // The extra 0.01 degrees covers float error in normalizing and measuring the angle.
    EXPECT_LE(angle, 30.01f);
    widest = std::max(widest, angle);
  }
  EXPECT_GT(widest, 20.0f);  // actually spread, not a single line
  EXPECT_EQ(Random::value(), expected);
}

TEST(ParticleSystemFields, BadValuesNameTheField) {
  struct Case {
    // A plain function pointer is enough, as the lambdas capture nothing.
    void (*spoil)(ParticleSystem&);
    const char* field;
  } cases[] = {
      {[](ParticleSystem& p) { p.duration = 0.0f; }, "duration"},
      {[](ParticleSystem& p) { p.emissionRate = -1.0f; }, "emissionRate"},
      {[](ParticleSystem& p) { p.startLifetime = 0.0f; }, "startLifetime"},
      {[](ParticleSystem& p) { p.maxParticles = 10000000; }, "maxParticles"},
      {[](ParticleSystem& p) { p.coneAngle = 200.0f; }, "coneAngle"},
      {[](ParticleSystem& p) { p.bursts = {{0, 1}, {0.1f, -3}}; }, "bursts[1]"},
      {[](ParticleSystem& p) { p.bursts = {{p.duration, 5}}; }, "bursts[0]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // Each case starts from a fresh system that passes Validate, so the exception can come only
    // from the spoiled field.
    ParticleSystem p;
    EXPECT_NO_THROW(p.Validate());
    c.spoil(p);
    try {
      p.Validate();
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      // Searching backwards from position 0 matches only at the start, so the message must begin
      // with the field's name. For a list that includes the index: the count of -3 is in the
      // second burst, hence bursts[1]. A burst at the duration itself is refused too.
      EXPECT_EQ(std::string(e.what()).rfind(c.field, 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace cr::test
