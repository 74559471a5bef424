#pragma once
// Value animations over time: float, vector and scale tweens and delayed calls, with an ease
// (a named one or a curve), a start delay, update and completion callbacks, scaled or unscaled
// time, and frame or physics-step update.
//
// A tween belongs to an object and dies silently, without completing, when that object is
// destroyed: made while a component's code runs (a hook, a routine step, a tween, event or contact
// callback), it belongs to that component's object, so a lambda capturing `this` never outlives
// it. SetLink(go) gives it to another object; SetLink(nullptr) makes it belong to nobody (it then
// runs until it ends or is killed). A scale tween also ends with its target's object.
//
// The start value is read from the getter when the delay is over. Callbacks may make and kill
// tweens freely; a tween made inside a tween callback first moves on the next update. A callback
// that throws is logged and ends its tween.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/base/Curve.h"
#include "platform/base/Math.h"
#include "platform/scene/Object.h"

namespace cr {

class GameObject;
class Transform;
class TweenManager;

enum class Ease : uint8_t {
  Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart, InExpo, OutExpo, InOutExpo, InBack, OutBack, InOutBack, OutBounce,
};
// The ease of every tween that sets none.
constexpr Ease kDefaultEase = Ease::OutQuad;
float Evaluate(Ease ease, float t);

enum class UpdateType : uint8_t { Normal, Fixed };

// A handle to a running tween; every call on a finished or killed tween does nothing.
class Tween {
 public:
  Tween() = default;
  Tween& SetEase(Ease ease);
  Tween& SetEase(const AnimationCurve& curve);
  // Waits this long (in the tween's own time) before the value starts to move.
  Tween& SetDelay(float seconds);
  Tween& OnUpdate(std::function<void()> callback);
  Tween& OnComplete(std::function<void()> callback);
  // true: counts unscaled time.
  Tween& SetUpdate(bool ignoreTimeScale);
  Tween& SetUpdate(UpdateType type, bool ignoreTimeScale = false);
  // Gives the tween to that object (it dies with it), or with null to nobody.
  Tween& SetLink(GameObject* owner);
  // Stops the tween; with complete the value jumps to its end and the completion callback runs.
  void Kill(bool complete = false);
  bool IsActive() const;
  explicit operator bool() const { return IsActive(); }

 private:
  friend class TweenManager;
  TweenManager* manager_ = nullptr;
  uint32_t managerSerial_ = 0;  // tells a handle of a destroyed manager from one at the same address
  uint32_t index_ = 0;
  uint32_t gen_ = 0;
};

class TweenManager {
 public:
  TweenManager();
  ~TweenManager();
  Tween To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
  Tween To(std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 end, float duration);
  // Tweens the target's local scale; linked to the target's object.
  Tween ScaleTo(Transform* target, Vec3 end, float duration);
  Tween ScaleTo(Transform* target, float end, float duration) { return ScaleTo(target, Vec3{end, end, end}, duration); }
  // A tween that only waits, then calls back. Unscaled by default, as the game uses them.
  Tween DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale = true);
  // Ends every tween alive at the call; tweens made by the completions it runs live on.
  void KillAll(bool complete = false);
  // Advances every tween of the given update type; scaledDt and unscaledDt are this step's times.
  void Update(UpdateType type, float scaledDt, float unscaledDt);
  size_t activeCount() const;
  // Slots holding tween data, live or idle (for memory checks and tests).
  size_t slotCount() const;

  struct Data;

 private:
  friend class Tween;
  class Busy;
  // The live tween a handle names, or null (ended, killed, or its manager is gone).
  static Data* Find(const Tween& t);
  Data& NewData();
  Tween HandleOf(const Data& d) const;
  void Advance(Data& d, float dt);
  // Ends a live tween; with complete its value jumps to the end and its completion runs.
  void End(Data& d, bool complete);
  void Retire(Data& d);
  void Recycle();
  // Frees the data of idle slots once many more are idle than live (after a burst).
  void MaybeShrink();
  template <class F>
  bool Invoke(Data& d, F&& f);

  // Slots and their data are reused, and given back after a burst (a free slot's data may be
  // null); a slot's generation grows each time its tween ends, which empties every handle to it.
  // Generations are never trimmed, so no handle ever names a later tween.
  std::vector<std::unique_ptr<Data>> slots_;
  std::vector<uint32_t> gens_;
  std::vector<uint32_t> free_;
  // Tweens that ended while a callback or an update was running; recycled once none is.
  std::vector<uint32_t> retired_;
  size_t heldFree_ = 0;  // free slots that still hold their data
  int busy_ = 0;
  bool updating_ = false;
  uint32_t updateSerial_ = 0;
  uint32_t serial_ = 0;
};

// Shorthands on the current scene's tween manager.
namespace Tweens {
Tween To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
Tween To(std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 end, float duration);
Tween ScaleTo(Transform* target, float end, float duration);
Tween ScaleTo(Transform* target, Vec3 end, float duration);
Tween DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale = true);
void KillAll(bool complete = false);
}  // namespace Tweens

}  // namespace cr
