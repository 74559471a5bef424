/*
 * Checks how a level grows its scenery with the player, starts up and counts coins, and how the
 * lose trigger sends the player to the punch. Each test builds a small scene by hand: AddManagers
 * makes what the level start calls, MakeLevel builds a level root that is still inactive, the test
 * fills in its fields, and Wake turns it on. Tests of the level start then run a frame with Tick,
 * while the others call the component's method directly and read the result at once.
 */
#include <gtest/gtest.h>

#include "camera/CamFollow.h"
#include "city/BuildingScript.h"
#include "core/LevelManager.h"
#include "core/LevelScript.h"
#include "core/ObjectPooler.h"
#include "core/TriggerLose.h"
#include "destructibles/DestructableController.h"
#include "destructibles/OptimizerScript.h"
#include "finale/Robot.h"
#include "platform/base/Log.h"
#include "platform/data/SceneDataFixture.h"
#include "platform/kinds/ParticleSystem.h"
#include "platform/physics/BoxCollider.h"
#include "player/GameControl.h"
#include "player/PlayerMovement.h"
#include "ui/ProgressBarManager.h"

namespace cr::test {
namespace {

class LevelScriptTest : public SceneDataFixture {
 protected:
  // Made for every test, with or without AddManagers; the coin test reaches this control through
  // GameControl::I().
  LevelScriptTest() {
    Create("Camera")->AddComponent<CamFollow>();
    Create("Control")->AddComponent<GameControl>();
  }
  // The managers the level start calls.
  void AddManagers() {
    Create("DestructableController")->AddComponent<DestructableController>();
    Create("Optimizer")->AddComponent<OptimizerScript>();
    Create("LevelManager")->AddComponent<LevelManager>();
    GameObject* bar = Create("Bar");
    // The bar stays inactive until its fill and three marks are set, so the component wakes with
    // its references in place.
    bar->SetActive(false);
    progress = bar->AddComponent<ProgressBarManager>();
    GameObject* frame = Create("Frame", Create("Whole", bar->transform())->transform());
    progress->_fill = Create("Fill", frame->transform())->AddComponent<Image>();
    progress->_start = Create("S", bar->transform())->transform();
    progress->_end = Create("E", bar->transform())->transform();
    progress->_mid = Create("M", bar->transform())->transform();
    bar->SetActive(true);
  }
  // A level root with a player (its controller switched off) and the given size records.
  LevelScript* MakeLevel(bool withPlayer = true) {
    GameObject* root = Create("Level");
    // Left inactive on return, so a test can still add children, records and templates before
    // Wake.
    root->SetActive(false);
    level = root->AddComponent<LevelScript>();
    if (withPlayer) {
      GameObject* p = Create("Player", root->transform());
      player = p->AddComponent<PlayerMovement>();
      // Switched off so that frames do not drive the player and the sizes a test sets stay put;
      // the level must find it all the same.
      player->SetEnabled(false);
    }
    auto point = [&](const char* name, Vec3 at) {
      Transform* t = Create(name, root->transform())->transform();
      t->SetPosition(at);
      return t;
    };
    level->_start = point("Start", {0, 0, 0});
    level->_end = point("End", {0, 0, 80});
    level->_punchPosition = point("Punch", {2, 0, 90});
    // A straight curve from 0 to 1 returns its parameter unchanged, so the expected scales are
    // plain linear blends.
    level->startToFeverSizeCurve = AnimationCurve::Linear(0, 0, 1, 1);
    level->feverToEndSizeCurve = AnimationCurve::Linear(0, 0, 1, 1);
    return level;
  }
  void Wake() { level->gameObject()->SetActive(true); }

