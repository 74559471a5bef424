#pragma once
// Timed routines: C++20 coroutines that wait on scaled seconds, the next frame or the end of the
// frame. A routine's first step runs inside StartCoroutine; it ends with its owner's object.
//
//   Routine UIDelay(float s) { co_await WaitSeconds(s); Show(); }
//   StartCoroutine(UIDelay(0.5f));

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "platform/base/BlockPool.h"
#include "platform/scene/Object.h"

namespace cr {

class Component;
class RoutineScheduler;

enum class WaitKind : uint8_t { None, Seconds, NextFrame, EndOfFrame };

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double wakeTime = 0.0;   // scaled time at which a Seconds wait is over
    int64_t frame = 0;       // frame in which the wait began
    std::exception_ptr error;
    Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    // Lazily started: StartCoroutine runs the first step.
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
    // Frames come from a pool that keeps them: starting a routine reuses an ended one's memory.
    static void* operator new(std::size_t size) { return FramePool().Allocate(size, alignof(std::max_align_t)); }
    static void operator delete(void* frame) noexcept { FramePool().Free(frame); }
  };
  using Handle = std::coroutine_handle<promise_type>;
  // The pool routine frames come from.
  static BlockPool& FramePool();

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = {};
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle Release() {
    Handle h = h_;
    h_ = {};
    return h;
  }

 private:
  Handle h_;
};

// Waits the given seconds of scaled time (with the same rounding slack as tweens, so 1 s at
// 0.02 s frames resumes after 50 frames); zero or less resumes next frame.
struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Names a started routine so it can be stopped; empty once it has ended, and safe to ask after
// its scene is gone (it names its scheduler by serial, not by address).
class RoutineHandle {
 public:
  RoutineHandle() = default;
  bool running() const;
  explicit operator bool() const { return running(); }

 private:
  friend class RoutineScheduler;
  uint64_t id_ = 0;
  uint32_t scheduler_ = 0;  // serial of the scheduler that started it
};

class RoutineScheduler {
 public:
  RoutineScheduler();
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;
  // Starts a routine owned by `owner` (null: owned by nobody, it lives until it ends or is stopped).
  RoutineHandle Start(Component* owner, Routine routine);
  void Stop(const RoutineHandle& handle);
  void StopAllOwnedBy(const Component* owner);
  // Ends the routines of every component whose OnDestroy has run: one pass for a whole tree.
  void StopAllOwnedByDestroyed();
  bool IsRunning(uint64_t id) const;
  // Resumes routines whose time or next-frame wait is over (frame update stage).
  void ResumeFrame();
  // Resumes routines waiting for the end of this frame.
  void ResumeEndOfFrame();
  size_t count() const;

 private:
  struct Entry {
    uint64_t id;
    Routine::Handle handle;
    Component* owner;
    ObjectId ownerId;
  };
  // Runs one step; returns false when the routine is over (finished, failed or owner gone).
  bool Step(Entry& e);
  void Resume(bool endOfFrame);
  void Kill(size_t index);
  // The entry no longer counts for its owner.
  static void Release(const Entry& e);
  static bool OwnerDestroyed(const Component* owner, ObjectId id);

  std::vector<Entry> entries_;
  uint64_t nextId_ = 1;
  uint32_t serial_ = 0;
  // Routines whose step is on the call stack, innermost last (a step may start another routine,
  // whose first step runs at once). A routine stopped while running is destroyed once it suspends.
  struct Running {
    Routine::Handle handle;
    uint64_t id;
    const Component* owner;
    ObjectId ownerId;
    bool killed;
  };
  // A routine without an owner lives until it ends or is stopped.
  static bool OwnerAlive(const Entry& e) { return !e.owner || Object::IsAlive(e.ownerId); }
  std::vector<Running> running_;
};

}  // namespace cr
