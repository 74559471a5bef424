#include "platform/kinds/Ui.h"

#include <cmath>
#include <stdexcept>

#include "platform/scene/GameObject.h"
#include "platform/kinds/Input.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"

namespace cr {

bool ScreenRect::ContainsPixel(Vec2 pixel) const {
  if (w <= 0.0f || h <= 0.0f) return false;
  float px = pixel.x / static_cast<float>(Screen::width);
  float py = pixel.y / static_cast<float>(Screen::height);
  return px >= x && px <= x + w && py >= y && py <= y + h;
}

void Image::Validate() const {
  if (!(fillAmount_ >= 0.0f && fillAmount_ <= 1.0f))
    throw std::invalid_argument("fillAmount: must lie in 0..1, got " + std::to_string(fillAmount_));
}

void Image::SetFillAmount(float value) { fillAmount_ = std::isnan(value) ? 0.0f : Mathf::Clamp01(value); }

bool ScreenControl::Click() {
  if (!interactable || !isActiveAndEnabled()) return false;
  onClick.Invoke();
  return true;
}

ScreenControl* ScreenControl::ClickAt(Scene& scene, Vec2 pixel) {
  const auto& objects = scene.objects();
  for (size_t i = objects.size(); i-- > 0;) {
    GameObject* go = objects[i];
    if (!go || go->invalidated() || !go->activeInHierarchy()) continue;
    auto* control = go->GetComponent<ScreenControl>();
    if (control && control->interactable && control->enabled() && control->rect.ContainsPixel(pixel)) {
      control->Click();
      return control;
    }
  }
  return nullptr;
}

CR_COMPONENT(TextLabel) { r.Method("SetText", &TextLabel::SetText); }
CR_COMPONENT(Image) { r.Method("SetFillAmount", &Image::SetFillAmount); }
CR_COMPONENT(ScreenControl) {}

}  // namespace cr
