#include "platform/kinds/UiLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/kinds/Input.h"
#include "platform/kinds/Ui.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace cr {
namespace {

// A widget with its place in the hierarchy: the order of its root among the scene's objects, then
// the sibling index of each object on the way down, then -1, then its place among its object's
// components.
struct Placed {
  Widget* widget;
  size_t root;
  uint32_t begin, length;  // its path in State::paths
};

struct State {
  std::vector<Ref<Widget>> live;  // enabled widgets of active objects, in no particular order
  // Scratch reused by every DrawOrder, so that a press or a drawn frame allocates nothing once warm.
  std::vector<Placed> placed;
  std::vector<int> paths;
  std::vector<const GameObject*> roots;
  std::vector<size_t> rootOrder;
  // Room for the game's screens from the start: the first press (the start tap) allocates nothing.
  State() {
    live.reserve(256);
    placed.reserve(256);
    paths.reserve(4096);
    roots.reserve(64);
    rootOrder.reserve(64);
  }
};
State& S() {
  static State s;
  return s;
}
[[maybe_unused]] const bool kReset = (Scene::AddStaticReset([] { S().live.clear(); }), true);

int ComponentIndex(const Widget& w) {
  const auto& comps = w.gameObject()->components();
  for (size_t i = 0; i < comps.size(); ++i)
    if (comps[i].get() == &w) return static_cast<int>(i);
  return 0;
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

void UiLayout::Add(Widget& widget) { S().live.emplace_back(&widget); }

void UiLayout::Remove(Widget& widget) {
  auto& live = S().live;
  std::erase_if(live, [&](const Ref<Widget>& r) { return !r || r.get() == &widget; });
}

void UiLayout::DrawOrder(const Scene& scene, std::vector<Widget*>& out) {
  State& s = S();
  out.clear();
  s.placed.clear();
  s.paths.clear();
  s.roots.clear();
  for (const Ref<Widget>& ref : s.live) {
    Widget* w = ref.get();
    if (!w || w->scene() != &scene || !w->enabled() || !w->gameObject()->activeInHierarchy()) continue;
    // The path from the root down, built upwards and then turned round.
    const auto begin = static_cast<uint32_t>(s.paths.size());
    s.paths.push_back(ComponentIndex(*w));
    s.paths.push_back(-1);  // the object's own widgets come before its children's
    const Transform* t = w->transform();
    bool pending = false;
    for (; t->parent(); t = t->parent()) {
      pending = pending || t->gameObject()->destroyPending();
      s.paths.push_back(t->GetSiblingIndex());
    }
    pending = pending || t->gameObject()->destroyPending();
    if (pending) {
      s.paths.resize(begin);
      continue;
    }
    std::reverse(s.paths.begin() + begin, s.paths.end());
    const GameObject* root = t->gameObject();
    size_t r = std::find(s.roots.begin(), s.roots.end(), root) - s.roots.begin();
    if (r == s.roots.size()) s.roots.push_back(root);
    s.placed.push_back({w, r, begin, static_cast<uint32_t>(s.paths.size()) - begin});
  }
  if (s.placed.empty()) return;

  // Roots in the scene's creation order: one pass over the scene's objects.
  s.rootOrder.assign(s.roots.size(), 0);
  size_t found = 0;
  const auto& objects = scene.objects();
  for (size_t i = 0; i < objects.size() && found < s.roots.size(); ++i)
    for (size_t k = 0; k < s.roots.size(); ++k)
      if (objects[i] == s.roots[k]) {
        s.rootOrder[k] = i;
        ++found;
      }
  for (Placed& p : s.placed) p.root = s.rootOrder[p.root];

  std::sort(s.placed.begin(), s.placed.end(), [&](const Placed& a, const Placed& b) {
    if (a.root != b.root) return a.root < b.root;
    return std::lexicographical_compare(s.paths.begin() + a.begin, s.paths.begin() + a.begin + a.length,
                                        s.paths.begin() + b.begin, s.paths.begin() + b.begin + b.length);
  });
  for (const Placed& p : s.placed) out.push_back(p.widget);
}

}  // namespace cr
