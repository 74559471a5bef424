/*
 * Triggers moments of a running level and counts in AudioLog how often the matching clip was
 * played. The counts keep adding up, so most checks take the number before an action and compare
 * the difference after it. The fixture's helpers find a prop of the right size and feed its
 * collider to the player, which leads to a hit, a crash or silence. The other tests cover the
 * minimum gap between equal cues, the clips carried by the level's floors, and cues that have no
 * clip or no sound object.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "city/Destruction.h"
#include "destructibles/Destructable.h"
#include "finale/FinaleFixture.h"
#include "finale/LaserScript.h"
#include "platform/kinds/AudioSource.h"
#include "platform/physics/Collider.h"
#include "sound/GameSounds.h"

namespace cr::test {
namespace {

class GameSoundsTest : public FinaleFixture {
 protected:
  // A person or prop of the level that the player's size breaks.
  Destructable* Prop() {
    // The minimum size must be strictly below the player's. Cars and trucks are passed over
    // because they belong to the crash case, and a collider is required because Touch hands it to
    // the player.
    const float size = Player()->targetSize;
    for (Destructable* d : Level()->GetComponentsInChildren<Destructable>()) {
      const bool vehicle = d->destructableType == DestructableType::Car || d->destructableType == DestructableType::Truck;
      if (!vehicle && d->minMaxSize.x < size && d->GetComponent<Collider>()) return d;
    }
    return nullptr;
  }
  // A destructable the player has just shrunk too small for, made a car when asked.
  Destructable* TooBig(bool car) {
    // Prop compares against the player's current size, so it has to run before the size is
    // lowered. The type is changed afterwards, as Prop would skip a car.
    Destructable* d = Prop();
    if (!d) return nullptr;
    if (car) d->destructableType = DestructableType::Car;
    // Being exactly at the minimum already counts as too small.
    Player()->targetSize = d->minMaxSize.x;
    return d;
  }
  void Touch(Destructable* d) {
    // A failed ASSERT leaves this helper only; the calling test goes on with its next check.
    ASSERT_NE(d, nullptr);
    Player()->OnTriggerEnter(d->GetComponent<Collider>());
  }
};

TEST_F(GameSoundsTest, EachMomentPlaysItsClip) {
  struct Case {
    const char* moment;
    std::function<void()> act;
    std::string clip;  // empty: the clip the first floor drew
    int plays = 1;
  } cases[] = {
      {"a floor breaks",
       [this] {
         Destruction* floor = Level()->GetComponentInChildren<Destruction>();
         ASSERT_NE(floor, nullptr);
         ASSERT_TRUE(floor->src);
         floor->Break();
       },
       ""},
      {"a building's coins", [this] { Level()->IncreaseCoin(); }, "coin"},
      {"a hit that breaks", [this] { Touch(Prop()); }, "hit"},
      {"a touch too small to break", [this] { Touch(TooBig(false)); }, "hit", 0},
      {"a crash", [this] { Touch(TooBig(true)); }, "crash"},
      {"the laser", [this] { Robot()->GetComponent<LaserScript>()->StartLaser(); }, "laser"},
      {"the punch",
       [this] {
         Anim()->SetPunch(100.0f);
         RunSeconds(1.0f);  // the impact comes after its latency
       },
       "punch"},
      {"a minigame tap",
       [this] {
         Minigame()->StartPunching();
         // The tap is queued first and handled by the frame that follows.
         Input::Tap({540, 900}, 0);
         Tick(1);
       },
       "tap"},
      {"the win screen's control",
       [this] {
         GameManager::I()->WinGame();
         RunSeconds(3.0f);
         ASSERT_TRUE(Showing("Win"));
         ASSERT_NE(Tap("Win/ContinueButton"), nullptr);
       },
       "click"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment);
    // The actions shrink the player or end the game, so each case needs a fresh level.
    Restart();
    Play();
    std::string clip = c.clip;
    // Read before the action, from the same first floor that the action breaks.
    if (clip.empty()) clip = Level()->GetComponentInChildren<Destruction>()->src->clip->name;
    const int64_t before = AudioLog::plays(clip);
    c.act();
    EXPECT_EQ(AudioLog::plays(clip), before + c.plays) << clip;
  }
}

TEST_F(GameSoundsTest, ACueSoundsAgainOnlyAfterItsGapInRealTime) {
  Play();
  GameSounds& sounds = *GameSounds::I();
  ASSERT_FLOAT_EQ(sounds.minGap, 0.05f);
  // At this scale a gap measured in game time would last thirty frames instead of three.
  Time::timeScale = 0.1f;  // slow motion does not stretch the gap
  struct Step {
    int framesBefore;  // of 1/60 s
    // 0.05 s is three frames. After the first hit the waits add up to 0, 1, 2 and 3 frames, and
    // only the last is heard; three more frames allow another, and two more (0.033 s) do not.
    int64_t plays;     // hits heard so far
  } steps[] = {{0, 1}, {0, 1}, {1, 1}, {1, 1}, {1, 2}, {3, 3}, {2, 3}};
  const int64_t before = AudioLog::plays("hit");
  for (const Step& s : steps) {
    Tick(s.framesBefore);
    GameSounds::Play(SoundCue::Hit);
    EXPECT_EQ(AudioLog::plays("hit") - before, s.plays) << "at " << Time::unscaledTime;
  }
  // Each cue keeps its own gap.
  GameSounds::Play(SoundCue::Coin);
  // The hit just before was held back by its gap, yet the coin is heard at once.
  EXPECT_EQ(AudioLog::plays("coin"), 1);
}

TEST_F(GameSoundsTest, TheStartControlClicksAndTheFloorsCarryTheShippedBreakClips) {
  ASSERT_TRUE(loaded_);
  Tick(2);
  ASSERT_NE(Tap("BeforeGame/StartButton"), nullptr);
  EXPECT_EQ(AudioLog::plays("click"), 1);
  Tick(1);
  int floors = 0;
  for (Destruction* d : Level()->GetComponentsInChildren<Destruction>(true)) {
    ++floors;
    ASSERT_TRUE(d->soundOnBreak) << d->gameObject()->Path();
    ASSERT_TRUE(d->src) << d->gameObject()->Path();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(d->src->clip->name.rfind("floor_break", 0), 0u) << d->src->clip->name;
    EXPECT_GT(d->src->clip->length, 0.1f);
    EXPECT_FALSE(d->src->isPlaying());  // intact floors are silent
  }
  // Without this, a level with no floors would pass the loop unchecked.
  EXPECT_GT(floors, 0);
}

TEST_F(GameSoundsTest, WithoutTheSoundObjectOrACueNothingPlays) {
  ASSERT_TRUE(loaded_);
  GameSounds* sounds = GameSounds::I();
  ASSERT_NE(sounds, nullptr);
  sounds->coin = nullptr;
  // Without a name the log counts the plays of all clips.
  const int64_t before = AudioLog::plays();
  GameSounds::Play(SoundCue::Coin);
  EXPECT_EQ(AudioLog::plays(), before);
  // Comes last because sounds dangles from here on; Play must cope with there being no instance.
  scene_->DestroyImmediate(sounds->gameObject());
  GameSounds::Play(SoundCue::Hit);
  EXPECT_EQ(AudioLog::plays(), before);
}

}  // namespace
}  // namespace cr::test
