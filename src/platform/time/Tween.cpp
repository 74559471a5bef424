#include "platform/time/Tween.h"

#include <algorithm>
#include <cmath>

#include "platform/base/BlockPool.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/OwnerScope.h"
#include "platform/base/Log.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"

namespace cr {

namespace {

// Managers alive now, so that a handle outliving its scene reads as inactive.
std::vector<TweenManager*>& LiveManagers() {
  static std::vector<TweenManager*> live;
  return live;
}
uint32_t g_nextManagerSerial = 0;

float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

}  // namespace

float Evaluate(Ease ease, float t) {
  // The ends are exact for every ease, so a finished tween sits exactly on its end value.
  if (!(t > 0.0f)) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  constexpr float kBack = 1.70158f;
  constexpr float kBackInOut = kBack * 1.525f;
  const float u = 1.0f - t;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1.0f - std::cos(t * kPi * 0.5f);
    case Ease::OutSine: return std::sin(t * kPi * 0.5f);
    case Ease::InOutSine: return 0.5f * (1.0f - std::cos(kPi * t));
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1.0f - u * u;
    case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * u * u;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1.0f - u * u * u;
    case Ease::InOutCubic: return t < 0.5f ? 4.0f * t * t * t : 1.0f - 4.0f * u * u * u;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1.0f - u * u * u * u;
    case Ease::InOutQuart: return t < 0.5f ? 8.0f * t * t * t * t : 1.0f - 8.0f * u * u * u * u;
    case Ease::InExpo: return std::pow(2.0f, 10.0f * t - 10.0f);
    case Ease::OutExpo: return 1.0f - std::pow(2.0f, -10.0f * t);
    case Ease::InOutExpo:
      return t < 0.5f ? 0.5f * std::pow(2.0f, 20.0f * t - 10.0f) : 1.0f - 0.5f * std::pow(2.0f, 10.0f - 20.0f * t);
    case Ease::InBack: return t * t * ((kBack + 1.0f) * t - kBack);
    case Ease::OutBack: return 1.0f - u * u * ((kBack + 1.0f) * u - kBack);
    case Ease::InOutBack: {
      float a = 2.0f * t;
      if (t < 0.5f) return 0.5f * a * a * ((kBackInOut + 1.0f) * a - kBackInOut);
      float b = 2.0f * u;
      return 1.0f - 0.5f * b * b * ((kBackInOut + 1.0f) * b - kBackInOut);
    }
    case Ease::OutBounce: return OutBounce(t);
  }
  return t;
}

enum class TweenKind : uint8_t { Float, Vector, Call };

// Slot data freed by a trim after a burst is kept for the next tween.
constinit BlockPool g_tweenDataPool(BlockPool::kLargestPooled);

struct TweenManager::Data {
  static void* operator new(std::size_t size) { return g_tweenDataPool.Allocate(size, alignof(std::max_align_t)); }
  static void operator delete(void* p) noexcept { g_tweenDataPool.Free(p); }

  uint32_t index = 0;
  TweenKind kind = TweenKind::Call;
  bool live = false;     // between creation and its end
  bool started = false;  // the delay is over and the start value was read
  bool useCurve = false;
  bool ignoreTimeScale = false;
  bool linked = false;    // belongs to `link`'s object: made by its code, or SetLink
  bool targeted = false;  // a scale tween: also ends with its target's object
  bool sweep = false;  // marked by KillAll: tweens made by its callbacks survive it
  UpdateType updateType = UpdateType::Normal;
  Ease ease = kDefaultEase;
  uint32_t bornInUpdate = 0;  // serial of the update whose callback made it; it waits for the next
  float duration = 0.0f;
  float delay = 0.0f;
  double waited = 0.0;
  double elapsed = 0.0;
  float fStart = 0.0f, fEnd = 0.0f;
  Vec3 vStart, vEnd;
  std::function<float()> fGet;
  std::function<void(float)> fSet;
  std::function<Vec3()> vGet;
  std::function<void(Vec3)> vSet;
  std::function<void()> onUpdate;
  std::function<void()> onComplete;
  AnimationCurve curve;
  Ref<GameObject> link;
  Ref<GameObject> target;

  bool linkLost() const { return (linked && !link) || (targeted && !target); }
  float Eased(float t) const { return useCurve ? curve.Evaluate(t) : cr::Evaluate(ease, t); }

  void ReadStart() {
    if (kind == TweenKind::Float) fStart = fGet();
    else if (kind == TweenKind::Vector) vStart = vGet();
  }
  // Writes the value at progress t; an eased progress of exactly 1 writes the end value itself.
  void Apply(float t) {
    const float e = Eased(t);
    if (kind == TweenKind::Float) fSet(e == 1.0f ? fEnd : fStart + (fEnd - fStart) * e);
    else if (kind == TweenKind::Vector) vSet(e == 1.0f ? vEnd : Vec3::LerpUnclamped(vStart, vEnd, e));
  }

