// Size-coded colours: every kind reset at level start, then painted as the player's target size
// passes each bound, with the car and truck outlines following their kinds.

#include <gtest/gtest.h>

#include "HittablesFixture.h"
#include "city/CityLinks.h"

namespace cr::test {
namespace {

using DT = DestructableType;

class DestructableControllerTest : public HittablesFixture {};

TEST_F(DestructableControllerTest, StartMethodPaintsEveryKindUnbreakableAndOutlinesVehicles) {
  Destructable* car = MakeHittable(DT::Car, {0, 0, 0});
  MakeHittable(DT::Truck, {10, 0, 0});
  outlineCar_->SetOutline(false);
  for (auto& m : mats_) m->SetColor(Color{0.5f, 0.5f, 0.5f, 1});
  controller_->StartMethod();
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(mats_[i]->color(), kRed);
    EXPECT_TRUE(mats_[i]->enableInstancing());
  }
  EXPECT_TRUE(outlineCar_->isShowing());
  EXPECT_TRUE(outlineTruck_->isShowing());
  // The refresh took the renderers of the scene that use each kind's material.
  ASSERT_EQ(outlineCar_->outlined().size(), 1u);
  EXPECT_EQ(outlineCar_->outlined()[0]->gameObject(), car->gameObject());
  EXPECT_EQ(outlineTruck_->outlined().size(), 1u);
}

TEST_F(DestructableControllerTest, ColoursFollowTheTargetSizeAcrossTheBounds) {
  PlayerMovement* player = SpawnPlayer();
  Step();
  controller_->StartMethod();
  struct Case {
    float size;
    Color car;
    bool carOutline;
    Color truck;
    bool truckOutline;
  };
  // Car window 4..12, truck 8..20.
  const Case cases[] = {
      {4.0f, kRed, true, kRed, true},        // at the lower bound: unchanged
      {4.5f, kGreen, false, kRed, true},     // just above it
      {12.0f, kGreen, false, kGreen, false},  // at the car's upper bound
      {12.5f, kBlue, false, kGreen, false},   // above it
      {12.0f, kGreen, false, kGreen, false},  // back down to the bound
      {3.0f, kGreen, false, kGreen, false},   // shrinking keeps what was shown
      {21.0f, kBlue, false, kBlue, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    player->targetSize = c.size;
    Step();
    EXPECT_EQ(Mat(DT::Car).color(), c.car);
    EXPECT_EQ(outlineCar_->isShowing(), c.carOutline);
    EXPECT_EQ(Mat(DT::Truck).color(), c.truck);
    EXPECT_EQ(outlineTruck_->isShowing(), c.truckOutline);
  }
  // The next level start takes every kind back.
  controller_->StartMethod();
  player->targetSize = 3.0f;
  Step();
  EXPECT_EQ(Mat(DT::Car).color(), kRed);
  EXPECT_TRUE(outlineCar_->isShowing());
  EXPECT_EQ(Mat(DT::Human).color(), kGreen);  // 3 is inside the person window 0..5
}

TEST_F(DestructableControllerTest, GetContainerOutOfRangeGivesTheCarRecord) {
  for (int v : {-1, 5, 42}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(&controller_->GetContainer(static_cast<DT>(v)), &controller_->arr[0]);
  }
  EXPECT_EQ(&controller_->GetContainer(DT::Passive), &controller_->arr[4]);
  // By position, not by the record's own type field.
  controller_->arr[2].type = DT::Car;
  EXPECT_EQ(&controller_->GetContainer(DT::AirConditioner), &controller_->arr[2]);
}

TEST_F(DestructableControllerTest, BuildingHookHitsActiveHittablesUnderTheRoot) {
  GameObject* building = Create("Building");
  Destructable* low = MakeHittable(DT::AirConditioner, {0, 0, 0});  // window 1..6: broken by 3
  Destructable* car = MakeHittable(DT::Car, {5, 0, 0});             // window 4..12: intact
  Destructable* off = MakeHittable(DT::AirConditioner, {9, 0, 0});
  Destructable* outside = MakeHittable(DT::AirConditioner, {20, 0, 0});
  for (Destructable* d : {low, car, off}) d->transform()->SetParent(building->transform());
  Step();
  off->gameObject()->SetActive(false);
  ASSERT_TRUE(CityLinks::hitDestructables);
  CityLinks::hitDestructables(building, Vec3::down(), 3.0f);
  EXPECT_TRUE(low->isHit);
  EXPECT_FALSE(car->isHit);
  EXPECT_FALSE(off->isHit);
  EXPECT_FALSE(outside->isHit);
}

}  // namespace
}  // namespace cr::test
