#include "platform/time/Routine.h"

#include <algorithm>

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/base/Log.h"
#include "platform/scene/OwnerScope.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace cr {

namespace {
constinit BlockPool g_framePool(BlockPool::kLargestPooled);
constexpr size_t kFrameRoomStep = 16, kFrameRoomMax = 512, kFramesPerSize = 4;
}  // namespace

BlockPool& Routine::FramePool() { return g_framePool; }

// A wait of 0.5 s begun at time 2.0 in frame 100 gets wakeTime 2.5; the stored frame keeps even a
// zero or negative wait from resuming within frame 100.
void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  p.wait = WaitKind::Seconds;
  p.wakeTime = Time::time + static_cast<double>(seconds);
  p.frame = Time::frameCount;
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
  h.promise().wait = WaitKind::NextFrame;
  h.promise().frame = Time::frameCount;
}

void EndOfFrame::await_suspend(Routine::Handle h) const noexcept {
  h.promise().wait = WaitKind::EndOfFrame;
  h.promise().frame = Time::frameCount;
}

namespace {
// Schedulers alive now, so that a handle outliving its scene reads as ended.
std::vector<RoutineScheduler*>& LiveSchedulers() {
  static std::vector<RoutineScheduler*> live;
  return live;
}
// Parallel to LiveSchedulers(): the same index names the same scheduler, so both lists must change
// together.
std::vector<uint32_t>& LiveSerials() {
  static std::vector<uint32_t> serials;
  return serials;
}
// Incremented before use, so serials start at 1 and leave 0 to default handles.
uint32_t g_nextSchedulerSerial = 0;
}  // namespace

bool RoutineHandle::running() const {
  const auto& serials = LiveSerials();
  for (size_t i = 0; i < serials.size(); ++i)
    if (serials[i] == scheduler_) return LiveSchedulers()[i]->IsRunning(id_);
  return false;
}

RoutineScheduler::RoutineScheduler() : serial_(++g_nextSchedulerSerial) {
  LiveSchedulers().push_back(this);
  LiveSerials().push_back(serial_);
  // Frames for routines first started in play (a scan, a minigame's countdown): a few of each
  // size a small routine takes. Blocks already free count, so a new scene takes nothing more.
  for (size_t size = kFrameRoomStep; size <= kFrameRoomMax; size += kFrameRoomStep)
    g_framePool.Reserve(size, kFramesPerSize);
}

