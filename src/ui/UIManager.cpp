/*
 * Swaps the game's screens on request and keeps the coin total in step with Settings. SetUI starts
 * UIDelay as a coroutine, which hides the screens, may flash through Blink, waits, then shows one
 * screen and refreshes the level labels. Blink and its FadeBlink coroutines share blinkSerial_ and
 * blinkAlpha_, so a newer flash can retire an older one. Start has to run before coins are added,
 * because it replaces totalCoin with the stored value.
 */
#include "ui/UIManager.h"

#include <limits>
#include <stdexcept>
#include <string>

#include "core/LevelManager.h"
#include "platform/base/Log.h"
#include "platform/data/Settings.h"
#include "platform/kinds/ParticleSystem.h"
#include "platform/kinds/Ui.h"
#include "platform/time/Time.h"
#include "platform/scene/Registry.h"
#include "platform/time/Tween.h"
#include "ui/ProgressBarManager.h"

namespace cr {

namespace {
[[maybe_unused]] const bool kReset = (Scene::AddStaticReset([] { UIManager::_instance.reset(); }), true);
constexpr const char* kCoinKey = "totalCoin";

// An unset screen is skipped here, so a scene may leave out one it never asks for; UIDelay needs
// only the screen it is about to show.
void Hide(const Ref<GameObject>& screen) {
  if (GameObject* go = screen.get()) go->SetActive(false);
}
}  // namespace

UIManager* UIManager::Instance() { return FindInstance(_instance); }

void UIManager::Reflect(FieldVisitor& v) {
  v.Field("_beforeGame", _beforeGame);
  v.Field("_inGameUI", _inGameUI);
  v.Field("_winUI", _winUI);
  v.Field("_failUI", _failUI);
  v.Field("_bonusUI", _bonusUI);
  v.Field("_beforeDelay", _beforeDelay);
  v.Field("_inGameDelay", _inGameDelay);
  v.Field("_winDelay", _winDelay);
  v.Field("_failDelay", _failDelay);
  v.Field("_bonusDelay", _bonusDelay);
  v.Field("_gameHasBonus", _gameHasBonus);
  v.Field("_gameHasFail", _gameHasFail);
  v.Field("_levelText", _levelText);
  v.Field("_coinText", _coinText);
  v.Field("_coinGainedThisLevelText", _coinGainedThisLevelText);
  v.Field("_inGameLevelText", _inGameLevelText);
  v.Field("_inGameNextLevelText", _inGameNextLevelText);
  v.Field("_blinkObject", _blinkObject);
  v.Field("punchMinigameSlider", punchMinigameSlider);
  v.Field("totalCoin", totalCoin);
  v.Field("screenText", screenText);
}

void UIManager::Start() {
  totalCoin = Settings::GetInt(kCoinKey, 0);
  SetCoin();
  if (TextLabel* text = screenText.get()) text->text.reserve(kScreenTextRoom);
  // The flash waits switched off until play: its effect gets its room now, not at the first flash.
  if (GameObject* blink = _blinkObject.get())
    for (ParticleSystem* ps : blink->GetComponentsInChildren<ParticleSystem>(true)) ps->Prewarm();
}

void UIManager::SetUI(UIState state, bool blink) { StartCoroutine(UIDelay(state, blink)); }

Routine UIManager::UIDelay(UIState state, bool blink) {
  co_await WaitSeconds{0.0f};
  Hide(_beforeGame);
  Hide(_inGameUI);
  Hide(_winUI);
  // Switching the slider off also turns the progress bar's fill on, so a screen change resets
  // both.
  ActivateDeactivatePunchMinigameSlider(false);
  Hide(_bonusUI);
  Hide(_failUI);
  if (blink) Blink();

  // Kept as a Ref over the wait and resolved only afterwards, since the object may be destroyed
  // during the delay.
  Ref<GameObject> screen;
  float delay = 0.0f;
  switch (state) {
    case UIState::BeforeGame: screen = _beforeGame; delay = _beforeDelay; break;
    case UIState::Ingame: screen = _inGameUI; delay = _inGameDelay; break;
    case UIState::Win: screen = _winUI; delay = _winDelay; break;
    case UIState::Fail: screen = _failUI; delay = _failDelay; break;
    case UIState::Bonus: screen = _bonusUI; delay = _bonusDelay; break;
    case UIState::None: co_return;
    // falan ends up here too, after the screens were hidden.
    default:
      throw std::out_of_range(fmt::format("state: {} is not a screen", static_cast<int>(state)));
  }
  // With no delay the wait is skipped altogether, so hiding and showing happen in one step.
  if (delay != 0.0f) co_await WaitSeconds{delay};
  Need(screen.get(), "the screen object of this state").SetActive(true);

  // Counts from 0 and is read after the delay, so a change made meanwhile shows. In play, 0 gives
  // "LEVEL 1", 1 and 2; once that level is won the count is 1 and the win branch gives the same
  // texts. Fail and Bonus leave the labels alone.
  const int c = LevelManager::LevelCount;
  if (state == UIState::BeforeGame || state == UIState::Ingame) {
    Need(_levelText.get(), "_levelText").SetText("LEVEL " + std::to_string(c + 1));
    Need(_inGameLevelText.get(), "_inGameLevelText").SetText(std::to_string(c + 1));
    Need(_inGameNextLevelText.get(), "_inGameNextLevelText").SetText(std::to_string(c + 2));
  } else if (state == UIState::Win) {
    // The win has already advanced the counter: these show the level just won.
    Need(_levelText.get(), "_levelText").SetText("LEVEL " + std::to_string(c));
    Need(_inGameLevelText.get(), "_inGameLevelText").SetText(std::to_string(c));
    Need(_inGameNextLevelText.get(), "_inGameNextLevelText").SetText(std::to_string(c + 1));
  }
}

void UIManager::Blink() {
  GameObject& blink = Need(_blinkObject.get(), "_blinkObject");
  blink.SetActive(false);
  blink.SetActive(true);
  // The flash image would otherwise veil the screen for good.
  if (Image* image = blink.GetComponent<Image>()) {
    // Read once only, with a negative value meaning not read yet. A flash cut off halfway leaves
    // the image at half its alpha; reading it again there would make the next flash start at 0.4
    // instead of 0.8.
    if (blinkAlpha_ < 0.0f) blinkAlpha_ = image->color.a;
    image->color.a = blinkAlpha_;
    // Raised before the call, so the new fade holds the current serial and older ones stop at
    // their next frame.
    StartCoroutine(FadeBlink(++blinkSerial_));
  }
}

Routine UIManager::FadeBlink(int serial) {
  GameObject* go = _blinkObject.get();
  const ParticleSystem* effect = go ? go->GetComponent<ParticleSystem>() : nullptr;
  const float length = effect ? effect->startLifetime : 0.2f;
  for (float t = 0.0f;;) {
    co_await NextFrame{};
    go = _blinkObject.get();
    Image* image = go ? go->GetComponent<Image>() : nullptr;
    if (serial != blinkSerial_ || !image) co_return;
    t += Time::deltaTime;
    // Tested before the division below, so a length of 0 ends the fade here and never divides. At
    // 0.05 s of a 0.2 s fade the image has three quarters of its alpha.
    if (t >= length) {
      image->color.a = blinkAlpha_;
      go->SetActive(false);
      co_return;
    }
    image->color.a = blinkAlpha_ * (1.0f - t / length);
  }
}

int UIManager::SetThisLevelCoin(int value) {
  Need(_coinGainedThisLevelText.get(), "_coinGainedThisLevelText").SetText(std::to_string(value));
  return value;
}

void UIManager::SetCoin() { Need(_coinText.get(), "_coinText").SetText(std::to_string(totalCoin)); }

namespace {
// A total read from a damaged store can sit at the top of the range: it stops there, never wraps.
int AddCoins(int total, int amount) {
  // The builtin returns true on overflow, which needs both operands to have the same sign, so the
  // sign of amount alone picks the limit: 2147483640 plus 10 gives 2147483647.
  int sum = 0;
  if (!__builtin_add_overflow(total, amount, &sum)) return sum;
  return amount > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}
}  // namespace

void UIManager::IncreaseTotalCoin(int amountIncreased) {
  totalCoin = AddCoins(totalCoin, amountIncreased);
  Settings::SetInt(kCoinKey, totalCoin);
}

// With a total of 100 and 7 pending the store holds 107; a later IncreaseTotalCoin(7) writes 107
// again, not 114.
void UIManager::StoreTotalWith(int pending) { Settings::SetInt(kCoinKey, AddCoins(totalCoin, pending)); }

void UIManager::ActivateDeactivatePunchMinigameSlider(bool shouldActivate) {
  Image& slider = Need(punchMinigameSlider.get(), "punchMinigameSlider");
  // The parent is switched, not the image alone, so whatever else hangs under it goes along.
  Need(slider.transform()->parent(), "the slider's parent").gameObject()->SetActive(shouldActivate);
  Need(ProgressBarManager::Instance(), "ProgressBarManager").ActivateDeactivateFill(!shouldActivate);
}

void UIManager::UpdatePunchMinigameSliderValue(float fillAmountPercentage) {
  Need(punchMinigameSlider.get(), "punchMinigameSlider").SetFillAmount(fillAmountPercentage / 100.0f);
}

void UIManager::BumpCoin() {
  Transform* parent = Need(_coinText.get(), "_coinText").transform()->parent();
  // The callback runs after the first tween, when the object may be gone, so it captures a Ref and
  // tests it.
  Ref<Transform> target = &Need(parent, "the coin label's parent");
  Tweens::ScaleTo(target.get(), 1.1f, 0.3f).OnComplete([target] {
    if (target) Tweens::ScaleTo(target.get(), 1.0f, 0.3f);
  });
}

// Assigned into the label's own text: once it has held a line this long, a new one allocates nothing.
void UIManager::PrintScrren(const std::string& tx) { Need(screenText.get(), "screenText").text = tx; }

CR_COMPONENT(UIManager) {
  r.Method("Blink", &UIManager::Blink);
  r.Method("SetCoin", &UIManager::SetCoin);
  r.Method("BumpCoin", &UIManager::BumpCoin);
}

}  // namespace cr
