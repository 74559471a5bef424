#include "sound/GameSounds.h"

#include "platform/scene/Registry.h"

namespace cr {

void GameSounds::Reflect(FieldVisitor& v) {
  v.Field("hit", hit);
  v.Field("crash", crash);
  v.Field("coin", coin);
  v.Field("punch", punch);
  v.Field("laser", laser);
  v.Field("tap", tap);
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
  if (AudioSource* source = SourceOf(cue)) source->Play();
}

void GameSounds::Play(SoundCue cue) {
  if (GameSounds* sounds = I()) sounds->PlayCue(cue);
}

CR_COMPONENT(GameSounds) {}

}  // namespace cr
