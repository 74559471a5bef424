// The city's physics load, through our layer and through bare Bullet calls in the same run:
// 800 static boxes (building bodies and intact floors), 300 kinematic trigger destructables (20 of
// them creeping along like traffic), N debris boxes dropped onto the street, and per 0.02 s step
// 100 ray casts and 2 overlap-sphere queries. Each world is stepped 300 times (6 s: the fall, the
// pile settling, most of it asleep); the median step is compared. A second benchmark counts heap
// allocations (operator new and Bullet's own allocator) in queries and in settled steps, and one
// more puts a collapse's broken floors side by side.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "platform/base/Log.h"
#include "platform/data/Project.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/scene/Transform.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/BulletHeap.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace {

using namespace cr;

constexpr int kStatics = 800;
constexpr int kKinematics = 300;
constexpr int kMovingKinematics = 20;
constexpr int kRays = 100;
constexpr int kOverlaps = 2;
constexpr int kSteps = 300;
constexpr int kSeeds = 5;  // piles settle chaotically: each figure spans five cities
constexpr float kDt = 0.02f;
constexpr float kStreetLength = 400.0f;

// Bullet allocates through its own heap, counted apart from operator new (our code and the STL):
// the blocks its free lists could not give back.
long long g_bulletAllocs = 0;
void CountFresh(const BlockPool& pool, size_t) {
  if (bench::g_countAllocs && &pool == &physics::BulletHeap::pool()) ++g_bulletAllocs;
}

// The same numbers for both worlds.
struct Rng {
  uint32_t s;
  float Next() {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / 16777216.0f;
  }
  float Range(float a, float b) { return a + (b - a) * Next(); }
};

struct BoxSpec {
  Vec3 pos;
  Vec3 size;
};

struct City {
  std::vector<BoxSpec> statics, kinematics, debris;
  std::vector<Vec3> rayOrigins;  // per step × kRays
  std::vector<Vec3> overlapCentres;
};

City MakeCity(int debrisCount, uint32_t seed = 12345) {
  City c;
  Rng r{seed};
  // The street: one ground slab, then 40 buildings (a body and 19 floors each), 20 a side.
  c.statics.push_back({{0, -0.5f, kStreetLength / 2}, {80, 1, kStreetLength + 40}});
  for (int b = 0; b < 40 && static_cast<int>(c.statics.size()) < kStatics; ++b) {
    float x = b % 2 ? 16.0f : -16.0f;
    float z = 10.0f + static_cast<float>(b / 2) * 19.0f;
    c.statics.push_back({{x, 15, z}, {10, 30, 10}});
    for (int f = 0; f < 19 && static_cast<int>(c.statics.size()) < kStatics; ++f)
      c.statics.push_back({{x, 0.8f + 1.5f * static_cast<float>(f), z}, {10.4f, 1.5f, 10.4f}});
  }
  while (static_cast<int>(c.statics.size()) < kStatics) c.statics.push_back({{0, -5, 0}, {1, 1, 1}});
  // Destructables on the pavements: cars, people, boxes.
  for (int i = 0; i < kKinematics; ++i) {
    float x = (i % 2 ? 1.0f : -1.0f) * r.Range(6, 9);
    c.kinematics.push_back({{x, 0.75f, r.Range(0, kStreetLength)}, {r.Range(0.5f, 2), 1.5f, r.Range(0.5f, 4)}});
  }
  // Debris dropped onto the middle of the street in a few heaps.
  for (int i = 0; i < debrisCount; ++i) {
    float heap = static_cast<float>(i % 5) * 60.0f + 80.0f;
    c.debris.push_back({{r.Range(-4, 4), r.Range(1, 12), heap + r.Range(-6, 6)},
                        {r.Range(0.4f, 1.2f), r.Range(0.3f, 0.8f), r.Range(0.4f, 1.2f)}});
  }
  for (int s = 0; s < kSteps + 100; ++s) {
    for (int k = 0; k < kRays; ++k) c.rayOrigins.push_back({r.Range(-10, 10), 40, r.Range(0, kStreetLength)});
    for (int k = 0; k < kOverlaps; ++k)
      c.overlapCentres.push_back({r.Range(-3, 3), 1, static_cast<float>(k * 2 + s % 3) * 60.0f + 80.0f});
  }
  return c;
}

