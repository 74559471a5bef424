#include "platform/kinds/UiLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/kinds/Input.h"
#include "platform/kinds/Ui.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace cr {
namespace {
void Collect(const GameObject& go, std::vector<Widget*>& out) {
  if (!go.activeSelf() || go.destroyPending()) return;
  for (const auto& c : go.components())
    if (auto* w = dynamic_cast<Widget*>(c.get()); w && w->enabled() && !w->invalidated()) out.push_back(w);
  for (Transform* child : go.transform()->children()) Collect(*child->gameObject(), out);
}
}  // namespace

bool PixelRect::Contains(Vec2 pixel) const {
  if (!(w > 0.0f) || !(h > 0.0f)) return false;
  return pixel.x >= x && pixel.x <= x + w && pixel.y >= y && pixel.y <= y + h;
}

float UiLayout::ScaleFactor() {
  return std::min(static_cast<float>(Screen::width) / referenceWidth,
                  static_cast<float>(Screen::height) / referenceHeight);
}

PixelRect UiLayout::ScreenRectOf(const Widget& widget) {
  const Transform* t = widget.transform();
  const float s = ScaleFactor();
  const Vec3 p = t->position();
  const Vec3 scale = t->lossyScale();
  PixelRect r;
  r.w = widget.size.x * std::fabs(scale.x) * s;
  r.h = widget.size.y * std::fabs(scale.y) * s;
  const float px = widget.anchor.x * static_cast<float>(Screen::width) + p.x * s;
  const float py = widget.anchor.y * static_cast<float>(Screen::height) + p.y * s;
  r.x = px - widget.pivot.x * r.w;
  r.y = py - widget.pivot.y * r.h;
  return r;
}

float UiLayout::PixelScaleOf(const Widget& widget) {
  return ScaleFactor() * std::fabs(widget.transform()->lossyScale().y);
}

void UiLayout::DrawOrder(const Scene& scene, std::vector<Widget*>& out) {
  out.clear();
  for (const GameObject* go : scene.objects())
    if (go && !go->invalidated() && !go->transform()->parent()) Collect(*go, out);
}

}  // namespace cr
