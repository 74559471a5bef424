#pragma once
// The game's sound cues: one scene object whose sound sources the game's moments play by cue
// (`GameSounds::Play(SoundCue::Coin)`). A scene without it, or a cue left unset, plays nothing:
// sound never stops the game. The screens' controls play their click straight from scene data.

#include "core/Singleton.h"
#include "platform/data/Reflect.h"
#include "platform/kinds/AudioSource.h"
#include "platform/scene/Object.h"

namespace cr {

CR_ENUM(SoundCue, Hit, Crash, Coin, Punch, Laser, Tap)

class GameSounds : public Singleton<GameSounds> {
 public:
  // Scene data: the source each cue plays.
  Ref<AudioSource> hit;    // the player breaks something it can
  Ref<AudioSource> crash;  // the player runs into a car or truck too big for it
  Ref<AudioSource> coin;   // a building's coins are won
  Ref<AudioSource> punch;  // the punch lands on the robot
  Ref<AudioSource> laser;  // the robot fires
  Ref<AudioSource> tap;    // a tap in the punch minigame
  // Real seconds a cue waits before it sounds again: a burst of hits in consecutive frames is a
  // quick roll of separate sounds, not sixty a second piling up.
  float minGap = 0.05f;

  void Reflect(FieldVisitor& v) override;
  void Validate() const override;

  // Plays the cue through the scene's GameSounds; nothing when there is none.
  static void Play(SoundCue cue);
  // Plays the cue's source once more (overlapping its last one), unless it sounded less than
  // `minGap` real seconds ago.
  void PlayCue(SoundCue cue);
  AudioSource* SourceOf(SoundCue cue) const;

 private:
  static constexpr int kCues = static_cast<int>(SoundCue::Tap) + 1;
  double lastPlayed_[kCues] = {-1e9, -1e9, -1e9, -1e9, -1e9, -1e9};
};

}  // namespace cr