btScalar Average(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar AverageBounce(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

// --- our layer ---------------------------------------------------------------------------------

struct OurWorld {
  explicit OurWorld(const City& city) : scene(Project()) {
    for (const BoxSpec& s : city.statics) Add(s);
    for (const BoxSpec& s : city.kinematics) {
      GameObject* go = Add(s);
      go->GetComponent<BoxCollider>()->SetIsTrigger(true);
      go->AddComponent<Rigidbody>()->SetIsKinematic(true);
      kinematics.push_back(go->transform());
    }
    for (const BoxSpec& s : city.debris) Add(s)->AddComponent<Rigidbody>()->SetMass(s.size.x * s.size.y * s.size.z * 50);
  }
  GameObject* Add(const BoxSpec& s) {
    GameObject* go = scene.CreateObject("box");
    go->transform()->SetPosition(s.pos);
    go->AddComponent<BoxCollider>()->SetSize(s.size);
    return go;
  }
  void Step(int n) {
    for (int i = 0; i < kMovingKinematics; ++i) {
      Transform* t = kinematics[static_cast<size_t>(i)];
      Vec3 p = t->position();
      p.z = p.z > kStreetLength ? 0.0f : p.z + 0.1f;
      t->SetPosition(p);
    }
    scene.physics().Step(kDt);
    scene.physics().DispatchEvents();
    (void)n;
  }
  int Queries(const City& city, int n) {
    int hits = 0;
    RaycastHit hit;
    for (int k = 0; k < kRays; ++k)
      hits += Physics::Raycast(city.rayOrigins[static_cast<size_t>(n * kRays + k)], {0, -1, 0}, 60, hit);
    for (int k = 0; k < kOverlaps; ++k)
      hits += Physics::OverlapSphereNonAlloc(city.overlapCentres[static_cast<size_t>(n * kOverlaps + k)], 4, buffer, 64);
    return hits;
  }
  Scene scene;
  std::vector<Transform*> kinematics;
  Collider* buffer[64];
};

// --- bare Bullet ---------------------------------------------------------------------------------

struct BareWorld {
  explicit BareWorld(const City& city)
      : config(Info()), dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.getSolverInfo().m_numIterations = Project().solverIterations;
    world.setForceUpdateAllAabbs(false);
    gCalculateCombinedFrictionCallback = &Average;
    gCalculateCombinedRestitutionCallback = &AverageBounce;
    for (const BoxSpec& s : city.statics) {
      auto* o = new btCollisionObject();
      o->setCollisionShape(Shape(s));
      o->setWorldTransform(At(s.pos));
      o->setFriction(0.6f);
      o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      world.addCollisionObject(o, 1, -1);
      o->forceActivationState(ISLAND_SLEEPING);
      objects.emplace_back(o);
    }
    for (const BoxSpec& s : city.kinematics) {
      btRigidBody* b = Body(s, 0);
      b->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      world.addRigidBody(b, 1, -1);  // triggers meet statics too, as ours do
      kinematics.push_back(b);
    }
    for (const BoxSpec& s : city.debris) world.addRigidBody(Body(s, s.size.x * s.size.y * s.size.z * 50), 1, -1);
    sphere = std::make_unique<btSphereShape>(4.0f);
    probe.setCollisionShape(sphere.get());
  }
  ~BareWorld() {
    for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i) world.removeCollisionObject(world.getCollisionObjectArray()[i]);
  }
  static btDefaultCollisionConstructionInfo Info() {
    btDefaultCollisionConstructionInfo ci;
    ci.m_defaultMaxPersistentManifoldPoolSize = 16384;
    ci.m_defaultMaxCollisionAlgorithmPoolSize = 16384;
    return ci;
  }
  static btTransform At(Vec3 p) { return btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)); }
  btCollisionShape* Shape(const BoxSpec& s) {
    shapes.emplace_back(new btBoxShape(btVector3(s.size.x, s.size.y, s.size.z) * 0.5f));
    return shapes.back().get();
  }
  btRigidBody* Body(const BoxSpec& s, float mass) {
    btCollisionShape* shape = Shape(s);
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, inertia);
    ci.m_startWorldTransform = At(s.pos);
    ci.m_friction = 0.6f;
    ci.m_angularDamping = 1.0f - std::exp(-0.05f);
    auto* b = new btRigidBody(ci);
    objects.emplace_back(b);
    return b;
  }
  void Step(int) {
    for (int i = 0; i < kMovingKinematics; ++i) {
      btRigidBody* b = kinematics[static_cast<size_t>(i)];
      btTransform t = b->getWorldTransform();
      btVector3 p = t.getOrigin();
      p.setZ(p.z() > kStreetLength ? 0.0f : p.z() + 0.1f);
      t.setOrigin(p);
      b->setWorldTransform(t);
      b->activate(true);
    }
    world.stepSimulation(kDt, 0);
  }
  struct Overlap : btCollisionWorld::ContactResultCallback {
    int count = 0;
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*, int,
                             int) override {
      ++count;
      return 0;
    }
  };
  int Queries(const City& city, int n) {
    int hits = 0;
    for (int k = 0; k < kRays; ++k) {
      Vec3 o = city.rayOrigins[static_cast<size_t>(n * kRays + k)];
      btVector3 from(o.x, o.y, o.z), to(o.x, o.y - 60, o.z);
      btCollisionWorld::ClosestRayResultCallback cb(from, to);
      cb.m_collisionFilterGroup = -1;
      cb.m_collisionFilterMask = ~(1 << 2);
      world.rayTest(from, to, cb);
      hits += cb.hasHit();
    }
    for (int k = 0; k < kOverlaps; ++k) {
      probe.setWorldTransform(At(city.overlapCentres[static_cast<size_t>(n * kOverlaps + k)]));
      Overlap cb;
      world.contactTest(&probe, cb);
      hits += cb.count;
    }
    return hits;
  }
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<btRigidBody*> kinematics;
  std::unique_ptr<btSphereShape> sphere;
  btCollisionObject probe;
};

