#pragma once
// A straight laser beam from its object along the object's forward axis. Every frame it casts its
// ray against `mask` and ends on the first surface in its path (or at maxLength). Asked to shut
// down, it fades out over fadeDuration; the renderer draws it from start, end, width and
// intensity.

#include "platform/base/Math.h"
#include "platform/data/Project.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace cr {

class Transform;

// Casts a beam ray from `from` along its forward axis; returns whether a surface stopped it and
// writes where the beam ends.
bool CastBeamRay(const Transform& from, float maxLength, LayerMask mask, Vec3& end);

class LaserBeam : public Component {
 public:
  float maxLength = 100.0f;
  float width = 0.3f;
  Color color{1.0f, 0.1f, 0.1f, 1.0f};
  float fadeDuration = 0.5f;  // seconds of the shutdown fade
  LayerMask mask = LayerMask::Everything();

  void Reflect(FieldVisitor& v) override;
  void Validate() const override;
  void Start() override { CastBeam(); }
  void Update() override;

  // Casts the ray now and places the beam's end.
  void CastBeam();
  // Starts the fade out; the beam keeps following its ray while it fades.
  void PrepareShutdown();

  Vec3 start() const { return start_; }
  Vec3 end() const { return end_; }
  bool hitSurface() const { return hit_; }
  float length() const { return Vec3::Distance(start_, end_); }
  // 1 while firing, down to 0 over the fade.
  float intensity() const { return intensity_; }
  bool shuttingDown() const { return shuttingDown_; }

 private:
  Vec3 start_, end_;
  bool hit_ = false;
  float intensity_ = 1.0f;
  bool shuttingDown_ = false;
};

}  // namespace cr