  LevelScript* level = nullptr;
  // Stays null after MakeLevel(false).
  PlayerMovement* player = nullptr;
  ProgressBarManager* progress = nullptr;
};

TEST_F(LevelScriptTest, SizeCurvesScaleTheirObjectsFromThePlayerSize) {
  MakeLevel();
  Transform* lamp = Create("Lamp", level->transform())->transform();
  level->sizeChanges.push_back({});
  level->sizeChanges[0].transformsAffected = {lamp};
  Wake();
  player->maxClimbSize = 15;
  player->maxGodSize = 30;
  // Player size -> scale with the default records (1..1.2 below the climb limit, 1.2..3 above).
  const struct {
    // Below the limit the parameter is (size - 2) / (15 - 2): 8.5 gives 0.5, so 1 + 0.5 x 0.2 =
    // 1.1. From the limit up it is (size - 15) / (30 - 15): 22.5 gives 0.5, so 1.2 + 0.5 x 1.8 =
    // 2.1. Both branches meet at 1.2, so the scale does not jump at the limit.
    float size, scale;
  } cases[] = {
      {15.0f, 1.2f},    // exactly the limit: the upper branch at parameter 0
      {14.999f, 1.2f},  // just below: the lower branch at its end
      {8.5f, 1.1f},     // halfway from 2 to the limit
      {1.0f, 1.0f},     // below 2: negative parameter, clamped
      {22.5f, 2.1f},    // halfway to the maximum
      {30.0f, 3.0f},
      {40.0f, 3.0f},    // past the maximum, clamped
  };
  for (const auto& c : cases) {
    player->currentSize = c.size;
    // Called directly, so each size is checked with no frame in between.
    level->Update();
    EXPECT_NEAR(lamp->localScale().x, c.scale, 1e-3f) << "size " << c.size;
    EXPECT_EQ(lamp->localScale().x, lamp->localScale().z);
  }
}

TEST_F(LevelScriptTest, EffectingParentsAreDividedOut) {
  MakeLevel();
  Transform* holder = Create("Holder", level->transform())->transform();
  // Stretched along x only, which is why the check below reads x.
  holder->SetLocalScale({2, 1, 1});
  Transform* lamp = Create("Lamp", holder)->transform();
  SizeChange r;
  r.transformsAffected = {lamp};
  r.hasEffectingParentT = true;
  r.effectingParents = {holder};
  level->sizeChanges = {r};
  Wake();
  player->maxClimbSize = 15;
  player->maxGodSize = 30;
  player->currentSize = 30;
  level->Update();
  // At the maximum size the record asks for 3; the holder already gives 2, so the lamp's own scale
  // is 3 / 2 = 1.5.
  EXPECT_NEAR(lamp->localScale().x, 1.5f, 1e-4f);
}

TEST_F(LevelScriptTest, LevelStartFindsThePlayerPlacesTheRobotAndFeedsTheBar) {
  AddManagers();
  // The Robot component sits on a child, so the spawned copy's root is the parent of enemyRobot,
  // and that root is what gets placed.
  Write("templates/Robot.json", R"({"name": "Robot", "children": [{"name": "Body", "components": [{"type": "Robot"}]}]})");
  MakeLevel();
  level->robotTemplate = LoadTemplate("templates/Robot");
  for (int i = 0; i < 2; ++i) {
    Transform* marker = Create("Marker", level->transform())->transform();
    Create("Light", marker);
    Create("Other", marker);
    level->endTransforms.emplace_back(marker);
  }
  level->endTransforms.emplace_back(nullptr);  // unset entries are skipped
  level->buildingGenerators.emplace_back(nullptr);
  // Turned after the points were placed, so an offset or rotation taken in the level's own space
  // would show in the checks below.
  level->transform()->SetRotation(Quat::Euler(0, 45, 0));
  LogCapture log;
  Wake();
  Tick();
  // The streamed text is evaluated only on failure, when the log holds at least the matching line,
  // so front() is never called on an empty log.
  EXPECT_FALSE(log.Contains("exception", LogLevel::Error)) << log.lines().front().text;
  EXPECT_EQ(level->currentPlayer.get(), player);
  EXPECT_EQ(level->_player.get(), player->transform());
  ASSERT_NE(level->enemyRobot.get(), nullptr);
  Transform* robot = level->enemyRobot->transform()->parent();
  EXPECT_EQ(robot->parent(), level->transform());
  // 3 along world z from the punch position, whatever the level root's turn.
  EXPECT_LT(Vec3::Distance(robot->position(), level->_punchPosition->position() + Vec3(0, 0, 3)), 1e-4f);
  EXPECT_LT(Quat::Angle(robot->rotation(), Quat::identity()), 0.01f);
  // Only the first child of each marker is hidden; the second must stay on.
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_FALSE(level->endTransforms[i]->GetChild(0)->gameObject()->activeSelf());
    EXPECT_TRUE(level->endTransforms[i]->GetChild(1)->gameObject()->activeSelf());
  }
  EXPECT_TRUE(progress->_calculateProgress);
  // The length from start to end, 0 to 80 along the level's z; turning the root does not change
  // it.
  EXPECT_FLOAT_EQ(progress->totalDis, 80.0f);
}

// Play spawns pooled effects under the level's own objects, and a push sets the dust's burst from
// the player's size: the level's start gives the room for all of it, so play allocates nothing.
TEST_F(LevelScriptTest, LevelStartGivesRoomForTheEffectsPlaySpawns) {
  AddManagers();
  Write("templates/Puff.json", R"({"name": "Puff"})");
  Write("templates/Down.json", R"({"name": "Down", "children": [{"name": "Holder", "children": [{"name": "Dust",
      "components": [{"type": "ParticleSystem", "fields": {"loop": false, "duration": 1, "startLifetime": 1,
      "emissionRate": 0, "bursts": [{"time": 0, "count": 2}]}}]}]}]})");
  GameObject* poolerObject = Create("Pooler");
  poolerObject->SetActive(false);
  auto* pooler = poolerObject->AddComponent<ObjectPooler>();
  // Landing has no record here, which the last check of this test relies on.
  pooler->Pools = {{ObjectType::ScaleUp, LoadTemplate("templates/Puff"), 3},
                   {ObjectType::ScaleDown, LoadTemplate("templates/Puff"), 2},
                   {ObjectType::WallJump, LoadTemplate("templates/Puff"), 2},
                   {ObjectType::BuildingDown, LoadTemplate("templates/Down"), 2}};
  poolerObject->SetActive(true);
  MakeLevel();
  // Set before Wake because the level start sizes the dust buffers from it: 30 x 20 = 600
  // particles.
  player->maxGodSize = 30.0f;
  GameObject* building = Create("Building", level->transform());
  building->AddComponent<BuildingScript>();
  Transform* body = Create("Body", building->transform())->transform();
  Create("Floor", body);
  LogCapture log;
  Wake();
  Tick();
  EXPECT_FALSE(log.Contains("exception", LogLevel::Error)) << log.lines().front().text;
  EXPECT_GE(player->transform()->children().capacity(), player->transform()->children().size() + 5);
  // One place for Floor and two for the BuildingDown copies, which may both end up under the body.
  EXPECT_GE(body->children().capacity(), 1u + 2u);
  // Each copy has a particle buffer of its own, so all of them are checked.
  for (const Ref<GameObject>& copy : pooler->Copies(ObjectType::BuildingDown)) {
    ParticleSystem* dust = BuildingScript::DustOf(*copy);
    ASSERT_NE(dust, nullptr);
    // The largest burst: trunc(30 x one burst) x 20 particles.
    EXPECT_GE(dust->bufferCapacity(), 600u);
  }
  // A type without a pool gives an empty list and does not throw.
  EXPECT_TRUE(pooler->Copies(ObjectType::Landing).empty());
}