// --- stepping and figures ------------------------------------------------------------------------

struct Figures {
  double median = 0, p90 = 0, mean = 0;
};
std::map<std::pair<std::string, int>, Figures> g_figures;

// Steps one world through the whole run, one timing per step (the step and its queries).
template <class World>
void RunCity(const City& city, std::vector<double>& ms) {
  World world(city);
  long long sink = 0;
  for (int step = 0; step < kSteps; ++step) {
    auto t0 = std::chrono::steady_clock::now();
    world.Step(step);
    sink += world.Queries(city, step);
    auto t1 = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  benchmark::DoNotOptimize(sink);
}

Figures Summarise(std::vector<double> ms) {
  Figures f;
  for (double v : ms) f.mean += v / static_cast<double>(ms.size());
  std::sort(ms.begin(), ms.end());
  f.median = ms[ms.size() / 2];
  f.p90 = ms[ms.size() * 9 / 10];
  return f;
}

// Bare Bullet and our layer take turns on each city, so that a busy machine weighs on both alike.
void BM_City(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> bare, ours;
  for (auto _ : state) {
    for (int seed = 0; seed < kSeeds; ++seed) {
      City city = MakeCity(n, 12345u + 977u * static_cast<uint32_t>(seed));
      RunCity<BareWorld>(city, bare);
      RunCity<OurWorld>(city, ours);
    }
  }
  Figures b = Summarise(bare), o = Summarise(ours);
  g_figures[{"bare", n}] = b;
  g_figures[{"ours", n}] = o;
  state.counters["bare_median_ms"] = b.median;
  state.counters["ours_median_ms"] = o.median;
  state.counters["ratio"] = o.median / b.median;
}
BENCHMARK(BM_City)->Arg(300)->Arg(750)->Arg(1500)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- a collapse: broken floors --------------------------------------------------------------------

// The debris of a big collapse in both worlds: 8 buildings of 13 floors beside the street, every
// floor in 8 pieces (as the floor templates cut them) thrown by one explosion per building (400 N
// over one step, 30 m reach, from 12 m off the street side), beside 30 intact buildings of 10
// floors. A floor's pieces meet each other and the world but not other floors' pieces, and sleep
// after 0.5 s at rest, as released pieces do in the game. 100 steps (2 s) after the blast.
constexpr int kBrokenBuildings = 8;
constexpr int kBrokenFloorsEach = 13;
constexpr int kIntactBuildings = 30;
constexpr int kIntactFloorsEach = 10;
constexpr int kCollapseSteps = 100;
constexpr float kPieceSleepDelay = 0.5f;

struct Piece {
  BoxSpec box;
  float mass;
  int floor;    // the collision group, from 1
  Vec3 force;   // the blast, over the first step
};

struct Collapse {
  std::vector<BoxSpec> statics;
  std::vector<Piece> pieces;
};

Collapse MakeCollapse() {
  Collapse c;
  c.statics.push_back({{0, -0.5f, 200}, {400, 1, 500}});
  auto at = [](int b) { return Vec3{b % 2 ? 16.0f : -16.0f, 0, 10.0f + static_cast<float>(b / 2) * 24.0f}; };
  for (int b = 0; b < kIntactBuildings; ++b)
    for (int f = 0; f < kIntactFloorsEach; ++f)
      c.statics.push_back({at(b + kBrokenBuildings) + Vec3{0, 2.0f + 4.0f * static_cast<float>(f), 0}, {20, 3.9f, 20}});
  int floor = 0;
  for (int b = 0; b < kBrokenBuildings; ++b) {
    const Vec3 base = at(b);
    const Vec3 blast = base + Vec3{base.x > 0 ? -12.0f : 12.0f, 2, 0};
    for (int f = 0; f < kBrokenFloorsEach; ++f) {
      ++floor;
      for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 4; ++k) {
          Piece p;
          p.box = {base + Vec3{-5.0f + 10.0f * static_cast<float>(i), 2.0f + 4.0f * static_cast<float>(f),
                               -7.5f + 5.0f * static_cast<float>(k)},
                   {9.95f, 3.95f, 4.95f}};
          p.mass = 2.25f;
          p.floor = floor;
          // As an explosion force: strength × (1 − distance / radius) away from the centre.
          const Vec3 d = p.box.pos - blast;
          const float dist = d.magnitude();
          p.force = dist < 30.0f && dist > 0.0f ? d / dist * (400.0f * (1.0f - dist / 30.0f)) : Vec3::zero();
          c.pieces.push_back(p);
        }
    }
  }
  return c;
}

