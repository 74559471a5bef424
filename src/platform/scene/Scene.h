#pragma once
// The scene: owns every object, runs the lifecycle hooks in frame order, and holds the routines,
// tweens and physics world of the running game. One scene is current at a time.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/scene/OwnerScope.h"

namespace cr {

class RoutineScheduler;
class TweenManager;
class PhysicsWorld;
class Project;

class Scene {
 public:
  // Makes this the current scene, resets the game's statics and the clock.
  explicit Scene(Project project);
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  static Scene* Current() { return current_; }
  const Project& project() const { return *project_; }
  bool tearingDown() const { return tearingDown_; }

  // Far more than any level needs (a level holds about 5,000): past it a level's numbers would
  // build objects until memory runs out.
  static constexpr size_t kMaxLiveObjects = 250000;
  // Makes an object; std::length_error once the scene holds kMaxLiveObjects. `componentRoom` is
  // how many components (the Transform included) its list has room for from the start.
  GameObject* CreateObject(std::string name, Transform* parent = nullptr, size_t componentRoom = 1);
  // Destroys the object and its subtree at the end of the frame; until then lookups skip them, and
  // an object moved out of the tree meanwhile lives on.
  void Destroy(GameObject* go);
  // Destroys at the end of the first frame at least `delay` seconds of scaled time from now.
  void Destroy(GameObject* go, float delay);
  // Destroys now: OnDisable across the tree (objects may still be moved out), then OnDestroy with
  // the hierarchy locked, then every handle empties. Memory goes when the running stage is over.
  void DestroyImmediate(GameObject* go);
  void DestroyComponent(Component* c);

  // The first active, enabled-or-not component of type T, in creation order of objects; objects
  // waiting to be destroyed (with their subtrees) are skipped.
  template <class T>
  T* FindFirstActive() const {
    for (GameObject* go : objects_)
      if (go && go->activeInHierarchy() && go->lifetime() == Lifetime::Alive)
        if (T* t = go->GetComponent<T>()) return t;
    return nullptr;
  }
  // The first object of that name, skipping objects waiting to be destroyed.
  GameObject* FindObject(std::string_view name) const;
  const std::vector<GameObject*>& objects() const { return objects_; }
  size_t objectCount() const { return liveObjects_; }

  // While a batch is open, added components neither wake nor start; EndBatch wakes them in order.
  void BeginBatch();
  void EndBatch();

  // The frame, stage by stage (Engine::Tick calls these in order).
  void RunPendingStarts();
  void RunFixedUpdates();
  void RunUpdates();
  void RunLateUpdates();
  void RunEndOfFrame();
  void SendApplicationPause(bool paused);

  RoutineScheduler& routines() { return *routines_; }
  TweenManager& tweens() { return *tweens_; }
  PhysicsWorld& physics() { return *physics_; }

  // Runs one hook of a component as that component's code (what it makes belongs to its object,
  // see OwnerScope); an exception is logged with component, object and message and the frame goes on.
  template <class F>
  void SafeCall(Component* c, const char* hook, F&& f) {
    OwnerScope owner(c);
    try {
      f();
    } catch (const std::exception& e) {
      ReportException(c, hook, e.what());
    } catch (...) {
      ReportException(c, hook, "unknown exception");
    }
  }
  void ReportException(Component* c, const char* hook, const char* what);

  // Game code registers resets of its statics here; every new scene runs them.
  static void AddStaticReset(std::function<void()> reset);

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;

  void OnAttached(Component* c);
  void Wake(GameObject* go);
  void ActivationChanged(GameObject* go);
  void EnabledChanged(Component* c);
  void RefreshEnabled(Component* c);
  void QueueStart(Component* c);
  void AddToLists(Component* c);
  void RemoveFromLists(Component* c);
  void RunDestroyHooks(Component* c);
  void LockTree(GameObject* go);
  void DestroyTree(GameObject* go, bool& ownsRoutines);
  // DestroyImmediate; with atOnce (only the end of the frame's own destroys, where no code of the
  // tree runs after its hooks) the tree is freed as it is taken apart. A destroy asked for by those
  // hooks goes through DestroyImmediate and leaves its memory to the graveyard, as the code that
  // asked for it is still running.
  void DestroyNow(GameObject* go, bool atOnce);
  // Empties every handle of the tree; frees it now (atOnce) or when the running stage is over.
  void FreeTree(GameObject* go, bool atOnce);
  void Compact();
  void FlushGraveyard();
  template <class F>
  void RunList(int which, F&& call);

  static inline Scene* current_ = nullptr;
  Scene* previous_ = nullptr;  // current again once this scene is gone
  std::unique_ptr<Project> project_;
  bool tearingDown_ = false;
  std::vector<GameObject*> objects_;  // owned; creation order; null where destroyed until compaction
  size_t liveObjects_ = 0;
  bool needsCompaction_ = false;

  struct HookList {
    std::vector<Component*> items;
    bool needsSort = false;
    bool hasHoles = false;
  };
  HookList lists_[3];
  std::vector<Ref<Component>> pendingStart_;
  std::vector<Ref<Component>> startScratch_;  // the other list's storage, kept between frames
  std::vector<Ref<GameObject>> pendingDestroy_;
  struct TimedDestroy {
    Ref<GameObject> target;
    double at;
  };
  std::vector<TimedDestroy> timedDestroy_;
  int batchDepth_ = 0;
  std::vector<Ref<GameObject>> batchObjects_;
  std::vector<Ref<GameObject>> batchSpare_;  // a woken batch's storage, for the next batch
  // Destroyed objects and components wait here until the running stage is over, so code that
  // destroyed its own object can still return safely.
  std::vector<std::unique_ptr<GameObject>> graveyard_;
  // Components destroyed on their own stay in their object's list until the stage is over, so
  // loops over an object's components never shift under a hook.
  std::vector<std::pair<GameObject*, Component*>> componentsToErase_;

  std::unique_ptr<RoutineScheduler> routines_;
  std::unique_ptr<TweenManager> tweens_;
  std::unique_ptr<PhysicsWorld> physics_;
};

}  // namespace cr
