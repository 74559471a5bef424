#pragma once
// The level root: finds the level's player, generates the city and the robot at start, rescales
// the level's size-curve objects from the player's size every frame, and counts the level's coins.

#include <memory>
#include <vector>

#include "core/SizeChange.h"
#include "platform/base/Curve.h"
#include "platform/base/Math.h"
#include "platform/data/Template.h"
#include "platform/scene/Component.h"
#include "platform/time/Routine.h"

namespace cr {

class BuildingGenerator;
class VehicleGenerator;
class PlayerMovement;
class Robot;

class LevelScript : public Component {
 public:
  std::shared_ptr<Template> robotTemplate;
  Vec3 robotOffsetToPunchPos{0.0f, 0.0f, 3.0f};
  std::vector<Ref<BuildingGenerator>> buildingGenerators;
  Ref<VehicleGenerator> vehicleGenerator;
  Ref<Transform> _start;
  Ref<Transform> _end;
  Ref<Transform> _punchPosition;
  Ref<Transform> _player;
  float tresholdPlayerSize = 20.0f;
  std::vector<SizeChange> sizeChanges;
  AnimationCurve startToFeverSizeCurve;
  AnimationCurve feverToEndSizeCurve;
  std::vector<Ref<Transform>> endTransforms;
  int currentEndIndex = 0;
  Ref<PlayerMovement> currentPlayer;
  Ref<Robot> enemyRobot;
  int thisLevelCoin = 0;

  void Reflect(FieldVisitor& v) override;
  void Validate() const override;
  // The level start: player, colours, city and robot, clean-up zone, theme, progress bar.
  void Start() override;
  // The size curves.
  void Update() override;

  // Buildings, traffic and the robot; kills every running tween first.
  void GenerateLevel();
  // Room for the pooled effects play spawns under the level's own objects (the player, the
  // minigame's tap point, the buildings) and for the dust of the largest building push.
  void ReserveEffectRoom();
  // Adds one floor's coin gain to this level's coins.
  void IncreaseCoin();
  int GetCoinCount() const { return thisLevelCoin; }
  PlayerMovement* GetCurrentPlayer() const;

  // The level end after the punch, one step per frame: lights the end markers the robot passes
  // (at most one per step) and wins once the robot's push is over and it has slowed down.
  Routine LevelEndRoutine();
  // Starts LevelEndRoutine on this root, so it ends with the level.
  void StartLevelEndSequence();
  // The largest world z among the robot's transformsToCheckAtLevelEnd, starting from -1.
  float GetFurthestRobotPos() const;
  // Sends the camera rig to the robot's rig point 1 or 2; any other id does nothing.
  void SetCameraToPunch(int rigID);
  // The robot's rig point for a punch view id (1 or 2), or null for any other id.
  Transform* PunchRigPoint(int rigID) const;

  // The scale that one size record gives for player size s, climb limit c and maximum size g,
  // before any parent is divided out.
  float CurveScale(const SizeChange& r, float s, float c, float g) const;
};

}  // namespace cr
