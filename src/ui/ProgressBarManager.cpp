/*
 * Tracks a run as a distance ratio and draws it as a marker position and a fill amount. SetData
 * takes the level's points and arms Update, which does nothing before that. Update then measures
 * how far the tracked transform still is from the end until it drops below the end point or
 * EndGame is called. Both routes set gameEnd, which holds the bar full until the next SetData
 * clears it. The check marks are set separately from LevelManager::LevelCount and need no
 * tracking.
 */
#include "ui/ProgressBarManager.h"

#include <algorithm>

#include "core/LevelManager.h"
#include "platform/scene/Registry.h"

namespace cr {

namespace {
[[maybe_unused]] const bool kReset =
    (Scene::AddStaticReset([] { ProgressBarManager::_instance.reset(); }), true);
}  // namespace

ProgressBarManager* ProgressBarManager::Instance() { return FindInstance(_instance); }

void ProgressBarManager::Reflect(FieldVisitor& v) {
  v.Field("_checks", _checks);
  v.Field("_currents", _currents);
  v.Field("_start", _start);
  v.Field("_end", _end);
  v.Field("_mid", _mid);
  v.Field("_fill", _fill);
  v.Field("_inGameEnd", _inGameEnd);
  v.Field("_ingameMid", _ingameMid);
  v.Field("totalDis", totalDis);
  v.Field("gameEnd", gameEnd);
  v.Field("_calculateProgress", _calculateProgress);
}

void ProgressBarManager::SetData(Transform* start, Transform* end, Transform* mid) {
  Need(_fill.get(), "_fill").SetFillAmount(0.0f);
  // Measured once, in a straight line; Update divides by it. `mid` is stored unchecked and first
  // meets Need in Update.
  totalDis = Vec3::Distance(Need(start, "the level's start point").position(), Need(end, "the level's end point").position());
  _inGameEnd = end;
  _ingameMid = mid;
  gameEnd = false;
  _calculateProgress = true;
}

void ProgressBarManager::Update() {
  if (!_calculateProgress) return;
  Transform& barStart = Need(_start.get(), "_start");
  Transform& barEnd = Need(_end.get(), "_end");
  Transform& marker = Need(_mid.get(), "_mid");
  Image& fill = Need(_fill.get(), "_fill");
  if (gameEnd) {
    marker.SetPosition(barEnd.position());
    fill.SetFillAmount(1.0f);
    return;
  }
  const Vec3 endPoint = Need(_inGameEnd.get(), "the level's end point").position();
  const Vec3 tracked = Need(_ingameMid.get(), "the tracked player").position();
  // The share of the way still left: with totalDis 200 and 50 to go, r is 0.25, so the marker sits
  // a quarter of the way back from barEnd and the fill is 0.75. The clamp keeps the marker on the
  // bar when the player is farther from the end than the start point was.
  const float r = Vec3::Distance(endPoint, tracked) / totalDis;
  marker.SetPosition(barEnd.position() + (barStart.position() - barEnd.position()) * std::clamp(r, 0.0f, 1.0f));
  fill.SetFillAmount(1.0f - r);
  if (tracked.y < endPoint.y) gameEnd = true;
}

void ProgressBarManager::SetBeforeGameProgressBar() {
  const int checks = static_cast<int>(_checks.size());
  for (int i = 0; i < checks; ++i) {
    Need(_checks.at(static_cast<size_t>(i)).get(), "a check mark").SetActive(false);
    Need(_currents.at(static_cast<size_t>(i)).get(), "a current-level marker").SetActive(false);
  }
  // One more step than there are marks, for the state with the whole block done. With four marks,
  // LevelCount 6 gives k = 1: one check and the second marker. LevelCount 4 gives k = 4: four
  // checks and no marker, as _currents has no entry for it.
  const int n = checks + 1;
  const int k = LevelManager::LevelCount % n;
  for (int i = 0; i < k; ++i)
    if (i != 4) Need(_checks.at(static_cast<size_t>(i)).get(), "a check mark").SetActive(true);
  if (k != 4) Need(_currents.at(static_cast<size_t>(k)).get(), "a current-level marker").SetActive(true);
}

void ProgressBarManager::ActivateDeactivateFill(bool isActivate) {
  Transform* parent = Need(_fill.get(), "_fill").transform()->parent();
  Transform* bar = Need(parent, "the fill's parent").parent();
  Need(bar, "the progress bar object").gameObject()->SetActive(isActivate);
}

void ProgressBarManager::EndGame() { gameEnd = true; }

CR_COMPONENT(ProgressBarManager) { r.Method("EndGame", &ProgressBarManager::EndGame); }

}  // namespace cr