struct OurCollapse {
  explicit OurCollapse(const Collapse& c) : scene(Project()) {
    for (const BoxSpec& s : c.statics) Add(s);
    for (const Piece& p : c.pieces) {
      Rigidbody* rb = Add(p.box)->AddComponent<Rigidbody>();
      rb->SetMass(p.mass);
      rb->SetCollisionGroup(static_cast<uint32_t>(p.floor));
      rb->SetSleepDelay(kPieceSleepDelay);
      bodies.push_back(rb);
    }
    scene.physics().Step(kDt);  // the pieces enter the world, as released ones do at the next step
    for (size_t i = 0; i < bodies.size(); ++i) bodies[i]->AddForce(c.pieces[i].force);
  }
  GameObject* Add(const BoxSpec& s) {
    GameObject* go = scene.CreateObject("box");
    go->transform()->SetPosition(s.pos);
    go->AddComponent<BoxCollider>()->SetSize(s.size);
    return go;
  }
  void Step() {
    scene.physics().Step(kDt);
    scene.physics().DispatchEvents();
  }
  int Awake() { return scene.physics().stats().awakeBodies; }
  Scene scene;
  std::vector<Rigidbody*> bodies;
};

// Pieces of two different floors never become a pair, as with our collision groups.
struct FloorFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    const int a = static_cast<btCollisionObject*>(p0->m_clientObject)->getUserIndex();
    const int b = static_cast<btCollisionObject*>(p1->m_clientObject)->getUserIndex();
    return a == 0 || b == 0 || a == b;
  }
};

