#pragma once
// The tap-to-charge punch minigame at the level end. The score (0..100) drains by the frame time
// and each tap of the first finger adds to it, with a short real-time cool-down. When the time is
// up the player punches with the score as its strength; a score that runs empty lasers the player
// and loses the level once: the minigame stops there, so no tap, punch or win can follow.

#include <limits>

#include "core/Singleton.h"
#include "platform/scene/Transform.h"
#include "platform/time/Routine.h"

namespace cr {

class LevelScript;

class PunchMinigame : public Singleton<PunchMinigame> {
 public:
  static constexpr float kStartScore = 40.0f;

  Ref<Transform> punchParticleT;  // the tap effect is shown here, as its child
  RoutineHandle punchLoseRoutine;
  bool isPunchStarted = false;
  bool canIncreaseScore = true;
  float currentScore = kStartScore;
  // Set at the first empty score; cleared with the score when a new level root plays.
  bool hasFailed = false;

  void Reflect(FieldVisitor& v) override;
  // The taps of the first finger while the minigame runs.
  void Update() override;

  // Starts the drain (its first step inside this call) and shows the slider.
  void StartPunching();
  // Time is up: hides the slider, then the punch and the level end unless the score is 0.
  void StopPunching();
  // Moves the score within 0..100; an empty score fires the laser and fails the level once.
  void ChangeCurrentScore(float changeAmount);
  // The drain: -minigameLosePerSecond per second of frame time until minigameDuration is over.
  Routine PunchLoseRoutine();

 private:
  // The level root the last minigame ran for: a new root starts again at 40.
  Ref<LevelScript> playedLevel_;
};

}  // namespace cr