  // Back to a blank slot; drops the callbacks and what they hold. The curve keeps its room for
  // the next eased tween of the slot.
  void Clear() {
    const uint32_t keep = index;
    AnimationCurve kept = std::move(curve);
    *this = Data{};
    index = keep;
    curve = std::move(kept);
  }
};

// Held while callbacks may run: tweens that end meanwhile keep their data (and the callback that
// may be running) until the outermost holder lets go.
class TweenManager::Busy {
 public:
  explicit Busy(TweenManager& m) : m_(m) { ++m_.busy_; }
  ~Busy() {
    if (--m_.busy_ == 0) m_.Recycle();
  }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  TweenManager& m_;
};

namespace {
// Room made with each manager, for the tweens started in play: slots, their data, and curves
// with room for their keys (an eased tween copies its curve).
constexpr size_t kSlotRoom = 64;
constexpr size_t kCurveStock = 8;
constexpr size_t kCurveKeys = 16;
std::vector<AnimationCurve>& CurveStock() {
  static std::vector<AnimationCurve> stock;
  return stock;
}
}  // namespace

TweenManager::TweenManager() : serial_(++g_nextManagerSerial) {
  LiveManagers().push_back(this);
  slots_.reserve(kSlotRoom);
  gens_.reserve(kSlotRoom);
  free_.reserve(kSlotRoom);
  retired_.reserve(kSlotRoom);
  g_tweenDataPool.Reserve(sizeof(Data), kSlotRoom / 2);
  auto& stock = CurveStock();
  stock.reserve(kCurveStock);
  while (stock.size() < kCurveStock) {
    std::vector<Keyframe> keys;
    keys.reserve(kCurveKeys);
    stock.emplace_back(std::move(keys));
  }
}

TweenManager::~TweenManager() {
  // Handles go inert first: what the callbacks hold may touch tweens while it is destroyed.
  std::erase(LiveManagers(), this);
  busy_ = 1;
  slots_.clear();
}

TweenManager::Data* TweenManager::Find(const Tween& t) {
  if (!t.manager_) return nullptr;
  auto& live = LiveManagers();
  if (std::find(live.begin(), live.end(), t.manager_) == live.end()) return nullptr;
  TweenManager& m = *t.manager_;
  if (m.serial_ != t.managerSerial_ || t.index_ >= m.slots_.size() || m.gens_[t.index_] != t.gen_) return nullptr;
  Data* d = m.slots_[t.index_].get();
  return d && d->live ? d : nullptr;
}

TweenManager::Data& TweenManager::NewData() {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
    if (slots_[index]) --heldFree_;
    else slots_[index] = std::make_unique<Data>();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.push_back(std::make_unique<Data>());
    // Generations outlive trimmed slots, so a handle from before a shrink never names a new tween.
    if (gens_.size() <= index) gens_.push_back(1);
    // A slot sits in at most one of these lists: ending a tween never allocates.
    free_.reserve(slots_.capacity());
    retired_.reserve(slots_.capacity());
  }
  Data& d = *slots_[index];
  d.index = index;
  d.live = true;
  d.bornInUpdate = updating_ ? updateSerial_ : 0;
  // Made by a component's code: it belongs to that component's object and ends with it.
  if (OwnerScope::active()) {
    d.linked = true;
    d.link = OwnerScope::object();
  }
  return d;
}

Tween TweenManager::HandleOf(const Data& d) const {
  Tween t;
  t.manager_ = const_cast<TweenManager*>(this);
  t.managerSerial_ = serial_;
  t.index_ = d.index;
  t.gen_ = gens_[d.index];
  return t;
}

template <class F>
bool TweenManager::Invoke(Data& d, F&& f) {
  // What the callback makes belongs to the tween's object (or to nobody, as the tween).
  OwnerScope scope(d.link, d.linked);
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    Log::Error("exception in tween callback: {}", e.what());
  } catch (...) {
    Log::Error("exception in tween callback: unknown exception");
  }
  // A failing tween stops; the frame goes on.
  End(d, false);
  return false;
}

void TweenManager::End(Data& d, bool complete) {
  if (!d.live) return;
  Busy busy(*this);
  Retire(d);
  // A tween whose linked object is gone dies silently: its setter would write into nothing.
  if (!complete || d.linkLost()) return;
  if (!d.started) {
    d.started = true;
    if (!Invoke(d, [&] { d.ReadStart(); })) return;
  }
  if (!Invoke(d, [&] { d.Apply(1.0f); })) return;
  if (d.onComplete) Invoke(d, d.onComplete);
}

