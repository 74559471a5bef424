#include "destructibles/DestructableController.h"

#include "city/CityLinks.h"
#include "destructibles/Destructable.h"
#include "platform/kinds/OutlineEffect.h"
#include "platform/scene/Registry.h"
#include "player/GameControl.h"
#include "player/PlayerMovement.h"

namespace cr {

namespace {
[[maybe_unused]] const bool kReset =
    (Scene::AddStaticReset([] { DestructableController::_instance.reset(); }), true);

// The list of the outermost hit, kept with its room: a building smashed in play allocates nothing.
// A hit inside a hit (a listener destroying another building) takes a list of its own.
std::vector<Destructable*> g_found;
bool g_finding = false;

// Every hittable object under `root` (active ones, root included) takes the hit.
void HitAllUnder(GameObject* root, Vec3 dir, float size) {
  if (!root) return;
  std::vector<Destructable*> nested;
  const bool outer = !g_finding;
  std::vector<Destructable*>& found = outer ? g_found : nested;
  struct Finding {
    bool outer;
    ~Finding() {
      if (outer) g_finding = false;
    }
  } finding{outer};
  g_finding = true;
  found.clear();
  root->GetComponentsInChildren<Destructable>(found);
  for (Destructable* d : found) {
    Ref<Destructable> keep(d);
    // A hit's listeners may destroy other objects of the list.
    if (keep.get()) keep->Hit(dir, size);
  }
}
}  // namespace

DestructableController* DestructableController::Instance() { return FindInstance(_instance); }

void DestructableController::Reflect(FieldVisitor& v) { v.Field("arr", arr); }

void DestructableController::Awake() {
  CityLinks::hitDestructables = &HitAllUnder;
  g_found.reserve(256);  // a building's cars, signs and props
}

const DestructableContainer& DestructableController::GetContainer(DestructableType type) const {
  const int i = static_cast<int>(type);
  return (i >= 0 && i < static_cast<int>(arr.size())) ? arr[static_cast<size_t>(i)] : arr[0];
}

void DestructableController::StartMethod() {
  GameControl& control = Need(GameControl::I(), "GameControl");
  if (OutlineEffect* car = control.outlineEffectCar.get()) car->Refresh();
  if (OutlineEffect* truck = control.outlineEffectTruck.get()) truck->Refresh();
  for (const DestructableContainer& c : arr) {
    for (const auto& m : c.changedMats)
      if (m) m->SetEnableInstancing(true);
    ChangeMaterials(c.type, DestructableColorStates::Ineffective);
  }
}

void DestructableController::ChangeMaterials(DestructableType newType, DestructableColorStates dstColorState) {
  const DestructableContainer& c = GetContainer(newType);
  Color color = c.nonDestroyableColor;
  bool outline = true;
  switch (dstColorState) {
    case DestructableColorStates::Ineffective: break;
    case DestructableColorStates::Effective: color = c.destroyableColor; outline = false; break;
    case DestructableColorStates::GodMode: color = c.bigChongusColor; outline = false; break;
  }
  if (newType == DestructableType::Car || newType == DestructableType::Truck) {
    GameControl& control = Need(GameControl::I(), "GameControl");
    OutlineEffect* effect =
        (newType == DestructableType::Car ? control.outlineEffectCar : control.outlineEffectTruck).get();
    if (effect) effect->SetOutline(outline);
  }
  for (const auto& m : c.changedMats)
    if (m) m->SetColor(color);
}

void DestructableController::Update() {
  PlayerMovement* player = PlayerMovement::Instance();
  if (!player) return;  // between levels
  for (const DestructableContainer& c : arr) {
    const float s = player->targetSize;
    if (c.minMaxSize.x < s)
      ChangeMaterials(c.type, c.minMaxSize.y < s ? DestructableColorStates::GodMode : DestructableColorStates::Effective);
  }
}

CR_COMPONENT(DestructableController) {}

}  // namespace cr