struct BareCollapse {
  explicit BareCollapse(const Collapse& c)
      : config(BareWorld::Info()), dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.getSolverInfo().m_numIterations = Project().solverIterations;
    world.setForceUpdateAllAabbs(false);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    for (const BoxSpec& s : c.statics) {
      auto* o = new btCollisionObject();
      shapes.emplace_back(new btBoxShape(btVector3(s.size.x, s.size.y, s.size.z) * 0.5f));
      o->setCollisionShape(shapes.back().get());
      o->setWorldTransform(BareWorld::At(s.pos));
      o->setFriction(0.6f);
      o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      world.addCollisionObject(o, 1, -1);
      o->forceActivationState(ISLAND_SLEEPING);
      objects.emplace_back(o);
    }
    for (const Piece& p : c.pieces) {
      shapes.emplace_back(new btBoxShape(btVector3(p.box.size.x, p.box.size.y, p.box.size.z) * 0.5f));
      btVector3 inertia(0, 0, 0);
      shapes.back()->calculateLocalInertia(p.mass, inertia);
      btRigidBody::btRigidBodyConstructionInfo ci(p.mass, nullptr, shapes.back().get(), inertia);
      ci.m_startWorldTransform = BareWorld::At(p.box.pos);
      ci.m_friction = 0.6f;
      ci.m_angularDamping = 1.0f - std::exp(-0.05f);
      auto* b = new btRigidBody(ci);
      b->setUserIndex(p.floor);
      world.addRigidBody(b, 1, -1);
      objects.emplace_back(b);
      pieces.push_back(b);
    }
    Step();  // as in our world, one step before the blast
    for (size_t i = 0; i < pieces.size(); ++i)
      pieces[i]->applyCentralForce(btVector3(c.pieces[i].force.x, c.pieces[i].force.y, c.pieces[i].force.z));
  }
  ~BareCollapse() {
    for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i) world.removeCollisionObject(world.getCollisionObjectArray()[i]);
  }
  void Step() {
    // Bullet has one sleep delay for all: the pieces' own, for this world's steps only.
    const btScalar saved = gDeactivationTime;
    gDeactivationTime = kPieceSleepDelay;
    world.stepSimulation(kDt, 0);
    gDeactivationTime = saved;
  }
  int Awake() {
    int n = 0;
    for (int i = 0; i < world.getNumCollisionObjects(); ++i) {
      const btCollisionObject* o = world.getCollisionObjectArray()[i];
      n += !o->isStaticObject() && o->isActive();
    }
    return n;
  }
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;
  FloorFilter filter;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<btRigidBody*> pieces;
};

