/*
 * Plays a sound per cue and limits how often each may repeat. The static Play finds the scene's
 * instance and passes the cue to PlayCue, which looks up the source and checks that cue's own last
 * time.
 */
#include "sound/GameSounds.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/scene/Registry.h"
#include "platform/time/Time.h"

namespace cr {

void GameSounds::Reflect(FieldVisitor& v) {
  v.Field("hit", hit);
  v.Field("crash", crash);
  v.Field("coin", coin);
  v.Field("punch", punch);
  v.Field("laser", laser);
  v.Field("tap", tap);
  v.Field("minGap", minGap);
}

void GameSounds::Validate() const {
  // An infinite gap would silence the cues for good, and NaN would switch the limit off, because
  // comparisons with NaN are false.
  if (!std::isfinite(minGap) || minGap < 0.0f)
    throw std::invalid_argument("minGap: must be 0 seconds or more, got " + std::to_string(minGap));
}

AudioSource* GameSounds::SourceOf(SoundCue cue) const {
  switch (cue) {
    case SoundCue::Hit: return hit.get();
    case SoundCue::Crash: return crash.get();
    case SoundCue::Coin: return coin.get();
    case SoundCue::Punch: return punch.get();
    case SoundCue::Laser: return laser.get();
    case SoundCue::Tap: return tap.get();
  }
  return nullptr;
}

void GameSounds::PlayCue(SoundCue cue) {
  AudioSource* source = SourceOf(cue);
  if (!source) return;
  double& last = lastPlayed_[static_cast<int>(cue)];
  // The small tolerance lets a cue through when rounding puts the elapsed time a hair below the
  // gap. A refused cue leaves the stored time alone, so steady requests cannot postpone the next
  // sound.
  if (Time::unscaledTime - last < static_cast<double>(minGap) - 1e-9) return;
  last = Time::unscaledTime;
  source->PlayOneShot();
}

void GameSounds::Play(SoundCue cue) {
  if (GameSounds* sounds = I()) sounds->PlayCue(cue);
}

CR_COMPONENT(GameSounds) {}

}  // namespace cr
