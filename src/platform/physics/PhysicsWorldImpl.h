#pragma once
// The Bullet side of the physics layer; included only by the physics sources.
//
// Every collider gets a serial number for life. A body's solid colliders make up its one Bullet
// rigid body (a single shape, or a compound when there are several or one is offset); a trigger
// collider, and every collider without a body, is a Bullet object of its own. Each Bullet object
// points to a ProxyInfo that says which body and collider it stands for.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/Math.h"
#include "platform/scene/Object.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsWorld.h"

namespace cr {

class Rigidbody;
class RagdollPuppet;
class Transform;
class Project;
class GameObject;

namespace physics {

// Contact points closer than this count as touching (resting contacts sit within a millimetre).
constexpr float kTouchDistance = 0.01f;
// Shapes never get thinner than this, so that a zero size stays a valid (flat) shape.
constexpr float kMinExtent = 0.0005f;
// Bullet's default convex margin; thin boxes use less.
constexpr float kBoxMargin = 0.04f;

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 ToVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat ToQuat(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline bool IsFinite(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

enum class Motion : uint8_t { Static, Kinematic, Dynamic };

struct BodyState;
struct ColliderState;
struct JointState;

// The user pointer of every Bullet object we add.
struct ProxyInfo {
  BodyState* body = nullptr;          // the body the object moves with; null for a static collider
  ColliderState* collider = nullptr;  // the collider the object stands for; null for a body's core
};

// A collider's shape after scaling, for the overlap tests.
struct ShapeDims {
  Collider::Shape kind = Collider::Shape::Box;
  btVector3 half{0.5f, 0.5f, 0.5f};  // box
  float radius = 0.5f;                // sphere, capsule
  float halfSegment = 0.0f;           // capsule: half the length between the cap centres
  int axis = 1;                       // capsule
};

struct ColliderState {
  explicit ColliderState(Collider& c);
  ~ColliderState();

  Collider* col;
  Transform* tr = nullptr;  // the collider's own transform, set when it registers
  PhysicsWorld::Impl* world = nullptr;  // set while registered
  uint32_t serial;
  bool registered = false;  // enabled and active: wants to be in the world
  bool queued = false;      // in the world's pending list
  bool attached = false;    // in Bullet, as a static, a body trigger or a body solid
  bool trigger = false;     // as attached
  bool reportedNonFinite = false;
  BodyState* owner = nullptr;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;  // statics and triggers only
  ProxyInfo info;
  btTransform local = btTransform::getIdentity();  // shape pose in the owner body's frame
  Vec3 scale{1, 1, 1};                             // lossy scale the shape was built for
  ShapeDims dims;
  int listIndex = -1;  // in the world's statics or the owner's triggers
  int childIndex = -1;  // in the owner's solids
  int layer = 0;
  uint32_t triggerPairs = 0;  // trigger pairs of the last step that involve this collider
  GameObject* go = nullptr;
};

struct BodyState {
  explicit BodyState(Rigidbody& rb);
  ~BodyState();

  Rigidbody* rb;
  Transform* tr = nullptr;  // the body's transform, set when it joins a world
  PhysicsWorld::Impl* world = nullptr;  // set while registered
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btSphereShape> placeholder;  // the shape of a body without solid colliders
  std::vector<ColliderState*> solids;
  std::vector<ColliderState*> triggers;
  std::vector<JointState*> joints;
  ProxyInfo info;
  Motion motion = Motion::Dynamic;
  bool registered = false;
  bool queued = false;
  bool inWorld = false;   // in our lists (dynamic or kinematic)
  bool inBullet = false;  // added to the Bullet world
  bool dirty = false;     // its solids changed: the shape is rebuilt at the next flush
  bool wasActive = true;
  bool reportedNonFinite = false;
  bool nested = false;      // an ancestor has a body too: written back after it
  bool childColliders = false;  // some collider sits on a descendant, not on the body's object
  int depth = 0;
  int listIndex = -1;
  int layer = 0;
  Vec3 preVelocity;  // linear velocity before the last step
  RagdollPuppet* puppet = nullptr;
  bool puppetDriven = false;  // an active puppet's bone: a moved transform is its pin target, not a teleport

  Transform* transform() const { return tr; }
};

struct JointDef {
  enum class Type { Fixed, Hinge, Cone };
  Type type = Type::Cone;
  Vec3 axis{1, 0, 0};  // in the child's local space: hinge axis, or the cone's twist axis
  float lowDegrees = -45.0f, highDegrees = 45.0f;  // hinge
  float swingDegrees = 30.0f, twistDegrees = 20.0f;  // cone
};

struct JointState {
  BodyState* parent = nullptr;
  BodyState* child = nullptr;
  JointDef def;
  std::unique_ptr<btTypedConstraint> constraint;
  bool inBullet = false;
};

// Bullet's pair filter with our rules: the layer matrix; triggers need a body on one side; solid
// contacts need a dynamic body on one side; a ragdoll's own parts only when it allows them.
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// Generations per collider serial. `life` moves on when a collider leaves the world: a pair
// remembered from before then reads as gone, and its pointers are never followed. `attach` moves on
// whenever the collider leaves its Bullet object (it may be re-made elsewhere): a remembered Bullet
// object pointer is followed only while it still matches.
struct SerialGen {
  uint32_t life = 0;
  uint32_t attach = 0;
};
SerialGen& GenOf(uint32_t serial);

struct PairRecord {
  uint64_t key = 0;  // (lower serial << 32) | higher serial
  SerialGen genA, genB;
  bool trigger = false;
  bool dead = false;   // a trigger pair whose collider left the world: forgotten, its exit sent
  bool aIsBody0 = true;
  ColliderState* a = nullptr;  // the lower serial; resolved when the pair starts
  ColliderState* b = nullptr;
  const btCollisionObject* objA = nullptr;  // the Bullet objects the pair was seen on
  const btCollisionObject* objB = nullptr;
  btPersistentManifold* manifold = nullptr;  // during the step only
  bool Current() const;
  // Both objects still the ones it was seen on, and both asleep: Bullet left the pair untouched.
  bool Asleep() const;
};

struct PairEvent {
  enum class Type : uint8_t { TriggerEnter, TriggerExit, CollisionEnter };
  Type type;
  bool done = false;
  bool skipSecond = false;  // the first side left the world while hearing of it
  uint32_t serialA = 0, serialB = 0;
  Ref<Collider> a, b;
  Vec3 relativeVelocity;  // b's minus a's
  int contactCount = 0;
  Vec3 point[Collision::kMaxContacts];
  Vec3 normal[Collision::kMaxContacts];  // from b towards a
  float separation[Collision::kMaxContacts] = {};
};

}  // namespace physics

struct PhysicsWorld::Impl {
  explicit Impl(const Project& project);
  ~Impl();

  // Registration, called by the components.
  void RegisterBody(physics::BodyState& b);
  void UnregisterBody(physics::BodyState& b);
  void RegisterCollider(physics::ColliderState& c);
  void UnregisterCollider(physics::ColliderState& c);
  // Mass, drag, gravity, kinematic or rotation freeze changed.
  void BodySettingsChanged(physics::BodyState& b);
  // Size, centre, trigger flag or material changed.
  void ColliderChanged(physics::ColliderState& c);
  physics::JointState* AddJoint(physics::BodyState& parent, physics::BodyState& child, const physics::JointDef& def);
  void RemoveJoint(physics::JointState* j);
  // Puppet flags that the pair filter reads changed: forget and refind the body's pairs.
  void RefreshPairs(physics::BodyState& b);

  // Brings pending registrations into Bullet.
  void Flush();
  void Step(float dt);
  void DispatchEvents();
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit, LayerMask mask, QueryTriggers triggers);
  int OverlapSphere(Vec3 centre, float radius, Collider** results, int size, LayerMask mask, QueryTriggers triggers);

  // Pose of the body's object (position and rotation, no scale).
  static btTransform ObjectPose(const Transform& t);
  void ReportNonFinite(physics::BodyState& b, const char* what, Vec3 value);
  void ResetToRest(physics::BodyState& b);

  const Project& project;
  physics::PairFilter filter;  // before the world: the broadphase calls it
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;
  Vec3 gravity;
  bool destroying = false;

  std::vector<physics::BodyState*> dynamics;
  std::vector<physics::BodyState*> kinematics;
  std::vector<physics::ColliderState*> statics;
  std::vector<physics::BodyState*> nestedDynamics;  // by depth: parents before children
  bool nestedDirty = false;
  std::vector<physics::BodyState*> pendingBodies;
  std::vector<physics::ColliderState*> pendingColliders;
  std::vector<physics::BodyState*> dirtyBodies;
  std::vector<std::unique_ptr<physics::JointState>> joints;
  bool jointsPending = false;

  std::vector<Transform*> toClear;
  std::vector<physics::ColliderState*> toReattach;
  btAlignedObjectArray<const btDbvtNode*> nodeStack;
  std::vector<physics::ColliderState*> scratchColliders;

  // Trigger pairs touching after the last step, sorted by key (a short list, searched when a
  // collider leaves), and this step's scan of them on awake objects. Solid contacts need no list:
  // each manifold carries its own "touching" mark.
  std::vector<physics::PairRecord> prevTriggers, curTriggers, scanTriggers;
  std::vector<physics::PairRecord> newContacts;  // solid pairs that began touching this step
  // Solid pairs that were touching on an object we took out of Bullet to re-make it: the re-made
  // contact is not a new one.
  std::vector<uint64_t> stillTouching;
  int quietRemovals = 0;  // >0 while objects leave for good: nothing to remember then
  std::vector<physics::PairEvent> events;
  std::vector<uint64_t> cancelled;
  int inFlight = -1;  // the event being handed out
  bool inFlightSecond = false;  // its second side is being told
  bool reportedBadRay = false;

 private:
  uint32_t FilterMask(int layer) const;
  void AddBody(physics::BodyState& b);
  void RemoveBody(physics::BodyState& b);
  void RebuildBody(physics::BodyState& b);
  void ApplyMotion(physics::BodyState& b);
  void AddCoreToBullet(physics::BodyState& b);
  void RemoveCoreFromBullet(physics::BodyState& b);
  void SetLists(physics::BodyState& b);
  void UnlistBody(physics::BodyState& b);
  void UpdateNested(physics::BodyState& b);
  void ClaimColliders(physics::BodyState& b, Transform* t);
  void ReleaseColliders(physics::BodyState& b);
  physics::BodyState* FindOwner(const physics::ColliderState& c) const;
  void Attach(physics::ColliderState& c, physics::BodyState* owner);
  void Detach(physics::ColliderState& c, bool rebuildNow);
  void Queue(physics::ColliderState& c);
  void Queue(physics::BodyState& b);
  void BuildShape(physics::ColliderState& c);
  btTransform ColliderPose(const physics::ColliderState& c) const;
  void AddOwnObject(physics::ColliderState& c);
  void RemoveOwnObject(physics::ColliderState& c);
  void MoveOwnObject(physics::ColliderState& c, const btTransform& pose);
  void SyncBodyTriggers(physics::BodyState& b, bool active);
  void BuildJoints();
  void BuildJoint(physics::JointState& j);
  void DropJointFromBullet(physics::JointState& j);

  void SyncStatics();
  void SyncKinematics();
  void SyncDynamics();
  bool CheckColliders(physics::BodyState& b);
  void FollowLayers(physics::BodyState& b);
  void Teleport(physics::BodyState& b);
  void WakeAround(const btVector3& lo, const btVector3& hi, bool kinematicsToo = false);
  void CollectPairs();
  void MergeTriggers();
  void RememberTouching(const btCollisionObject* o);
  void ResolveColliders(physics::PairRecord& r) const;
  void SetSerials(physics::BodyState& b);
  void AddEnterEvent(const physics::PairRecord& r, bool trigger);
  void WriteBack();
  void WriteBackBody(physics::BodyState& b);
  void RebuildNested();

  void Depart(physics::ColliderState& c);
  void Deliver(physics::PairEvent::Type type, const physics::PairEvent* ev, bool toA, Collider* self, Collider* other);
  physics::ColliderState* ColliderOf(const physics::ProxyInfo* info, int childIndex) const;
};

}  // namespace cr
