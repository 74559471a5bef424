#pragma once
// A building lot: sizes its body, stacks floors from random floor templates (balcony floors with
// people, a roof with an optional party), hangs air-conditioner boxes on the wall facing the
// street and lays pavement round its footprint, all inside SetBuilding. Templates are modelled
// for a 20 x 20 footprint; the body is stretched to the lot and "Decor" below it is kept unscaled.
// Also carries the building's damage while climbed, its push when jumped off, and its collapse.

#include <memory>
#include <vector>

#include "platform/base/Math.h"
#include "platform/data/Template.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/time/Routine.h"
#include "platform/time/Tween.h"

namespace cr {

class Destruction;
class ParticleSystem;

class BuildingScript : public Component {
 public:
  Ref<Transform> decor;
  std::vector<Ref<Destruction>> floors;
  bool isDestroyed = false;
  std::shared_ptr<Template> pavement;
  std::shared_ptr<Template> pavementCorner;
  float pavementHeight = 0.0f;
  int floorCount = 0;
  Vec2 buildingDimensions;
  float floorHeight = 0.0f;
  std::vector<std::shared_ptr<Template>> floorTemplates;
  std::vector<std::shared_ptr<Template>> topFloorTemplates;
  std::shared_ptr<Template> crossBalconyFloor;
  std::shared_ptr<Template> sideBalconyFloor;
  std::shared_ptr<Template> partyPeople;
  std::vector<std::shared_ptr<Template>> balconyHumans;
  float humanFloorOffset = 4.0f;
  std::vector<Vec2> crossBalconyHumanOffsets;
  std::vector<Vec2> sideBalconyHumanOffsets;
  bool randomAC = false;
  float acRate = 0.5f;
  std::shared_ptr<Template> acBox;
  float acBoxOffset = 0.0f;
  bool isDecor = false;
  float collapseMultiplier = 0.0f;
  float rotateMultiplier = 0.0f;
  float pushTime = 0.0f;
  float pushRotateMultiplier = 0.0f;
  float pushDescendMultiplier = 0.0f;
  float pushTimeMultiplier = 0.0f;
  float rotateSpeed = 0.0f;
  float descendSpeed = 0.0f;
  Vec3 rotationAxis;
  float _particleSizeLimit = 6.0f;

  void Reflect(FieldVisitor& v) override;
  void Start() override;
  void Update() override;

  // The body: the moving part that carries the floors; the root's first child unless set.
  Transform* body() const { return body_.get(); }
  void SetBody(Transform* t) { body_ = t; }
  // The body (found now if Start has not run yet), or an error naming the building when it has none.
  Transform& RequireBody();
  bool currentlyMoving() const { return currentlyMoving_; }
  void SetCurrentlyMoving(bool v) { currentlyMoving_ = v; }
  // floorHeight x floorCount.
  float totalHeight() const { return floorHeight * static_cast<float>(floorCount); }

  // Configures and builds the whole building (body, floors, people, boxes, pavement) at once.
  void SetBuilding(int floorCountIn, float x, float z, bool hasAC, float acProb);
  // Sizes and places the body for the footprint and height; keeps decor at its own size.
  void SetBodySize();
  // Stacks the floors with their people and boxes, then waits a frame.
  Routine CreateBuilding();
  // Lays the pavement round the footprint, then waits a frame.
  Routine SetPavement();
  // Places one balcony person per offset (20 x 20 template frame), facing outwards.
  void SpawnPeopleOnFloor(float height, const std::vector<Vec2>& humanOffsets);
  // Rebuilds floors and decorations (not the pavement).
  void RegenerateBuilding();
  // Destroys every decoration and floor at once.
  void DestroyDecor();

  // Sinks and tilts the body for one climbing step; returns the carry velocity for the climber
  // in the root's local axes.
  Vec3 DamageBuilding(Transform* player, float size);
  // Sets the building moving from a jump off its wall (size 4 and above only).
  void PushBuilding(Transform* player, Vec3 jumpVelocity, float size);
  // Collapses the building with an explosion; returns floorCount / 3 (0 when already destroyed).
  float DestroyBuilding(Vec3 pos, float amount, float radius);
  // Collapses the building, floors simply breaking.
  void DestroyBuilding();
  void ShakeCameraBasedOnPush();
  void StopPush();
  // The dust of a pooled BuildingDown effect (its first child's first child), or null.
  static ParticleSystem* DustOf(GameObject& effect);
  // The dust burst a push sets for a player of that size.
  static int DustBurst(const ParticleSystem& dust, float playerSize);

 private:
  // The player's position in the root's frame (p) and undone by the body's tilt (v).
  void PlayerFrame(Transform* player, Vec3& p, Vec3& v) const;
  // Steps shared by both destructions; false when the building was already destroyed.
  bool BeginDestruction();

  Ref<Transform> body_;
  bool currentlyMoving_ = false;
  Tween descendTween_;
  Tween rotateTween_;
  Tween stopPushCall_;
};

}  // namespace cr