void TweenManager::Retire(Data& d) {
  d.live = false;
  d.sweep = false;
  ++gens_[d.index];
  // Kept until no callback runs: the one running may belong to this very tween.
  retired_.push_back(d.index);
}

void TweenManager::Recycle() {
  // Dropping callbacks runs the destructors of what they captured, which may end more tweens.
  ++busy_;
  while (!retired_.empty()) {
    uint32_t index = retired_.back();
    retired_.pop_back();
    slots_[index]->Clear();
    free_.push_back(index);
    ++heldFree_;
  }
  --busy_;
}

void TweenManager::MaybeShrink() {
  // After a burst the idle slots give their memory back; a few stay for the usual churn.
  constexpr size_t kKeep = 64;
  if (busy_ > 0 || updating_ || heldFree_ <= kKeep || heldFree_ <= slots_.size() - free_.size()) return;
  size_t n = slots_.size();
  while (n > 0 && (!slots_[n - 1] || !slots_[n - 1]->live)) --n;
  slots_.resize(n);
  free_.clear();
  heldFree_ = 0;
  // Lowest indices last, so they are reused first and the top stays free to trim next time.
  for (size_t i = n; i-- > 0;) {
    if (slots_[i] && slots_[i]->live) continue;
    if (i >= kKeep) slots_[i].reset();
    else if (slots_[i]) ++heldFree_;
    free_.push_back(static_cast<uint32_t>(i));
  }
  slots_.shrink_to_fit();
  free_.shrink_to_fit();
  retired_.clear();
  retired_.shrink_to_fit();
  free_.reserve(slots_.capacity());
  retired_.reserve(slots_.capacity());
}

Tween TweenManager::To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration) {
  if (!getter || !setter) {
    Log::Error("tween: a float tween needs both a getter and a setter");
    return {};
  }
  Data& d = NewData();
  d.kind = TweenKind::Float;
  d.fGet = std::move(getter);
  d.fSet = std::move(setter);
  d.fEnd = end;
  d.duration = std::max(duration, 0.0f);
  return HandleOf(d);
}

Tween TweenManager::To(std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 end, float duration) {
  if (!getter || !setter) {
    Log::Error("tween: a vector tween needs both a getter and a setter");
    return {};
  }
  Data& d = NewData();
  d.kind = TweenKind::Vector;
  d.vGet = std::move(getter);
  d.vSet = std::move(setter);
  d.vEnd = end;
  d.duration = std::max(duration, 0.0f);
  return HandleOf(d);
}

Tween TweenManager::ScaleTo(Transform* target, Vec3 end, float duration) {
  if (!target) {
    Log::Error("tween: scale tween without a target transform");
    return {};
  }
  Ref<Transform> t(target);
  Tween tween = To([t] { return t ? t->localScale() : Vec3::zero(); },
                   [t](Vec3 v) {
                     if (Transform* tr = t.get()) tr->SetLocalScale(v);
                   },
                   end, duration);
  // Scaling a destroyed object is pointless: the tween ends with it (and with its owner).
  if (Data* d = Find(tween)) {
    d->targeted = true;
    d->target = target->gameObject();
  }
  return tween;
}

Tween TweenManager::DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale) {
  Data& d = NewData();
  d.kind = TweenKind::Call;
  d.duration = std::max(delay, 0.0f);
  d.onComplete = std::move(callback);
  d.ignoreTimeScale = ignoreTimeScale;
  return HandleOf(d);
}

void TweenManager::KillAll(bool complete) {
  {
    Busy busy(*this);
    for (auto& d : slots_)
      if (d) d->sweep = d->live;
    // The list may grow under the completion callbacks; new tweens are not marked.
    for (size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i] && slots_[i]->sweep) End(*slots_[i], complete);
  }
  MaybeShrink();
}

void TweenManager::Advance(Data& d, float dt) {
  if (d.linkLost()) {
    End(d, false);
    return;
  }
  if (!d.started) {
    d.waited += dt;
    if (d.waited + kTimeSlack < static_cast<double>(d.delay)) return;
    // The part of this step past the delay already moves the value.
    dt = static_cast<float>(std::max(d.waited - static_cast<double>(d.delay), 0.0));
    d.started = true;
    if (!Invoke(d, [&] { d.ReadStart(); })) return;
  }
  d.elapsed += dt;
  const double duration = d.duration;
  const bool done = d.elapsed + kTimeSlack >= duration;
  const float t = done ? 1.0f : static_cast<float>(d.elapsed / duration);
  if (!Invoke(d, [&] { d.Apply(t); }) || !d.live) return;
  if (d.onUpdate && (!Invoke(d, d.onUpdate) || !d.live)) return;
  if (!done) return;
  // The setter or update callback may have destroyed the linked object: then no completion.
  if (d.linkLost()) {
    End(d, false);
    return;
  }
  // Ended before its completion runs, so the completion can neither end it again nor see it live.
  Busy busy(*this);
  Retire(d);
  if (d.onComplete) Invoke(d, d.onComplete);
}

