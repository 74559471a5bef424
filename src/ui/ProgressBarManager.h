#pragma once
// The level progress bar: fills and moves a marker as the player nears the level's end point, and
// before each level shows the check marks of its block of levels.

#include <vector>

#include "core/Singleton.h"
#include "platform/kinds/Ui.h"

namespace cr {

class ProgressBarManager : public Component {
 public:
  static inline Ref<ProgressBarManager> _instance;
  // The single progress bar, or null.
  static ProgressBarManager* Instance();

  std::vector<Ref<GameObject>> _checks;
  std::vector<Ref<GameObject>> _currents;
  Ref<Transform> _start;
  Ref<Transform> _end;
  Ref<Transform> _mid;
  Ref<Image> _fill;
  Ref<Transform> _inGameEnd;
  Ref<Transform> _ingameMid;
  float totalDis = 0.0f;
  bool gameEnd = false;
  bool _calculateProgress = false;

  void Reflect(FieldVisitor& v) override;
  // The tracking step.
  void Update() override;

  // Starts tracking `mid` between the level's start and end points.
  void SetData(Transform* start, Transform* end, Transform* mid);
  // Check marks for the levels done in the block, a marker on the coming one.
  void SetBeforeGameProgressBar();
  // Shows or hides the whole bar (the object two levels above the fill).
  void ActivateDeactivateFill(bool isActivate);
  void EndGame();
};

}  // namespace cr