template <class World>
void RunCollapse(const Collapse& c, std::vector<double>& ms, int& awakeAtEnd) {
  World world(c);
  for (int step = 0; step < kCollapseSteps; ++step) {
    auto t0 = std::chrono::steady_clock::now();
    world.Step();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  awakeAtEnd = world.Awake();
}

// Bare Bullet and our layer take turns, so that a busy machine weighs on both alike.
void BM_Collapse(benchmark::State& state) {
  const Collapse c = MakeCollapse();
  std::vector<double> bare, ours;
  int bareAwake = 0, ourAwake = 0;
  for (auto _ : state) {
    RunCollapse<BareCollapse>(c, bare, bareAwake);
    RunCollapse<OurCollapse>(c, ours, ourAwake);
  }
  const Figures b = Summarise(bare), o = Summarise(ours);
  state.counters["pieces"] = static_cast<double>(c.pieces.size());
  state.counters["bare_median_ms"] = b.median;
  state.counters["bare_worst_ms"] = *std::max_element(bare.begin(), bare.end());
  state.counters["ours_median_ms"] = o.median;
  state.counters["ours_worst_ms"] = *std::max_element(ours.begin(), ours.end());
  state.counters["bare_awake_end"] = bareAwake;
  state.counters["ours_awake_end"] = ourAwake;
  state.counters["ratio"] = o.median / b.median;
}
BENCHMARK(BM_Collapse)->Iterations(3)->Unit(benchmark::kMillisecond);

// Queries and settled steps must not touch the heap: counted over 100 steps after the city settled,
// for our layer and for bare Bullet (whose broadphase moves a proxy between its two trees, with a
// node allocation, whenever a body wakes up or falls asleep).
template <class World>
void CountAllocations(benchmark::State& state, const char* name) {
  City city = MakeCity(750);
  World world(city);
  const int settle = static_cast<int>(state.range(0));
  for (int s = 0; s < settle; ++s) {  // as the game does: a step and its queries
    world.Step(s);
    world.Queries(city, s % 100);
  }
  long long queryNew = 0, queryBullet = 0, stepNew = 0, stepBullet = 0;
  int step = 0;
  for (auto _ : state) {
    g_bulletAllocs = 0;
    {
      bench::AllocScope scope;
      world.Step(settle + step);
      stepNew += scope.count();
    }
    stepBullet += g_bulletAllocs;
    g_bulletAllocs = 0;
    {
      bench::AllocScope scope;
      benchmark::DoNotOptimize(world.Queries(city, step % 100));
      queryNew += scope.count();
    }
    queryBullet += g_bulletAllocs;
    ++step;
  }
  state.counters["query_allocs"] = static_cast<double>(queryNew + queryBullet);
  state.counters["step_new"] = static_cast<double>(stepNew);
  state.counters["step_bullet"] = static_cast<double>(stepBullet);
  std::printf("%s, settled %4d steps: %d steps: %lld new + %lld in Bullet; %d rays + %d sphere queries: %lld new + %lld in Bullet\n",
              name, settle, step, stepNew, stepBullet, step * kRays, step * kOverlaps, queryNew, queryBullet);
}
void BM_AllocationsOurs(benchmark::State& state) { CountAllocations<OurWorld>(state, "ours"); }
void BM_AllocationsBare(benchmark::State& state) { CountAllocations<BareWorld>(state, "bare"); }
BENCHMARK(BM_AllocationsOurs)->Arg(300)->Arg(1500)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllocationsBare)->Arg(300)->Arg(1500)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  BlockPool::onFresh = &CountFresh;
  cr::Log::printLevel = cr::LogLevel::Warning;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!g_figures.empty()) {
    std::printf("\n%-8s %14s %14s %8s   (median of %d steps x %d cities; p90 in brackets)\n", "debris", "bare ms",
                "ours ms", "ratio", kSteps, kSeeds);
    for (int n : {300, 750, 1500}) {
      auto b = g_figures.find({"bare", n});
      auto o = g_figures.find({"ours", n});
      if (b == g_figures.end() || o == g_figures.end()) continue;
      std::printf("%-8d %6.3f (%5.2f) %6.3f (%5.2f) %8.3f\n", n, b->second.median, b->second.p90, o->second.median,
                  o->second.p90, o->second.median / b->second.median);
    }
  }
  return 0;
}
