// Objects that reach the world together, as a level does, must pair up exactly as objects that
// arrive one by one; and a collider that leaves while it is in many trigger pairs ends each of them
// once, whichever side of the pair it was made on.

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "PhysicsFixture.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace cr::test {
namespace {

class BulkAddTest : public PhysicsFixture {
 protected:
  // A street of kinematic triggers, each overlapping its neighbours, with a static kerb beside every
  // fourth one, all at z; with oneByOne each object reaches the world before the next is made.
  std::vector<ContactLog*> Street(const std::string& prefix, float z, bool oneByOne, int stride = 1) {
    std::vector<ContactLog*> logs;
    for (int k = 0; k < 160; ++k) {
      const int i = k * stride % 160;  // with a stride, made out of their order along the street
      const float x = static_cast<float>(i) * 0.8f - 64.0f;
      GameObject* t = Box((prefix + "T" + std::to_string(i)).c_str(), {x, 0.4f, z});
      t->GetComponent<BoxCollider>()->SetIsTrigger(true);
      Body(t, 1, true);
      logs.push_back(Log(t));
      if (i % 4 == 0) Box((prefix + "K" + std::to_string(i)).c_str(), {x, 0.2f, z + 0.9f}, {1, 0.4f, 1});
      if (oneByOne) world().impl().registry.Flush();
    }
    return logs;
  }
  // The world's broadphase pairs as name pairs, with the street's prefix taken off.
  std::set<std::pair<std::string, std::string>> PairsOf(const std::string& prefix) {
    std::set<std::pair<std::string, std::string>> out;
    btOverlappingPairCache& cache = *world().impl().broadphase.getOverlappingPairCache();
    auto name = [&](const btBroadphaseProxy* p) {
      const auto* info = physics::InfoOf(static_cast<const btCollisionObject*>(p->m_clientObject));
      const physics::ColliderState* c = info->collider;
      if (!c && info->body && !info->body->solids.empty()) c = info->body->solids.front();
      return c ? c->go->name() : std::string("?");
    };
    auto strip = [&](std::string n, bool& ours) {
      ours = n.rfind(prefix, 0) == 0;
      return ours ? n.substr(prefix.size()) : n;
    };
    for (int i = 0; i < cache.getNumOverlappingPairs(); ++i) {
      const btBroadphasePair& p = cache.getOverlappingPairArray()[i];
      bool oursA = false, oursB = false;
      std::string a = strip(name(p.m_pProxy0), oursA), b = strip(name(p.m_pProxy1), oursB);
      if (!oursA && !oursB) continue;
      out.insert(std::minmax(a, b));
    }
    return out;
  }
  // A kinematic trigger box, as the player's zones are, with a log of what it meets.
  ContactLog* Zone(const char* name, Vec3 pos, Vec3 size) {
    GameObject* zone = Box(name, pos, size);
    zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
    Body(zone, 1, true);
    return Log(zone);
  }
  static std::vector<std::string> Stripped(const ContactLog* log, const std::string& prefix) {
    std::vector<std::string> out;
    for (std::string e : log->events) {
      if (size_t at = e.find(prefix); at != std::string::npos) e.erase(at, prefix.size());
      out.push_back(e);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(BulkAddTest, AStreetMadeInOneGoPairsAsOneMadePieceByPiece) {
  Ground();
  // Out of the street's order (the broadphase's trees then meet pairs either way round) while
  // nothing else moves, and along it while the first street still does.
  struct Case {
    int stride;
    std::string a, b;
    std::vector<ContactLog*> together, apart;
  };
  std::vector<Case> cases = {{37, "A", "B", {}, {}}, {1, "C", "D", {}, {}}};
  float z = 0.0f;
  for (Case& c : cases) {
    c.together = Street(c.a, z, false, c.stride);
    c.apart = Street(c.b, z + 10.0f, true, c.stride);
    z += 20.0f;
  }
  Step();
  for (Case& c : cases) {
    SCOPED_TRACE("stride " + std::to_string(c.stride));
    const auto pairsTogether = PairsOf(c.a), pairsApart = PairsOf(c.b);
    EXPECT_GT(pairsTogether.size(), 300u);
    EXPECT_EQ(pairsTogether, pairsApart);
  }
  // Still triggers sleep with their bodies: a nudge wakes them, and they report what they overlap.
  for (Case& c : cases)
    for (auto* group : {&c.together, &c.apart})
      for (ContactLog* log : *group) log->transform()->SetPosition(log->transform()->position() + Vec3{0, 0.001f, 0});
  Step();
  for (Case& c : cases)
    for (size_t i = 0; i < c.together.size(); ++i) {
      SCOPED_TRACE("stride " + std::to_string(c.stride) + ", trigger " + std::to_string(i));
      EXPECT_FALSE(c.together[i]->events.empty());
      EXPECT_EQ(Stripped(c.together[i], c.a), Stripped(c.apart[i], c.b));
    }
}

// A trigger creeping along (as the player's pull zone does) keeps the loose bounds it has, so its
// own moves find no new pairs; a level's worth of statics arriving at once must still pair with it.
TEST_F(BulkAddTest, AMovingTriggerMeetsStaticsThatCameInWithALevel) {
  ContactLog* log = Zone("Zone", {0, 0, 0}, {6, 2, 6});
  GameObject* zone = log->gameObject();
  int steps = 0;
  auto creep = [&] {
    zone->transform()->SetPosition({0.001f * static_cast<float>(++steps), 0, 0});
    Step();
  };
  for (int i = 0; i < 5; ++i) creep();
  for (int i = 0; i < 200; ++i) {
    const bool inside = i % 50 == 0;
    const float x = inside ? -2.0f + static_cast<float>(i / 50) : 20.0f + static_cast<float>(i % 20) * 2.0f;
    Box(("Prop" + std::to_string(i)).c_str(), {x, 0, inside ? 0.0f : static_cast<float>(i / 20) * 2.0f});
  }
  creep();
  EXPECT_EQ(log->events, (std::vector<std::string>{"Enter:Prop0", "Enter:Prop50", "Enter:Prop100", "Enter:Prop150"}));
}

// Solids that came in with a level (static walls, kinematic floors) rest in the broadphase from
// the start, however much they overlap each other; one moved by code later must still meet what
// it reaches, both ways of being met: a trigger it slides into, and a body falling onto it.
TEST_F(BulkAddTest, SolidsOfALevelMovedLaterMeetWhatTheyReach) {
  ContactLog* zoneLog = Zone("Zone", {30, 0, 0}, {2, 2, 2});
  GameObject* zone = zoneLog->gameObject();
  // The zone creeps, as the player's pull zone does, so that it stays awake and keeps looking.
  float y = 0.0f;
  auto creep = [&](int steps) {
    for (int i = 0; i < steps; ++i) {
      y += 0.0005f;
      zone->transform()->SetPosition({30, y, 0});
      Step();
    }
  };
  creep(3);
  // Rows of walls, every other one a kinematic body as an intact floor is.
  std::vector<GameObject*> walls;
  for (int i = 0; i < 200; ++i) {
    const float x = static_cast<float>(i % 20) * 0.5f, z = static_cast<float>(i / 20) * 3.0f;
    walls.push_back(Box(("Wall" + std::to_string(i)).c_str(), {x, 0, z}));
    if (i % 2 == 1) Body(walls.back(), 1, true);
  }
  creep(1);
  // Neighbouring walls overlap, and still no two of them pair.
  EXPECT_TRUE(PairsOf("Wall").empty());
  walls[7]->transform()->SetPosition({30, 0.5f, 0.5f});
  walls[8]->transform()->SetPosition({30, 0.5f, -0.5f});
  creep(1);
  std::vector<std::string> entered = zoneLog->events;
  std::sort(entered.begin(), entered.end());
  EXPECT_EQ(entered, (std::vector<std::string>{"Enter:Wall7", "Enter:Wall8"}));
  // A ball on a kinematic wall (13) and one on a static wall (32).
  for (const auto& [name, x, z] : {std::tuple{"BallOnBody", 6.5f, 0.0f}, std::tuple{"BallOnStatic", 6.0f, 3.0f}}) {
    SCOPED_TRACE(name);
    GameObject* ball = Ball(name, {x, 3, z}, 0.4f);
    Body(ball);
    ContactLog* ballLog = Log(ball);
    Steps(60);
    EXPECT_NEAR(ball->transform()->position().y, 0.9f, 0.05f);
    ASSERT_FALSE(ballLog->events.empty());
    EXPECT_EQ(ballLog->events.front().rfind("Hit:Wall", 0), 0u) << ballLog->events.front();
  }
}

// A level made while the one it replaces waits to be destroyed (both are in the world for the rest
// of that frame) pairs as a level made on empty ground; an object kept from the old level (moved
// out of its tree) meets the new one as soon as it lives on.
TEST_F(BulkAddTest, ALevelMadeOverTheOneItReplacesPairsAsOneMadeOnEmptyGround) {
  Ground();
  GameObject* old = Create("Old");
  for (int i = 0; i < 160; ++i) {
    const float x = static_cast<float>(i) * 0.8f - 64.0f;
    GameObject* t = Box(("OldT" + std::to_string(i)).c_str(), {x, 0.4f, 0.0f}, {1, 1, 1}, old->transform());
    t->GetComponent<BoxCollider>()->SetIsTrigger(true);
    Body(t, 1, true);
    if (i % 4 == 0) Box(("OldK" + std::to_string(i)).c_str(), {x, 0.2f, 0.9f}, {1, 0.4f, 1}, old->transform());
  }
  // A trigger of the old level that is kept, and its twin beside the street on empty ground.
  auto keeper = [&](const char* name, float z, Transform* parent) {
    GameObject* k = Box(name, {0.3f, 0.4f, z + 0.45f}, {3, 1, 1}, parent);
    k->GetComponent<BoxCollider>()->SetIsTrigger(true);
    Body(k, 1, true);
    return Log(k);
  };
  ContactLog* kept = keeper("NKeep", 0.0f, old->transform());
  ContactLog* twin = keeper("MKeep", 40.0f, nullptr);
  // The two creep, as the player's zones do, so that their moves stay within their loose bounds.
  auto creep = [&] {
    for (ContactLog* log : {kept, twin}) log->transform()->SetPosition(log->transform()->position() + Vec3{0, 0.0005f, 0});
    Step();
  };
  for (int i = 0; i < 3; ++i) creep();
  scene().Destroy(old);
  kept->events.clear();
  twin->events.clear();
  std::vector<ContactLog*> over = Street("N", 0.0f, false);
  std::vector<ContactLog*> beside = Street("M", 40.0f, false);
  creep();
  kept->transform()->SetParent(nullptr);
  for (auto* group : {&over, &beside})
    for (ContactLog* log : *group) log->transform()->SetPosition(log->transform()->position() + Vec3{0, 0.001f, 0});
  creep();
  scene().RunEndOfFrame();
  creep();
  // The kept one also hears the old level leave.
  std::erase_if(kept->events, [](const std::string& e) { return e.rfind("Exit:Old", 0) == 0; });
  EXPECT_FALSE(twin->events.empty());
  EXPECT_EQ(Stripped(kept, "N"), Stripped(twin, "M"));
  for (size_t i = 0; i < over.size(); ++i) {
    SCOPED_TRACE("trigger " + std::to_string(i));
    EXPECT_EQ(Stripped(over[i], "N"), Stripped(beside[i], "M"));
  }
}

// Bodies and triggers already in the world when a level comes in meet its solids (a ball falling
// onto a kinematic wall, a static zone the walls stand in), as does a static zone of the level.
TEST_F(BulkAddTest, WhatWasThereBeforeALevelMeetsItsSolids) {
  GameObject* ball = Ball("Ball", {6.5f, 1.5f, 0.0f}, 0.4f);
  Body(ball);
  ContactLog* ballLog = Log(ball);
  GameObject* zone = Box("Zone", {2.25f, 0, 3}, {1, 2, 1});
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  ContactLog* zoneLog = Log(zone);
  Steps(2);
  for (int i = 0; i < 200; ++i) {
    const float x = static_cast<float>(i % 20) * 0.5f, z = static_cast<float>(i / 20) * 3.0f;
    GameObject* wall = Box(("Wall" + std::to_string(i)).c_str(), {x, 0, z});
    if (i % 2 == 1) Body(wall, 1, true);
  }
  GameObject* newZone = Box("NewZone", {2.25f, 0, 6}, {1, 2, 1});
  newZone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  ContactLog* newZoneLog = Log(newZone);
  Steps(60);
  EXPECT_NEAR(ball->transform()->position().y, 0.9f, 0.05f);
  ASSERT_FALSE(ballLog->events.empty());
  EXPECT_EQ(ballLog->events.front().rfind("Hit:Wall", 0), 0u) << ballLog->events.front();
  // Only the kinematic ones: two statics never pair.
  std::vector<std::string> entered = zoneLog->events;
  std::sort(entered.begin(), entered.end());
  EXPECT_EQ(entered, (std::vector<std::string>{"Enter:Wall23", "Enter:Wall25"}));
  entered = newZoneLog->events;
  std::sort(entered.begin(), entered.end());
  EXPECT_EQ(entered, (std::vector<std::string>{"Enter:Wall43", "Enter:Wall45"}));
}

// A batch of few solids among many triggers already in the world (pieces let go of in a street
// full of people) meets them all the same.
TEST_F(BulkAddTest, AFewSolidsOfABatchMeetTheManyTriggersAlreadyThere) {
  std::vector<ContactLog*> people = Street("P", 0.0f, false);
  Step();
  for (int i = 0; i < 150; ++i) Body(Ball(("Ball" + std::to_string(i)).c_str(), {static_cast<float>(i) * 2.0f, 50, 30}));
  Body(Box("Wall", {0.4f, 0.4f, 0}), 1, true);
  Step();
  for (size_t i = 0; i < people.size(); ++i) {
    SCOPED_TRACE("person " + std::to_string(i));
    const bool under = i == 80 || i == 81;  // at x 0 and 0.8, against the wall's -0.1 to 0.9
    EXPECT_EQ(people[i]->events, under ? std::vector<std::string>{"Enter:Wall"} : std::vector<std::string>{});
  }
}

// A ball asleep on the ground (resting in the broadphase, as statics do) pairs with a static made
// under it in a batch of triggers that alone move, so that it lands on it once woken.
TEST_F(BulkAddTest, ASleepingBodyPairsWithAStaticOfABatch) {
  Ground();
  GameObject* ball = Ball("Ball", {0, 0.5f, 0}, 0.5f);
  Body(ball);
  Steps(200);
  ASSERT_TRUE(ball->GetComponent<Rigidbody>()->IsSleeping());
  Street("T", 30.0f, false);
  Box("Plate", {0, 0.45f, 0}, {2, 0.1f, 2});
  Step();
  EXPECT_EQ(PairsOf("Plate").count({"", "Ball"}), 1u);
}

// A trigger overlapping statics made before it (its pairs as the higher serial) and after it (as
// the lower), next to a second trigger on the same statics that stays.
TEST_F(BulkAddTest, ATriggerThatLeavesEndsEachOfItsPairsOnce) {
  std::vector<ContactLog*> before, after;
  for (int i = 0; i < 3; ++i) before.push_back(Log(Box(("Before" + std::to_string(i)).c_str(), {static_cast<float>(i), 0, 0})));
  auto trigger = [&](const char* name, float z) {
    GameObject* t = Box(name, {1, 0, z}, {4, 1, 1});
    t->GetComponent<BoxCollider>()->SetIsTrigger(true);
    Body(t, 1, true);
    return t;
  };
  Ref<GameObject> leaving(trigger("Leaving", 0.2f));
  Ref<GameObject> staying(trigger("Staying", -0.2f));
  for (int i = 0; i < 3; ++i) after.push_back(Log(Box(("After" + std::to_string(i)).c_str(), {static_cast<float>(i), 0, 0})));
  // The triggers creep, so that they stay awake and keep testing what they overlap.
  float y = 0.0f;
  auto creep = [&](int steps) {
    for (int i = 0; i < steps; ++i) {
      y += 0.0005f;
      for (GameObject* t : {leaving.get(), staying.get()})
        if (t) t->transform()->SetPosition({1, y, t->transform()->position().z});
      Step();
    }
  };
  creep(2);
  leaving->GetComponent<BoxCollider>()->SetEnabled(false);
  creep(3);
  // The pairs that stay are untouched: the second trigger leaving ends them in turn.
  scene().DestroyImmediate(staying.get());
  creep(3);
  for (const auto* group : {&before, &after})
    for (ContactLog* log : *group) {
      SCOPED_TRACE(log->name());
      EXPECT_EQ(log->events,
                (std::vector<std::string>{"Enter:Leaving", "Enter:Staying", "Exit:Leaving", "Exit:Staying"}));
    }
}

// A building of a level sinks and tilts after it has come to rest (its floors kinematic bodies
// under one root, made in one go): a step no longer refreshes their bounds, so each move must. The
// player's ground rays, a zone and a body falling on it then meet the floors where they now are.
TEST_F(BulkAddTest, ASinkingTiltingBuildingIsMetWhereItIs) {
  ContactLog* above = Zone("Above", {18, 0, 18}, {1, 1, 1});
  ContactLog* below = Zone("Below", {18, -3.4f, 18}, {1, 0.4f, 1});
  GameObject* building = Create("Building");
  std::vector<GameObject*> floors;
  for (int i = 0; i < 150; ++i) {
    const float x = static_cast<float>(i % 10) * 4.0f, z = static_cast<float>(i / 10) * 4.0f;
    floors.push_back(Box(("Floor" + std::to_string(i)).c_str(), {x, 0, z}, {4, 0.5f, 4}, building->transform()));
    Body(floors.back(), 1, true);
  }
  GameObject* floor = floors[54];  // at (16, 0, 20), under both zones
  // The zones creep, as the player's do, so that they stay awake and keep looking.
  float creep = 0.0f;
  auto step = [&] {
    creep += 0.0005f;
    above->transform()->SetPosition({16, creep, 20});
    below->transform()->SetPosition({16, -3.4f + creep, 20});
    Step();
  };
  for (int i = 0; i < 120; ++i) step();  // long enough for the floors to fall asleep
  EXPECT_EQ(above->events, (std::vector<std::string>{"Enter:Floor54"}));
  EXPECT_TRUE(below->events.empty());
  // Down 2 m in 50 steps, tilting 5 degrees about z through the root (x = 0), the far end down.
  for (int s = 1; s <= 50; ++s) {
    building->transform()->SetPositionAndRotation({0, -0.04f * static_cast<float>(s), 0},
                                                   Quat::Euler({0, 0, -0.1f * static_cast<float>(s)}));
    step();
  }
  EXPECT_EQ(above->events, (std::vector<std::string>{"Enter:Floor54", "Exit:Floor54"}));
  EXPECT_EQ(below->events, (std::vector<std::string>{"Enter:Floor54"}));
  const Vec3 p = floor->transform()->position();
  ASSERT_LT(p.y, -3.0f);  // 16 m out along the tilt: 2 m down and 1.4 m more
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(p + Vec3{0, 5, 0}, {0, -1, 0}, 10, hit));
  EXPECT_EQ(hit.collider, floor->GetComponent<BoxCollider>());
  EXPECT_NEAR(hit.distance, 5.0f - 0.25f / std::cos(5.0f * 3.14159265f / 180.0f), 1e-2f);
  EXPECT_FALSE(Physics::Raycast({16, 1, 20}, {0, -1, 0}, 1.5f, hit)) << "a ray still meets it where it was";
  GameObject* ball = Ball("Ball", p + Vec3{0, 2, 0}, 0.4f);
  Body(ball);
  ContactLog* ballLog = Log(ball);
  for (int i = 0; i < 40; ++i) step();
  ASSERT_FALSE(ballLog->hits.empty());
  EXPECT_EQ(ballLog->hits.front().collider, floor->GetComponent<BoxCollider>());
  EXPECT_GT(ball->transform()->position().y, p.y);
}

// A floor of the old level breaks in the frame a new level replaces it, as a punch at the finish
// may: its pieces turn dynamic and move into the new level, whose ground and zone come in one go
// while the old floor waits to be destroyed (the break before or after they reach the world). The
// pieces land on the new ground and the zone hears them; nothing of the old floor is left for rays.
TEST_F(BulkAddTest, AFloorBrokenAsItsLevelIsReplacedLeavesPiecesOnTheNewOne) {
  for (bool breakAfterFlush : {false, true}) {
    SCOPED_TRACE(breakAfterFlush ? "broken after the new level reached the world" : "broken before");
    const float z = breakAfterFlush ? 100.0f : 0.0f;
    const std::string tag = breakAfterFlush ? "B" : "A";
    GameObject* old = Create(("Old" + tag).c_str());
    Box(("OldGround" + tag).c_str(), {0, -0.5f, z}, {40, 1, 40}, old->transform());
    GameObject* floor = Box(("Floor" + tag).c_str(), {0, 2, z}, {4, 0.5f, 4}, old->transform());
    Box(("FloorSide" + tag).c_str(), {4, 2, z}, {4, 0.5f, 4}, floor->transform());
    Body(floor, 1, true);
    std::vector<GameObject*> pieces;
    for (int i = 0; i < 4; ++i) {
      GameObject* piece = Box(("Piece" + std::to_string(i)).c_str(), {-1.5f + static_cast<float>(i), 2, z},
                              {0.8f, 0.4f, 0.8f}, floor->transform());
      Body(piece, 1, true);
      piece->GetComponent<BoxCollider>()->SetEnabled(false);
      pieces.push_back(piece);
    }
    Steps(3);
    auto breakFloor = [&](Transform* into) {
      for (GameObject* piece : pieces) {
        piece->transform()->SetParent(into, true);
        piece->GetComponent<Rigidbody>()->SetIsKinematic(false);
        piece->GetComponent<BoxCollider>()->SetEnabled(true);
      }
      floor->GetComponent<BoxCollider>()->SetEnabled(false);
    };
    // The same frame: the old level goes, the new one comes (its zone reaching up to the old
    // floor), and the floor breaks into the new one.
    scene().Destroy(old);
    GameObject* level = Create(("New" + tag).c_str());
    Box(("NewGround" + tag).c_str(), {0, -0.5f, z}, {40, 1, 40}, level->transform());
    for (int i = 0; i < 150; ++i)
      Box(("Wall" + std::to_string(i)).c_str(), {-15.0f + static_cast<float>(i % 10) * 3.0f, 0.5f, z + 10.0f + static_cast<float>(i / 10)},
          {1, 1, 0.5f}, level->transform());
    GameObject* zone = Box(("Zone" + tag).c_str(), {0, 1.2f, z}, {6, 2.4f, 2}, level->transform());
    zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
    ContactLog* zoneLog = Log(zone);
    if (breakAfterFlush) world().impl().registry.Flush();
    breakFloor(level->transform());
    Step();
    scene().RunEndOfFrame();
    Steps(90);
    for (GameObject* piece : pieces) {
      SCOPED_TRACE(piece->name());
      EXPECT_NEAR(piece->transform()->position().y, 0.2f, 0.05f);
    }
    std::vector<std::string> entered = zoneLog->events;
    std::sort(entered.begin(), entered.end());
    EXPECT_EQ(entered, (std::vector<std::string>{"Enter:Piece0", "Enter:Piece1", "Enter:Piece2", "Enter:Piece3"}));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({4, 5, z}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.collider->name(), "NewGround" + tag);
  }
}

}  // namespace
}  // namespace cr::test
