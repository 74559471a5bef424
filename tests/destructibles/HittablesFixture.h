#pragma once
// The player's surroundings plus what hittable objects need: the colour controller with five
// kinds over materials of the test's own, the two outline effects, a debug label, and helpers
// that make a hittable box of any kind.

#include <memory>

#include "../player/PlayerFixture.h"
#include "destructibles/Destructable.h"
#include "destructibles/DestructableController.h"
#include "platform/kinds/Material.h"
#include "platform/kinds/OutlineEffect.h"
#include "platform/kinds/Ui.h"
#include "platform/physics/BoxCollider.h"
#include "ui/UIManager.h"

namespace cr::test {

class HittablesFixture : public PlayerFixture {
 protected:
  static constexpr Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1};

  HittablesFixture() {
    const char* names[] = {"TestCar", "TestTruck", "TestAirConditioner", "TestHuman", "TestPassive"};
    const Vec2 windows[] = {{4, 12}, {8, 20}, {1, 6}, {0, 5}, {1, 10}};
    GameObject* go = Create("DestructableController");
    controller_ = go->AddComponent<DestructableController>();
    for (int i = 0; i < 5; ++i) {
      mats_[i] = std::make_shared<Material>(names[i]);
      DestructableContainer& c = controller_->arr[static_cast<size_t>(i)];
      c.type = static_cast<DestructableType>(i);
      c.minMaxSize = windows[i];
      c.changedMats = {mats_[i]};
      c.nonDestroyableColor = kRed;
      c.destroyableColor = kGreen;
      c.bigChongusColor = kBlue;
    }
    outlineCar_ = Create("OutlineCar", control_->transform())->AddComponent<OutlineEffect>();
    outlineCar_->materials = {mats_[0]};
    outlineTruck_ = Create("OutlineTruck", control_->transform())->AddComponent<OutlineEffect>();
    outlineTruck_->materials = {mats_[1]};
    control_->outlineEffectCar = outlineCar_;
    control_->outlineEffectTruck = outlineTruck_;

    GameObject* canvas = Create("Canvas");
    label_ = Create("ScreenText", canvas->transform())->AddComponent<TextLabel>();
    ui_ = canvas->AddComponent<UIManager>();
    ui_->screenText = label_;
    ui_->SetEnabled(false);  // only its debug label is used here
  }

  // A hittable box of `type` at `at`: kinematic, weightless, a trigger, painted with its kind.
  Destructable* MakeHittable(DestructableType type, Vec3 at, bool passive = false, float sizeAddition = 1.5f) {
    GameObject* go = Create(ToString(type));
    go->SetTag("Destructable");
    go->transform()->SetPosition(at);
    auto* body = go->AddComponent<Rigidbody>();
    body->SetIsKinematic(true);
    body->SetUseGravity(false);
    auto* box = go->AddComponent<BoxCollider>();
    box->SetIsTrigger(true);
    go->AddComponent<MeshRenderer>()->materials = {mats_[static_cast<int>(type)]};
    auto* d = go->AddComponent<Destructable>();
    d->rb = body;
    d->destructableType = type;
    d->isPassive = passive;
    d->sizeAddition = sizeAddition;
    return d;
  }

  Material& Mat(DestructableType type) { return *mats_[static_cast<int>(type)]; }

  DestructableController* controller_ = nullptr;
  std::shared_ptr<Material> mats_[5];
  OutlineEffect* outlineCar_ = nullptr;
  OutlineEffect* outlineTruck_ = nullptr;
  TextLabel* label_ = nullptr;
  UIManager* ui_ = nullptr;
};

}  // namespace cr::test