RoutineScheduler::~RoutineScheduler() {
  // Unregistered before the frames are destroyed, so handles held by their locals already read as
  // ended.
  auto& live = LiveSchedulers();
  for (size_t i = 0; i < live.size(); ++i)
    if (live[i] == this) {
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
      LiveSerials().erase(LiveSerials().begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  for (Entry& e : entries_)
    if (e.handle) {
      Routine::Handle h = e.handle;
      e.handle = {};
      Release(e);
      h.destroy();
    }
}

void RoutineScheduler::Release(const Entry& e) {
  // The id is tested before the pointer is followed, since the owner may already be freed.
  if (e.owner && Object::IsAlive(e.ownerId) && e.owner->routineCount_ > 0) --e.owner->routineCount_;
}

bool RoutineScheduler::OwnerDestroyed(const Component* owner, ObjectId id) {
  return owner && (!Object::IsAlive(id) || owner->destroyed_);
}

bool RoutineScheduler::Step(Entry& e) {
  if (!OwnerAlive(e)) return false;
  e.handle.promise().wait = WaitKind::None;
  // Lets the stop methods reach this routine during resume(), when its frame must not be
  // destroyed; they set killed instead.
  running_.push_back({e.handle, e.id, e.owner, e.ownerId, false});
  {
    // Tweens and listeners made by the step belong to the routine's owner.
    OwnerScope scope(e.owner);
    e.handle.resume();
  }
  bool killed = running_.back().killed;
  running_.pop_back();
  if (killed) {
    // Stopped during its own step (by itself or by a routine it started): the frame can go now
    // that it has suspended.
    e.handle.destroy();
    e.handle = {};
    return false;
  }
  auto& p = e.handle.promise();
  if (p.error) {
    try {
      std::rethrow_exception(p.error);
    } catch (const std::exception& ex) {
      if (Object::IsAlive(e.ownerId) && e.owner->scene())
        e.owner->scene()->ReportException(e.owner, "routine", ex.what());
      else
        Log::Error("routine: {}", ex.what());
    } catch (...) {
      Log::Error("routine: unknown exception");
    }
    return false;
  }
  return !e.handle.done();
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
  Entry e{nextId_++, routine.Release(), owner, owner ? owner->id() : ObjectId{}};
  RoutineHandle h;
  h.id_ = e.id;
  h.scheduler_ = serial_;
  if (!e.handle) return h;
  // Counted before the first step, although the routine is listed after it; the Release below
  // undoes this if it ends at once.
  if (owner) ++owner->routineCount_;
  // The first step runs now, before StartCoroutine returns.
  if (Step(e)) {
    entries_.push_back(e);
    return h;
  }
  // The handle is already empty if Step destroyed a stopped frame, which must not be destroyed
  // twice.
  if (e.handle) e.handle.destroy();
  Release(e);
  return h;
}

bool RoutineScheduler::IsRunning(uint64_t id) const {
  for (const Entry& e : entries_)
    if (e.id == id && e.handle) return true;
  return false;
}

void RoutineScheduler::Kill(size_t index) {
  Entry& e = entries_[index];
  if (!e.handle) return;
  // Take the handle out before destroying it: the frame's locals may start or stop routines.
  Routine::Handle h = e.handle;
  e.handle = {};
  Release(e);
  // A frame whose step is on the call stack is not suspended, so it is only marked here and Step
  // destroys it.
  for (Running& r : running_)
    if (r.handle == h) {
      r.killed = true;
      return;
    }
  h.destroy();
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
  if (handle.scheduler_ != serial_) return;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].id == handle.id_) Kill(i);
  // A routine in its first step is not listed yet.
  for (Running& r : running_)
    if (r.id == handle.id_) r.killed = true;
}

void RoutineScheduler::StopAllOwnedBy(const Component* owner) {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].owner == owner && entries_[i].handle) Kill(i);
  for (Running& r : running_)
    if (r.owner == owner) r.killed = true;
}

void RoutineScheduler::StopAllOwnedByDestroyed() {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].handle && OwnerDestroyed(entries_[i].owner, entries_[i].ownerId)) Kill(i);
  for (Running& r : running_)
    if (OwnerDestroyed(r.owner, r.ownerId)) r.killed = true;
}

void RoutineScheduler::Resume(bool endOfFrame) {
  // Routines started while resuming are appended and wait for their own turn.
  size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    if (!entries_[i].handle) continue;
    if (OwnerDestroyed(entries_[i].owner, entries_[i].ownerId)) {
      Kill(i);
      continue;
    }
    auto& p = entries_[i].handle.promise();
    bool due = false;
    if (endOfFrame) {
      due = p.wait == WaitKind::EndOfFrame;
    } else if (p.wait == WaitKind::NextFrame) {
      due = Time::frameCount > p.frame;
    } else if (p.wait == WaitKind::Seconds) {
      due = Time::frameCount > p.frame && Time::time + kTimeSlack >= p.wakeTime;
    }
    if (!due) continue;
    // A copy, because routines started during the step can grow entries_ and move its elements,
    // leaving a reference dangling.
    Entry copy = entries_[i];
    bool alive = Step(copy);
    // The step may have stopped this very routine (its frame is gone then) or grown the list.
    if (!copy.handle) {
      // Kill empties the entry and releases the owner's count itself; this test keeps the count
      // from dropping twice.
      if (entries_[i].handle) {
        entries_[i].handle = {};
        Release(entries_[i]);
      }
      continue;
    }
    if (!entries_[i].handle) continue;
    if (!alive) Kill(i);
  }
  // Erased after the loop, so indexes stay valid while steps stop and append routines.
  std::erase_if(entries_, [](const Entry& e) { return !e.handle; });
}

void RoutineScheduler::ResumeFrame() { Resume(false); }
void RoutineScheduler::ResumeEndOfFrame() { Resume(true); }

size_t RoutineScheduler::count() const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return bool(e.handle); }));
}

}  // namespace cr
