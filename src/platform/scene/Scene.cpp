#include "platform/scene/Scene.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/kinds/Input.h"
#include "platform/base/Log.h"
#include "platform/data/Project.h"
#include "platform/time/Routine.h"
#include "platform/time/Time.h"
#include "platform/time/Tween.h"
#include "platform/physics/PhysicsWorld.h"

namespace cr {
namespace {
std::vector<std::function<void()>>& StaticResets() {
  static std::vector<std::function<void()>> resets;
  return resets;
}
constexpr int kUpdate = 0, kLate = 1, kFixed = 2;
// The room of the graveyard's lists between flushes (only ever empty here).
std::vector<std::unique_ptr<GameObject>> g_spareGraveyard;
std::vector<std::pair<GameObject*, Component*>> g_spareErase;
std::vector<std::unique_ptr<Component>> g_spareDead;
// The start queue's sort keys and sorted copy, kept with their room (a Start may start more).
std::vector<std::pair<int, uint32_t>> g_startKeys;
std::vector<Ref<Component>> g_startOrdered;
constexpr size_t kAhead = 16;  // how many hooks ahead the per-frame lists fetch components
}  // namespace

void Scene::AddStaticReset(std::function<void()> reset) { StaticResets().push_back(std::move(reset)); }

Scene::Scene() : Scene(Project()) {}

Scene::Scene(Project project) : previous_(current_), project_(std::make_unique<Project>(std::move(project))) {
  current_ = this;
  Time::Reset();
  Application::Reset();
  Input::Reset();
  Time::fixedDeltaTime = project_->fixedDeltaTime;
  for (auto& reset : StaticResets()) reset();
  routines_ = std::make_unique<RoutineScheduler>();
  tweens_ = std::make_unique<TweenManager>();
  physics_ = std::make_unique<PhysicsWorld>(*project_);
  // Room for what a busy frame destroys: destroying in play allocates nothing.
  pendingDestroy_.reserve(256);
  timedDestroy_.reserve(256);
  graveyard_.reserve(256);
  if (g_spareGraveyard.capacity() < 256) g_spareGraveyard.reserve(256);
  if (g_spareErase.capacity() < 64) g_spareErase.reserve(64);
  if (g_spareDead.capacity() < 64) g_spareDead.reserve(64);
}

Scene::~Scene() {
  tearingDown_ = true;
  Scene* outer = current_ == this ? previous_ : current_;
  current_ = this;
  // OnDestroy hooks may make objects; sweep until nothing is left (a few passes at most).
  for (int pass = 0; pass < 8; ++pass) {
    bool destroyed = false;
    for (size_t i = 0; i < objects_.size(); ++i) {
      GameObject* go = objects_[i];
      if (go && !go->invalidated() && !go->transform()->parent()) {
        DestroyImmediate(go);
        destroyed = true;
      }
    }
    FlushGraveyard();
    if (!destroyed) break;
  }
  for (GameObject* go : objects_)
    if (go && !go->invalidated()) {
      Log::Error("scene teardown: \"{}\" was still being made by OnDestroy hooks; freed without its hooks", go->Path());
      break;
    }
  for (GameObject* go : objects_)
    if (go && !go->invalidated()) graveyard_.emplace_back(go);
  FlushGraveyard();
  routines_.reset();
  tweens_.reset();
  physics_.reset();
  current_ = outer;
}

void Scene::ReportException(Component* c, const char* hook, const char* what) {
  std::string object = c && c->gameObject() ? c->gameObject()->Path() : "?";
  std::string type = c && c->type_ ? c->type_->name : "?";
  Log::Error("{} in {}.{} on \"{}\": {}", "exception", type, hook, object, what);
}

GameObject* Scene::CreateObject(std::string name, Transform* parent, size_t componentRoom) {
  if (parent && (parent->gameObject()->lifetime() == Lifetime::Destroying || parent->gameObject()->lifetime() == Lifetime::Gone))
    throw std::invalid_argument("cannot make " + name + " under " + parent->gameObject()->name() +
                                ", which is being destroyed");
  if (liveObjects_ >= kMaxLiveObjects)
    throw std::length_error("the scene already holds " + std::to_string(liveObjects_) + " objects, the most it may; \"" +
                            name + "\" was not made");
  auto* go = new GameObject(this, std::move(name), componentRoom);
  go->sceneIndex_ = objects_.size();
  objects_.push_back(go);
  ++liveObjects_;
  if (batchDepth_ > 0) batchObjects_.push_back(Ref<GameObject>(go));
  if (parent) {
    // What SetParent does for an object just made (no children, every cached value stale, alive and
    // active): only the parent's state carries over. A level makes ten thousand of them.
    Transform* t = go->transform();
    parent->children_.push_back(t);
    parent->ChildrenChanged();
    t->parent_ = parent;
    GameObject* p = parent->gameObject();
    if (p->lifetime() == Lifetime::DestroyPending) go->lifetime_ = Lifetime::DestroyPending;
    if (!p->activeInHierarchy()) go->RefreshActive(false);
  }
  return go;
}

GameObject* Scene::FindObject(std::string_view name) const {
  for (GameObject* go : objects_)
    if (go && go->lifetime() == Lifetime::Alive && go->name() == name) return go;
  return nullptr;
}

// --- waking, enabling, starting ------------------------------------------------------------

void Scene::OnAttached(Component* c) {
  if (batchDepth_ > 0) return;  // EndBatch wakes the whole batch in order
  if (c->gameObject_->activeInHierarchy()) {
    c->awoken_ = true;
    if (c->type_->hooks & kHookAwake) SafeCall(c, "Awake", [&] { c->Awake(); });
    RefreshEnabled(c);
  }
}

void Scene::RefreshEnabled(Component* c) {
  if (c->destroyed_ || !c->awoken_) return;
  bool shouldBeEnabled = c->enabled_ && c->gameObject_->activeInHierarchy();
  if (shouldBeEnabled && !c->wasEnabled_) {
    c->wasEnabled_ = true;
    if (c->type_->hooks & kHookOnEnable) SafeCall(c, "OnEnable", [&] { c->OnEnable(); });
    QueueStart(c);
  } else if (!shouldBeEnabled && c->wasEnabled_) {
    c->wasEnabled_ = false;
    if (c->type_->hooks & kHookOnDisable) SafeCall(c, "OnDisable", [&] { c->OnDisable(); });
  }
}

void Scene::Wake(GameObject* go) {
  // Index loop: Awake may add components to its own object.
  for (size_t i = 0; i < go->components_.size(); ++i) {
    if (go->invalidated() || !go->activeInHierarchy()) return;
    Component* c = go->components_[i].get();
    if (c->awoken_ || c->destroyed_) continue;
    c->awoken_ = true;
    if (c->type_->hooks & kHookAwake) SafeCall(c, "Awake", [&] { c->Awake(); });
    if (!go->invalidated()) RefreshEnabled(c);
  }
}

void Scene::ActivationChanged(GameObject* go) {
  // A level switched off for its destroy meets its components cold: asked for together, they come
  // in parallel instead of one after another.
  for (const auto& c : go->components_) __builtin_prefetch(c.get());
  // Objects of an open batch wake in EndBatch; components already awake follow at once.
  if (go->activeInHierarchy() && batchDepth_ == 0) Wake(go);
  for (size_t i = 0; i < go->components_.size() && !go->invalidated(); ++i) RefreshEnabled(go->components_[i].get());
}

void Scene::EnabledChanged(Component* c) { RefreshEnabled(c); }

void Scene::QueueStart(Component* c) {
  if (c->started_ || c->inPendingStart_) return;
  // Nothing to start and no per-frame list to join (a mesh, a collider, a body): most of a level.
  if (!(c->type_->hooks & kHooksStarted)) {
    c->started_ = true;
    return;
  }
  c->inPendingStart_ = true;
  pendingStart_.push_back(Ref<Component>(c));
}

void Scene::BeginBatch() { ++batchDepth_; }

void Scene::EndBatch() {
  if (--batchDepth_ > 0) return;
  // The lists trade storage: a level's tens of thousands of instances grow no list of their own.
  std::vector<Ref<GameObject>> batch = std::move(batchSpare_);
  batch.clear();
  batch.swap(batchObjects_);
  for (Ref<GameObject>& r : batch)
    if (GameObject* go = r.get(); go && go->activeInHierarchy()) Wake(go);
  batch.clear();
  batchSpare_ = std::move(batch);
}

void Scene::RunPendingStarts() {
  // Components created by a Start run their own Start in this same stage, before any update.
  while (!pendingStart_.empty()) {
    // The two lists trade storage, so a steady frame's few starts allocate nothing.
    std::vector<Ref<Component>> batch = std::move(startScratch_);
    batch.clear();
    batch.swap(pendingStart_);
    auto before = [](const Ref<Component>& a, const Ref<Component>& b) {
      const Component* ca = a.get();
      const Component* cb = b.get();
      int oa = ca ? ca->type_->executionOrder : 0, ob = cb ? cb->type_->executionOrder : 0;
      return oa < ob;
    };
    if (batch.size() <= 32) {
      // A few: sorted in place (the library's stable sort takes a buffer from the heap).
      for (size_t i = 1; i < batch.size(); ++i)
        for (size_t k = i; k > 0 && before(batch[k], batch[k - 1]); --k) std::swap(batch[k], batch[k - 1]);
    } else {
      // Sorted by order with each order read once: a level queues tens of thousands of starts.
      std::vector<std::pair<int, uint32_t>>& keys = g_startKeys;
      keys.resize(batch.size());
      bool sorted = true;
      for (size_t i = 0; i < batch.size(); ++i) {
        const Component* c = batch[i].get();
        keys[i] = {c ? c->type_->executionOrder : 0, static_cast<uint32_t>(i)};
        sorted = sorted && (i == 0 || keys[i - 1].first <= keys[i].first);
      }
      if (!sorted) {
        // By order, then by place in the queue: stable, and without the stable sort's buffer.
        std::sort(keys.begin(), keys.end());
        std::vector<Ref<Component>> ordered = std::move(g_startOrdered);
        ordered.clear();
        ordered.reserve(batch.size());
        for (const auto& k : keys) ordered.push_back(std::move(batch[k.second]));
        batch.swap(ordered);
        ordered.clear();
        g_startOrdered = std::move(ordered);
      }
    }
    for (Ref<Component>& r : batch) {
      Component* c = r.get();
      if (!c) continue;
      c->inPendingStart_ = false;
      if (c->started_ || c->destroyed_ || !c->isActiveAndEnabled()) continue;  // queued again when enabled
      c->started_ = true;
      AddToLists(c);
      SafeCall(c, "Start", [&] { c->Start(); });
    }
    batch.clear();
    startScratch_ = std::move(batch);
  }
  FlushGraveyard();
}

// --- per-frame lists ------------------------------------------------------------------------

void Scene::AddToLists(Component* c) {
  uint8_t hooks = c->type_->hooks;
  for (int k = 0; k < 3; ++k) {
    if (!(hooks & (1u << k))) continue;
    HookList& l = lists_[k];
    Component* last = nullptr;
    for (auto it = l.items.rbegin(); it != l.items.rend() && !last; ++it) last = *it;
    if (last && last->type_->executionOrder > c->type_->executionOrder) l.needsSort = true;
    c->listIndex_[k] = static_cast<int32_t>(l.items.size());
    l.items.push_back(c);
  }
}

void Scene::RemoveFromLists(Component* c) {
  for (int k = 0; k < 3; ++k) {
    if (c->listIndex_[k] < 0) continue;
    lists_[k].items[static_cast<size_t>(c->listIndex_[k])] = nullptr;
    lists_[k].hasHoles = true;
    c->listIndex_[k] = -1;
  }
}

template <class F>
void Scene::RunList(int which, F&& call) {
  HookList& l = lists_[which];
  auto compact = [&] {
    std::erase(l.items, nullptr);
    l.hasHoles = false;
  };
  if (l.needsSort) {
    compact();
    std::stable_sort(l.items.begin(), l.items.end(), [](const Component* a, const Component* b) {
      return a->type_->executionOrder < b->type_->executionOrder;
    });
    l.needsSort = false;
    for (size_t i = 0; i < l.items.size(); ++i) l.items[i]->listIndex_[which] = static_cast<int32_t>(i);
  }
  // Components only join these lists in the start stage, so the size is fixed while we run.
  const size_t n = l.items.size();
  for (size_t i = 0; i < n; ++i) {
    // Ask for components and their transforms a few hooks ahead, so each hook finds its own in
    // cache instead of waiting on memory.
    if (i + kAhead < n)
      if (const Component* a = l.items[i + kAhead]) __builtin_prefetch(a);
    if (i + kAhead / 2 < n)
      if (const Component* b = l.items[i + kAhead / 2])
        __builtin_prefetch(reinterpret_cast<const char*>(b->transform_) + sizeof(Component));
    Component* c = l.items[i];
    // wasEnabled_ is "awake, enabled and active": no need to visit the object.
    if (c && c->wasEnabled_) call(c);
  }
  if (l.hasHoles) {
    compact();
    for (size_t i = 0; i < l.items.size(); ++i) l.items[i]->listIndex_[which] = static_cast<int32_t>(i);
  }
}

void Scene::RunFixedUpdates() {
  RunList(kFixed, [this](Component* c) { SafeCall(c, "FixedUpdate", [c] { c->FixedUpdate(); }); });
  FlushGraveyard();
}

void Scene::RunUpdates() {
  RunList(kUpdate, [this](Component* c) { SafeCall(c, "Update", [c] { c->Update(); }); });
  FlushGraveyard();
}

void Scene::RunLateUpdates() {
  RunList(kLate, [this](Component* c) { SafeCall(c, "LateUpdate", [c] { c->LateUpdate(); }); });
  FlushGraveyard();
}

void Scene::RunEndOfFrame() {
  routines_->ResumeEndOfFrame();
  if (!timedDestroy_.empty()) {
    std::erase_if(timedDestroy_, [this](const TimedDestroy& d) {
      if (!d.target) return true;
      if (Time::time + 1e-9 < d.at) return false;
      Destroy(d.target.get());
      return true;
    });
  }
  // Destroys requested by OnDestroy hooks in this loop happen in this same pass. Nothing of a tree
  // destroyed here runs once its hooks are over, so it is freed as it is taken apart instead of in
  // a second walk over the graveyard (the walk over a level's cold objects is most of the cost).
  for (size_t i = 0; i < pendingDestroy_.size(); ++i)
    if (GameObject* go = pendingDestroy_[i].get(); go && go->destroyRequested_) DestroyNow(go, true);
  pendingDestroy_.clear();
  FlushGraveyard();
  if (needsCompaction_) Compact();
}

void Scene::SendApplicationPause(bool paused) {
  for (size_t i = 0; i < objects_.size(); ++i) {
    GameObject* go = objects_[i];
    if (!go || go->invalidated() || !go->activeInHierarchy()) continue;
    for (size_t k = 0; k < go->components_.size(); ++k) {
      Component* c = go->components_[k].get();
      if (c->isActiveAndEnabled() && !c->destroyed_)
        SafeCall(c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
      if (go->invalidated()) break;
    }
  }
  FlushGraveyard();
}

// --- destroying ---------------------------------------------------------------------------

void Scene::Destroy(GameObject* go) {
  if (!go || go->destroyRequested_ || go->lifetime_ == Lifetime::Destroying || go->lifetime_ == Lifetime::Gone) return;
  go->destroyRequested_ = true;
  // The whole subtree waits with it: lookups skip it from now on.
  go->RefreshPending();
  pendingDestroy_.push_back(Ref<GameObject>(go));
}

void Scene::RunDestroyHooks(Component* c) {
  if (c->destroyed_) return;
  if (c->wasEnabled_) {
    c->wasEnabled_ = false;
    if (c->type_->hooks & kHookOnDisable) SafeCall(c, "OnDisable", [&] { c->OnDisable(); });
  }
  c->destroyed_ = true;
  if (c->awoken_ && (c->type_->hooks & kHookOnDestroy)) SafeCall(c, "OnDestroy", [&] { c->OnDestroy(); });
}

void Scene::Destroy(GameObject* go, float delay) {
  if (delay <= 0.0f) {
    Destroy(go);
    return;
  }
  if (!go || go->invalidated()) return;
  timedDestroy_.push_back({Ref<GameObject>(go), Time::time + static_cast<double>(delay)});
}

void Scene::LockTree(GameObject* go) {
  go->lifetime_ = Lifetime::Destroying;
  for (Transform* child : go->transform()->children_) LockTree(child->gameObject());
}

void Scene::DestroyTree(GameObject* go, bool& ownsRoutines) {
  // The hierarchy is locked: no child can come or go while these hooks run.
  for (size_t i = 0; i < go->components_.size(); ++i) RunDestroyHooks(go->components_[i].get());
  for (size_t i = 0; i < go->components_.size(); ++i) ownsRoutines |= go->components_[i]->routineCount_ > 0;
  for (Transform* child : go->transform()->children_) DestroyTree(child->gameObject(), ownsRoutines);
}

void Scene::FreeTree(GameObject* go, bool atOnce) {
  // Children before their parent, as the graveyard frees them.
  for (Transform* child : go->transform()->children_) FreeTree(child->gameObject(), atOnce);
  for (auto& c : go->components_) {
    RemoveFromLists(c.get());
    c->Invalidate();
  }
  go->lifetime_ = Lifetime::Gone;
  go->Invalidate();
  objects_[go->sceneIndex_] = nullptr;
  needsCompaction_ = true;
  --liveObjects_;
  if (atOnce)
    delete go;
  else
    graveyard_.emplace_back(go);
}

void Scene::DestroyImmediate(GameObject* go) { DestroyNow(go, false); }

void Scene::DestroyNow(GameObject* go, bool atOnce) {
  // Hooks of a tree being destroyed may ask to destroy it again: the first call finishes the job.
  if (!go || go->dying_ || go->lifetime_ == Lifetime::Destroying || go->lifetime_ == Lifetime::Gone) return;
  go->destroyRequested_ = true;
  go->RefreshPending();
  // 1. Switch the tree off. Its OnDisable hooks may still move objects out (a pool taking its
  // effects back): those leave the tree whole, are switched on again where they land, and live on.
  go->dying_ = true;
  Transform* t = go->transform();
  go->RefreshActive(t->parent() ? t->parent()->gameObject()->activeInHierarchy() : true);
  if (go->lifetime_ != Lifetime::DestroyPending) return;  // an ancestor's destroy took it meanwhile
  // 2. Lock what is left and run its destroy hooks; routines owned by its components end with them.
  LockTree(go);
  bool ownsRoutines = false;
  DestroyTree(go, ownsRoutines);
  if (ownsRoutines) routines_->StopAllOwnedByDestroyed();
  if (go->lifetime_ == Lifetime::Gone) return;
  // 3. Unlink and empty every handle; the memory goes when the running stage is over.
  if (Transform* p = t->parent()) {
    std::erase(p->children_, t);
    p->ChildrenChanged();
  }
  t->parent_ = nullptr;
  // A component destroyed on its own waits in componentsToErase_ with its object: that object
  // must outlive the flush.
  FreeTree(go, atOnce && componentsToErase_.empty());
}

void Scene::DestroyComponent(Component* c) {
  if (!c || c->invalidated() || c == c->gameObject_->transform()) return;
  RunDestroyHooks(c);
  if (c->invalidated()) return;
  if (c->routineCount_ > 0) routines_->StopAllOwnedBy(c);
  RemoveFromLists(c);
  c->Invalidate();
  componentsToErase_.emplace_back(c->gameObject_, c);
}

void Scene::FlushGraveyard() {
  // Destructors of what is freed here may bury more; loop until empty.
  while (!graveyard_.empty() || !componentsToErase_.empty()) {
    // Components first: their objects are alive or still in the graveyard. The lists swap with
    // spares that keep their room, so a frame that destroys something allocates nothing; a
    // destructor that flushes again meets empty spares and only allocates.
    auto erase = std::move(g_spareErase);
    erase.swap(componentsToErase_);
    auto dead = std::move(g_spareDead);
    for (auto [go, c] : erase) {
      auto& list = go->components_;
      for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == c) {
          dead.push_back(std::move(*it));
          list.erase(it);
          break;
        }
    }
    dead.clear();
    erase.clear();
    auto objs = std::move(g_spareGraveyard);
    objs.swap(graveyard_);
    objs.clear();
    g_spareDead = std::move(dead);
    g_spareErase = std::move(erase);
    g_spareGraveyard = std::move(objs);
  }
}

void Scene::Compact() {
  std::erase(objects_, nullptr);
  for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->sceneIndex_ = i;
  needsCompaction_ = false;
}

}  // namespace cr
