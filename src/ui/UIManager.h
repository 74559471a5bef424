#pragma once
// The UI controller: switches the before-game, in-game, win and fail screens after their delays,
// writes level numbers and coin counts into labels, owns the stored coin total and shows the
// punch minigame's slider in place of the progress bar.

#include <string>

#include "core/Singleton.h"
#include "platform/kinds/Ui.h"
#include "platform/time/Routine.h"
#include "ui/UIState.h"

namespace cr {

class UIManager : public Component {
 public:
  static inline Ref<UIManager> _instance;
  // The single UI controller, or null.
  static UIManager* Instance();

  Ref<GameObject> _beforeGame, _inGameUI, _winUI, _failUI, _bonusUI;
  float _beforeDelay = 0.0f, _inGameDelay = 0.0f, _winDelay = 0.0f, _failDelay = 0.0f, _bonusDelay = 0.0f;
  bool _gameHasBonus = false, _gameHasFail = false;
  Ref<TextLabel> _levelText;
  Ref<TextLabel> _coinText;
  Ref<TextLabel> _coinGainedThisLevelText;
  Ref<TextLabel> _inGameLevelText, _inGameNextLevelText;
  Ref<GameObject> _blinkObject;
  Ref<Image> punchMinigameSlider;
  int totalCoin = 0;
  Ref<TextLabel> screenText;

  void Reflect(FieldVisitor& v) override;
  // Loads the stored coin total into the coin label (before the first before-game transition).
  void Start() override;

  // Starts a new screen change; earlier ones run on.
  void SetUI(UIState state, bool blink);
  // One frame, every screen hidden, then the state's delay (scaled time), its screen and texts.
  Routine UIDelay(UIState state, bool blink);
  // The fade of one flash; ends early when a newer flash starts.
  Routine FadeBlink(int serial);
  // Replays the flash effect: the flash image shows at its own alpha and fades out over the
  // effect's startLifetime (0.2 s without a particle system), then its object hides again.
  void Blink();
  // Shows the coins gained in the level; returns `value`.
  int SetThisLevelCoin(int value);
  // Shows the coin total.
  void SetCoin();
  // Adds to the coin total and stores it (the label is left to SetCoin).
  void IncreaseTotalCoin(int amountIncreased);
  // Stores the total as it will be once `pending` coins are added; the total itself and its
  // label stay as they are.
  void StoreTotalWith(int pending);
  // The slider and the progress bar are never shown together.
  void ActivateDeactivatePunchMinigameSlider(bool shouldActivate);
  // The slider's fill from a 0..100 score.
  void UpdatePunchMinigameSliderValue(float fillAmountPercentage);
  // The coin label's parent swells to 1.1 and back, 0.3 s each way.
  void BumpCoin();
  // A diagnostic line on screen.
  void PrintScrren(const std::string& tx);
  // Room for the longest line play prints (a hit's gain and range), kept by every later print.
  static constexpr size_t kScreenTextRoom = 96;
 private:
  int blinkSerial_ = 0;
  float blinkAlpha_ = -1.0f;  // the flash image's authored alpha, read at the first flash
};

}  // namespace cr
