/*
 * Drives the progress bar on bare transforms: place the player, run a frame with Tick, then read
 * back the fill and the marker's x. The track is 100 units long on z and is bound before each test
 * body starts. The check mark and slider tests run no frame and read the result straight after the
 * call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "ui/UIFixture.h"

namespace cr::test {
namespace {

class ProgressBarTest : public UIFixture {
 protected:
  ProgressBarTest() {
    levelStart = Create("LevelStart")->transform();
    levelEnd = Create("LevelEnd")->transform();
    player = Create("Player")->transform();
    levelStart->SetPosition({0, 0, 0});
    levelEnd->SetPosition({0, 0, 100});
    // Both ends need their positions first, since totalDis must be 100 with no frame run after
    // this call.
    bar->SetData(levelStart, levelEnd, player);
  }
  float Fill() const { return bar->_fill->fillAmount(); }
  float MarkerX() const { return bar->_mid->position().x; }

  Transform* levelStart = nullptr;
  Transform* levelEnd = nullptr;
  Transform* player = nullptr;
};

TEST_F(ProgressBarTest, FillAndMarkerFollowTheDistanceToTheEnd) {
  EXPECT_FLOAT_EQ(bar->totalDis, 100.0f);
  // Player position -> marker x on the 0..10 bar, fill.
  const struct {
    Vec3 at;
    float marker, fill;
  } cases[] = {
      {{0, 0, 0}, 0.0f, 0.0f},       // at the start
      {{0, 0, 50}, 5.0f, 0.5f},      // halfway
      {{0, 0, -30}, 0.0f, 0.0f},     // behind the start: marker stays, fill clamps
      {{0, 0, 100}, 10.0f, 1.0f},    // at the end
      {{0, 30, 60}, 5.0f, 0.5f},     // straight-line distance, not forward only
  };
  // Progress is 1 - distance / 100. Behind the start, 1 - 130 / 100 = -0.3 is held at 0; at {0,
  // 30, 60} the distance is sqrt(30*30 + 40*40) = 50, so 0.5.
  for (const auto& c : cases) {
    player->SetPosition(c.at);
    Tick();
    EXPECT_NEAR(MarkerX(), c.marker, 1e-4f) << c.at.z;
    EXPECT_NEAR(Fill(), c.fill, 1e-4f) << c.at.z;
  }
}

TEST_F(ProgressBarTest, PlayerBelowTheEndCompletesTheBarFromTheNextFrame) {
  player->SetPosition({0, -1, 20});
  Tick();
  EXPECT_TRUE(bar->gameEnd);
  EXPECT_NEAR(Fill(), 0.2f, 1e-4f);  // this frame still tracks
  // Tracking would give about 0 here, so a full bar shows that gameEnd holds it.
  player->SetPosition({0, 5, 0});
  Tick();
  EXPECT_NEAR(MarkerX(), 10.0f, 1e-4f);
  EXPECT_FLOAT_EQ(Fill(), 1.0f);
  bar->SetData(levelStart, levelEnd, player);  // a new level clears it
  EXPECT_FALSE(bar->gameEnd);
  EXPECT_FLOAT_EQ(Fill(), 0.0f);
}

TEST_F(ProgressBarTest, CheckMarksShowThePlaceInTheBlockOfFive) {
  // The place is counter % 5: 11 gives 1, so one check and current marker 1; 9 gives 4, so four
  // checks and no current marker.
  const struct {
    int counter;
    int checks;   // checks 0..checks-1 shown
    int current;  // -1: none
  } cases[] = {{0, 0, 0}, {2, 2, 2}, {3, 3, 3}, {4, 4, -1}, {5, 0, 0}, {9, 4, -1}, {11, 1, 1}};
  for (const auto& c : cases) {
    LevelManager::LevelCount = c.counter;
    bar->SetBeforeGameProgressBar();
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(bar->_checks[size_t(i)]->activeSelf(), i < c.checks) << "counter " << c.counter << " check " << i;
      EXPECT_EQ(bar->_currents[size_t(i)]->activeSelf(), i == c.current) << "counter " << c.counter << " current " << i;
    }
  }
}

TEST_F(ProgressBarTest, TooFewCurrentMarkersAreAnIndexError) {
  // The fixture fills both lists with four entries, so adding only a check leaves _currents short.
  bar->_checks.emplace_back(Create("Check5"));  // five checks want six current markers
  LevelManager::LevelCount = 5;
  EXPECT_THROW(bar->SetBeforeGameProgressBar(), std::out_of_range);
}

TEST_F(ProgressBarTest, SliderAndBarAreNeverShownTogether) {
  ui->ActivateDeactivatePunchMinigameSlider(true);
  EXPECT_FALSE(wholeBar->activeSelf());
  EXPECT_TRUE(sliderRoot->activeSelf());
  ui->ActivateDeactivatePunchMinigameSlider(false);
  EXPECT_TRUE(wholeBar->activeSelf());
  EXPECT_FALSE(sliderRoot->activeSelf());
}

}  // namespace
}  // namespace cr::test
