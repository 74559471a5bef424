/*
 * Keeps one beam at a time in laserInstance, laser1 and laser2, which StartLaser fills and
 * StopLaser reads, so a stop without a start finds them empty unless they were loaded.
 */
#include "finale/LaserScript.h"

#include "core/Singleton.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "player/PlayerMovement.h"
#include "sound/GameSounds.h"

namespace cr {

void LaserScript::Reflect(FieldVisitor& v) {
  v.Field("FirePoint", FirePoint);
  v.Field("laserTemplate", laserTemplate);
  v.Field("laserInstance", laserInstance);
  v.Field("laser1", laser1);
  v.Field("laser2", laser2);
  v.Field("firing", firing);
}

void LaserScript::StartLaser() {
  PlayerMovement& player = Need(PlayerMovement::Instance(), "PlayerMovement");
  // The crash comes before the FirePoint and template checks, so a missing reference throws with
  // the player already crashed.
  player.Crash();
  if (GameObject* old = laserInstance.get()) scene()->Destroy(old);
  Transform* at = &Need(FirePoint.get(), "LaserScript.FirePoint");
  GameObject* beam = Instantiate(Need(laserTemplate.get(), "LaserScript.laserTemplate"), at->position(), at->rotation(), at);
  laserInstance = beam;
  // Either lookup may find nothing, hence the null checks here and in StopLaser.
  laser1 = beam->GetComponentInChildren<LaserBeam>();
  laser2 = beam->GetComponentInChildren<LaserBeamGlow>();
  // The beams end on the first street or building surface.
  if (LaserBeam* l = laser1.get()) l->mask = player.groundMask;
  if (LaserBeamGlow* l = laser2.get()) l->mask = player.groundMask;
  firing = true;
  GameSounds::Play(SoundCue::Laser);
}

void LaserScript::StopLaser() {
  firing = false;
  if (LaserBeam* l = laser1.get()) l->PrepareShutdown();
  if (LaserBeamGlow* l = laser2.get()) l->PrepareShutdown();
  // The reference is kept during the delay, so a StartLaser within that second destroys this beam
  // without waiting.
  if (GameObject* beam = laserInstance.get()) scene()->Destroy(beam, 1.0f);
}

CR_COMPONENT(LaserScript) {
  r.Method("StartLaser", &LaserScript::StartLaser);
  r.Method("StopLaser", &LaserScript::StopLaser);
}

}  // namespace cr