TEST_F(LevelScriptTest, LevelWithoutPlayerFailsAtItsFirstStep) {
  AddManagers();
  Write("templates/Robot.json", R"({"name": "Robot", "components": [{"type": "Robot"}]})");
  MakeLevel(false);
  // The template is set, so a missing robot can only come from the start stopping early.
  level->robotTemplate = LoadTemplate("templates/Robot");
  LogCapture log;
  Wake();
  Tick();
  // The error thrown in the level start is logged and does not leave Tick, so the test reads it
  // from the log.
  EXPECT_TRUE(log.Contains("PlayerMovement below the level root is missing", LogLevel::Error));
  EXPECT_EQ(level->enemyRobot.get(), nullptr);  // generation never ran
  EXPECT_FALSE(progress->_calculateProgress);
  Tick();  // and the game goes on
}

TEST_F(LevelScriptTest, CoinsGrowByTheTuningGain) {
  MakeLevel();
  GameControl::I()->destroyBuildingCoinGain = 3;
  level->IncreaseCoin();
  level->IncreaseCoin();
  // Two calls at a gain of 3 each; the level need not be awake for this.
  EXPECT_EQ(level->GetCoinCount(), 6);
}

TEST_F(LevelScriptTest, TriggerLoseReactsToThePlayerOnly) {
  MakeLevel();
  // No Tick follows, so the level's currentPlayer stays unset until the test sets it by hand.
  Wake();
  auto* trigger = Create("TriggerLose")->AddComponent<TriggerLose>();
  trigger->currentLevel = level;  // its player is not set: reaching it is an error we can see
  auto* other = Create("Car")->AddComponent<BoxCollider>();
  auto* body = player->gameObject()->AddComponent<BoxCollider>();
  LogCapture log;
  // The car is no player, so the trigger returns before it touches the unset player; otherwise
  // this call would throw.
  trigger->OnTriggerEnter(other);
  EXPECT_TRUE(log.lines().empty());
  // An activated trigger ignores even the player.
  trigger->isActivated = true;
  trigger->OnTriggerEnter(body);
  EXPECT_TRUE(log.lines().empty());
  trigger->isActivated = false;
  // The throw proves that the player's collider got past both checks.
  EXPECT_THROW(trigger->OnTriggerEnter(body), std::logic_error);
  level->currentPlayer = player;
  LevelManager::_currentLevel = level;  // the walk aims at the current level's punch position
  // The same trigger is used again, so the failed call must not have left it activated.
  EXPECT_NO_THROW(trigger->OnTriggerEnter(body));
  EXPECT_EQ(player->currentState, moveState::goToPunch);
}

}  // namespace
}  // namespace cr::test
