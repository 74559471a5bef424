/*
 * Keeps enabled widgets listed with UiLayout and turns new finger presses into clicks. A press
 * goes from RoutePresses to ClickAt, which has UiLayout fill a shared scratch list back to front,
 * then searches it from the end. The list holds raw pointers, so it is emptied before ClickAt
 * returns.
 */
#include "platform/kinds/Ui.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "platform/kinds/Input.h"
#include "platform/kinds/UiLayout.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"

namespace cr {

void Widget::Validate() const {
  if (!(size.x >= 0.0f && size.y >= 0.0f && std::isfinite(size.x) && std::isfinite(size.y)))
    throw std::invalid_argument("size: must be finite and not negative, got [" + std::to_string(size.x) + ", " +
                                std::to_string(size.y) + "]");
}

void Widget::OnEnable() { UiLayout::Add(*this); }

void Widget::OnDisable() { UiLayout::Remove(*this); }

void Image::Validate() const {
  Widget::Validate();
  // Scene data fills this field without passing the clamp in SetFillAmount; the negated test also
  // rejects not-a-number.
  if (!(fillAmount_ >= 0.0f && fillAmount_ <= 1.0f))
    throw std::invalid_argument("fillAmount: must lie in 0..1, got " + std::to_string(fillAmount_));
}

void Image::SetFillAmount(float value) { fillAmount_ = std::isnan(value) ? 0.0f : Mathf::Clamp01(value); }

bool ScreenControl::Click() {
  if (!interactable || !isActiveAndEnabled()) return false;
  onClick.Invoke();
  return true;
}

namespace {
// Reused, with room for the game's screens, made before the game starts: a press allocates nothing.
std::vector<Widget*> g_pressOrder = [] {
  std::vector<Widget*> v;
  v.reserve(256);
  return v;
}();
}  // namespace

ScreenControl* ScreenControl::ClickAt(Scene& scene, Vec2 pixel) {
  std::vector<Widget*>& order = g_pressOrder;
  UiLayout::DrawOrder(scene, order);
  for (size_t i = order.size(); i-- > 0;) {
    auto* control = dynamic_cast<ScreenControl*>(order[i]);
    // A control that is not interactable is passed over, so the press can reach one beneath it.
    if (control && control->interactable && UiLayout::ScreenRectOf(*control).Contains(pixel)) {
      // Emptied before the click, since a handler that calls ClickAt would refill this same list.
      order.clear();
      control->Click();
      return control;
    }
  }
  order.clear();
  return nullptr;
}

void ScreenControl::RoutePresses(Scene& scene) {
  const auto& fingers = Input::fingers();
  // The draw order is rebuilt for each finger, so a later press sees what an earlier click
  // changed.
  for (const Finger& f : fingers)
    if (f.wentDown()) ClickAt(scene, f.screenPosition);
}

CR_COMPONENT(TextLabel) { r.Method("SetText", &TextLabel::SetText); }
CR_COMPONENT(Image) { r.Method("SetFillAmount", &Image::SetFillAmount); }
CR_COMPONENT(ScreenControl) {}

}  // namespace cr