void TweenManager::Update(UpdateType type, float scaledDt, float unscaledDt) {
  if (updating_) return;  // a callback asked for an update inside one
  updating_ = true;
  if (++updateSerial_ == 0) updateSerial_ = 1;
  {
    Busy busy(*this);
    // Indexes, not iterators: callbacks may add slots.
    for (size_t i = 0; i < slots_.size(); ++i) {
      if (!slots_[i]) continue;
      Data& d = *slots_[i];
      if (!d.live || d.updateType != type || d.bornInUpdate == updateSerial_) continue;
      Advance(d, d.ignoreTimeScale ? unscaledDt : scaledDt);
    }
    updating_ = false;
  }
  MaybeShrink();
}

size_t TweenManager::activeCount() const {
  return static_cast<size_t>(std::count_if(slots_.begin(), slots_.end(), [](const auto& d) { return d && d->live; }));
}

size_t TweenManager::slotCount() const {
  return static_cast<size_t>(std::count_if(slots_.begin(), slots_.end(), [](const auto& d) { return d != nullptr; }));
}

// --- handle -------------------------------------------------------------------------------

Tween& Tween::SetEase(Ease ease) {
  if (auto* d = TweenManager::Find(*this)) {
    d->ease = ease;
    d->useCurve = false;
  }
  return *this;
}

Tween& Tween::SetEase(const AnimationCurve& curve) {
  if (auto* d = TweenManager::Find(*this)) {
    auto& stock = CurveStock();
    if (d->curve.keys().capacity() < curve.keys().size() && !stock.empty() &&
        stock.back().keys().capacity() >= curve.keys().size()) {
      d->curve = std::move(stock.back());
      stock.pop_back();
    }
    d->curve = curve;
    d->useCurve = true;
  }
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  auto* d = TweenManager::Find(*this);
  if (d && !d->started) d->delay = std::max(seconds, 0.0f);
  return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback) {
  if (auto* d = TweenManager::Find(*this)) d->onUpdate = std::move(callback);
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  if (auto* d = TweenManager::Find(*this)) d->onComplete = std::move(callback);
  return *this;
}

Tween& Tween::SetUpdate(bool ignoreTimeScale) {
  if (auto* d = TweenManager::Find(*this)) d->ignoreTimeScale = ignoreTimeScale;
  return *this;
}

Tween& Tween::SetUpdate(UpdateType type, bool ignoreTimeScale) {
  if (auto* d = TweenManager::Find(*this)) {
    d->updateType = type;
    d->ignoreTimeScale = ignoreTimeScale;
  }
  return *this;
}

Tween& Tween::SetLink(GameObject* owner) {
  if (auto* d = TweenManager::Find(*this)) {
    d->linked = owner != nullptr;
    d->link = owner;
  }
  return *this;
}

void Tween::Kill(bool complete) {
  if (auto* d = TweenManager::Find(*this)) manager_->End(*d, complete);
}

bool Tween::IsActive() const { return TweenManager::Find(*this) != nullptr; }

// --- shorthands ---------------------------------------------------------------------------

namespace Tweens {
namespace {
TweenManager* Current() {
  Scene* s = Scene::Current();
  if (!s) Log::Error("tween: no current scene");
  return s ? &s->tweens() : nullptr;
}
}  // namespace

Tween To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration) {
  TweenManager* m = Current();
  return m ? m->To(std::move(getter), std::move(setter), end, duration) : Tween{};
}
Tween To(std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 end, float duration) {
  TweenManager* m = Current();
  return m ? m->To(std::move(getter), std::move(setter), end, duration) : Tween{};
}
Tween ScaleTo(Transform* target, float end, float duration) {
  TweenManager* m = Current();
  return m ? m->ScaleTo(target, end, duration) : Tween{};
}
Tween ScaleTo(Transform* target, Vec3 end, float duration) {
  TweenManager* m = Current();
  return m ? m->ScaleTo(target, end, duration) : Tween{};
}
Tween DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale) {
  TweenManager* m = Current();
  return m ? m->DelayedCall(delay, std::move(callback), ignoreTimeScale) : Tween{};
}
void KillAll(bool complete) {
  if (TweenManager* m = Current()) m->KillAll(complete);
}
}  // namespace Tweens

}  // namespace cr
