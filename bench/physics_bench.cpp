// The city's physics load, through our layer and through bare Bullet calls in the same run:
// 800 static boxes (building bodies and intact floors), 300 kinematic trigger destructables (20 of
// them creeping along like traffic), N debris boxes dropped onto the street, and per 0.02 s step
// 100 ray casts and 2 overlap-sphere queries. Each world is stepped 300 times (6 s: the fall, the
// pile settling, most of it asleep); the median step is compared. A second benchmark counts heap
// allocations (operator new and Bullet's own allocator) in queries and in settled steps.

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
