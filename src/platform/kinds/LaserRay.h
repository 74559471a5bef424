#pragma once
// What both laser effects share: a ray from the object along its forward axis, cast every frame
// against `mask`, ending on the first surface in its path (or at maxLength), and a fade out over
// fadeDuration once asked to shut down. Not a component of its own: LaserBeam and LaserBeamGlow
// derive from it and add how they are drawn.

#include "platform/base/Math.h"
#include "platform/data/Project.h"
#include "platform/scene/Component.h"

namespace cr {

class Transform;

// Casts a beam ray from `from` along its forward axis; returns whether a surface stopped it and
// writes where the beam ends.
bool CastBeamRay(const Transform& from, float maxLength, LayerMask mask, Vec3& end);

class LaserRay : public Component {
 public:
  float maxLength = 100.0f;
  float fadeDuration = 0.5f;  // seconds of the shutdown fade
  LayerMask mask = LayerMask::Everything();

  void Start() override { CastBeam(); }
  void Update() override;

  // Casts the ray now and places the beam's end.
  void CastBeam();
  // Starts the fade out; the beam keeps following its ray while it fades.
  void PrepareShutdown() { shuttingDown_ = true; }

  Vec3 start() const { return start_; }
  Vec3 end() const { return end_; }
  bool hitSurface() const { return hit_; }
  float length() const { return Vec3::Distance(start_, end_); }
  // 1 while firing, down to 0 over the fade.
  float intensity() const { return intensity_; }
  bool shuttingDown() const { return shuttingDown_; }

 protected:
  // Checks the shared fields; `widthField` names the drawn width the caller checks beside them.
  void ValidateRay(const char* widthField, float width) const;
  // Called every frame before the fade and the cast, for what the effect animates itself.
  virtual void Animate() {}

 private:
  Vec3 start_, end_;
  bool hit_ = false;
  float intensity_ = 1.0f;
  bool shuttingDown_ = false;
};

}  // namespace cr
