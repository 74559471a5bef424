/*
 * Builds one lot from templates, then moves and breaks it. SetBuilding stores the settings, sizes
 * the body, then starts CreateBuilding and SetPavement, which do all their work before their first
 * wait. Floors hang under the body, people and boxes under decor, and pavement under the root, so
 * a tilting body leaves the pavement in place. DamageBuilding moves the body one step per call,
 * while PushBuilding sets an axis and speeds that Update applies until StopPush. Once isDestroyed
 * is set these do nothing more, and the collapse is handed to the Destruction parts listed in
 * floors.
 */
#include "city/BuildingScript.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "city/CityLinks.h"
#include "city/Destruction.h"
#include "core/PlayCounters.h"
#include "platform/base/Random.h"
#include "platform/data/Reflect.h"
#include "platform/kinds/ParticleSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace cr {

namespace {

// A template picked from a list by an integer draw; an empty list is a scene-data error.
const std::shared_ptr<Template>& Pick(const std::vector<std::shared_ptr<Template>>& list, const char* field) {
  int index = Random::Range(0, static_cast<int>(list.size()));
  if (list.empty()) throw std::runtime_error(fmt::format("{} is empty, nothing to pick from", field));
  return list[static_cast<size_t>(index)];
}

}  // namespace

void BuildingScript::Reflect(FieldVisitor& v) {
  v.Field("body", body_);
  v.Field("decor", decor);
  v.Field("floors", floors);
  v.Field("isDestroyed", isDestroyed);
  v.Field("pavement", pavement);
  v.Field("pavementCorner", pavementCorner);
  v.Field("pavementHeight", pavementHeight);
  v.Field("floorCount", floorCount);
  v.Field("buildingDimensions", buildingDimensions);
  v.Field("floorHeight", floorHeight);
  v.Field("floorTemplates", floorTemplates);
  v.Field("topFloorTemplates", topFloorTemplates);
  v.Field("crossBalconyFloor", crossBalconyFloor);
  v.Field("sideBalconyFloor", sideBalconyFloor);
  v.Field("partyPeople", partyPeople);
  v.Field("balconyHumans", balconyHumans);
  v.Field("humanFloorOffset", humanFloorOffset);
  v.Field("crossBalconyHumanOffsets", crossBalconyHumanOffsets);
  v.Field("sideBalconyHumanOffsets", sideBalconyHumanOffsets);
  v.Field("randomAC", randomAC);
  v.Field("acRate", acRate);
  v.Field("acBox", acBox);
  v.Field("acBoxOffset", acBoxOffset);
  v.Field("isDecor", isDecor);
  v.Field("collapseMultiplier", collapseMultiplier);
  v.Field("rotateMultiplier", rotateMultiplier);
  v.Field("pushTime", pushTime);
  v.Field("pushRotateMultiplier", pushRotateMultiplier);
  v.Field("pushDescendMultiplier", pushDescendMultiplier);
  v.Field("pushTimeMultiplier", pushTimeMultiplier);
  v.Field("rotateSpeed", rotateSpeed);
  v.Field("descendSpeed", descendSpeed);
  v.Field("rotationAxis", rotationAxis);
  v.Field("_particleSizeLimit", _particleSizeLimit);
  v.Field("currentlyMoving", currentlyMoving_);
}

// Looks the body up on first use and keeps it, because BuildingGenerator calls SetBuilding right
// after creating the lot, when Start may not have run. A body set beforehand wins over the first
// child.
Transform& BuildingScript::RequireBody() {
  if (!body_ && transform()->childCount() > 0) body_ = transform()->GetChild(0);
  if (!body_) throw std::runtime_error("the building has no body (its root has no child)");
  return *body_;
}

void BuildingScript::Start() {
  if (!body_ && transform()->childCount() > 0) body_ = transform()->GetChild(0);
  floors.clear();
  for (Destruction* d : gameObject()->GetComponentsInChildren<Destruction>()) floors.emplace_back(d);
}

// The fields are stored first because the later steps read them. SetBodySize has to precede
// CreateBuilding: floors are placed at world positions under the body, and SpawnPeopleOnFloor
// reads the body's scale.
void BuildingScript::SetBuilding(int floorCountIn, float x, float z, bool hasAC, float acProb) {
  floorCount = floorCountIn;
  randomAC = hasAC;
  buildingDimensions = {x, z};
  // A decor building gets rate 0, which no draw in CreateBuilding can fall below, so it carries no
  // boxes even with randomAC set.
  acRate = isDecor ? 0.0f : acProb;
  SetBodySize();
  StartCoroutine(CreateBuilding());
  StartCoroutine(SetPavement());
}

void BuildingScript::SetBodySize() {
  Transform& b = RequireBody();
  const float h = totalHeight();
  if (!isDecor)
    if (auto* box = b.gameObject()->GetComponent<BoxCollider>()) {
      // A building too low for a wall (no floors) gets a flat collider, not a negative one.
      box->SetSize({20.0f, std::max(h - 1.0f, 0.0f), 20.0f});
      box->SetCenter({0.0f, -0.5f, 0.0f});
    }
  // 0.05 is 1/20, for the template footprint: a 30 x 40 lot gives scale (1.5, 1, 2). Both sides
  // must be non-zero, because decor takes the reciprocal, here (0.667, 1, 0.5), to cancel the
  // stretch.
  const Vec3 scale{buildingDimensions.x * 0.05f, 1.0f, buildingDimensions.y * 0.05f};
  b.SetLocalScale(scale);
  if (decor) decor->SetLocalScale({1.0f / scale.x, 1.0f / scale.y, 1.0f / scale.z});
  // Puts the body at the middle of the stack CreateBuilding lays: 5 floors of height 4 give 20 *
  // 0.5 - 1.5 = 8.5, halfway between the lowest floor centre at 0.5 and the highest at 16.5.
  b.SetLocalPosition({0.0f, h * 0.5f - 1.5f, 0.0f});
}

Routine BuildingScript::CreateBuilding() {
  Transform& b = RequireBody();
  const Vec3 o = transform()->position();
  const Quat r = transform()->rotation();
  const Vec3 rt = transform()->right(), f = transform()->forward();
  const float w = buildingDimensions.x, depth = buildingDimensions.y;
  const Quat faceLeft = r * Quat::LookRotation(Vec3::left()), faceRight = r * Quat::LookRotation(Vec3::right());
  for (int i = 0; i < floorCount; ++i) {
    const float h = (static_cast<float>(i) + 0.5f) * floorHeight - 1.5f;
    const Vec3 at = o + Vec3::up() * h;
    if (i == floorCount - 1) {
      Instantiate(Pick(topFloorTemplates, "topFloorTemplates"), at, r, &b);
      if (!isDecor && Random::Range(0.0f, 1.0f) < 0.43f)
        Instantiate(partyPeople, o + Vec3::up() * (h + floorHeight * 0.5f), r, decor.get());
    } else if (isDecor || Random::Range(0.0f, 1.0f) < 0.7f) {
      Instantiate(Pick(floorTemplates, "floorTemplates"), at, r, &b);
    } else {
      const bool cross = Random::Range(0, 2) == 1;
      Instantiate(cross ? crossBalconyFloor : sideBalconyFloor, at, r, &b);
      SpawnPeopleOnFloor(h, cross ? crossBalconyHumanOffsets : sideBalconyHumanOffsets);
    }
    // Boxes start on the second floor. Slots lie 5 apart and keep off both ends: depth 30 gives 5,
    // 10, 15 and 20, which end up at -10, -5, 0 and 5 from the middle.
    if (i >= 1 && randomAC) {
      for (float slot = 5.0f; slot < depth - 5.0f; slot += 5.0f) {
        const float draw = Random::Range(0.0f, 1.0f);
        const Vec3 row = o + Vec3::up() * (h + acBoxOffset) + f * (slot - depth * 0.5f);
        if (draw < acRate && o.x > 0.0f) Instantiate(acBox, row - rt * (w * 0.5f), faceLeft, decor.get());
        // Folding the draw at 0.5 keeps the chance at acRate but accepts other draws than the left
        // wall does: a rate of 0.3 takes 0 to 0.15 and 0.5 to 0.65, again 0.3 in total.
        if (std::fmod(draw, 0.5f) < acRate * 0.5f && o.x < 0.0f)
          Instantiate(acBox, row + rt * (w * 0.5f), faceRight, decor.get());
      }
    }
  }
  co_await NextFrame{};
}

// Offsets are multiplied by the body's scale to land on the stretched balcony: (-10, 3) at scale
// (1.5, 1, 2) becomes x -15, z 6. When x is not 0 it alone decides the facing.
void BuildingScript::SpawnPeopleOnFloor(float height, const std::vector<Vec2>& humanOffsets) {
  Transform& b = RequireBody();
  const Vec3 o = transform()->position();
  const Quat r = transform()->rotation();
  const Vec3 scale = b.localScale();
  const Vec3 up = transform()->up();
  for (const Vec2 off : humanOffsets) {
    const Vec3 p{off.x * scale.x, height - humanFloorOffset, off.y * scale.z};
    Vec3 facing;
    if (off.x < 0.0f) facing = -transform()->right();
    else if (off.x > 0.0f) facing = transform()->right();
    else facing = off.y > 0.0f ? transform()->forward() : -transform()->forward();
    Instantiate(Pick(balconyHumans, "balconyHumans"), o + r * p, Quat::LookRotation(facing, up), decor.get());
  }
}

Routine BuildingScript::SetPavement() {
  const Vec3 o = transform()->position();
  const Quat r = transform()->rotation();
  const float w = buildingDimensions.x, depth = buildingDimensions.y, y = pavementHeight;
  Transform* root = transform();
  auto place = [&](const std::shared_ptr<Template>& piece, Vec3 local, Vec3 facing) {
    Instantiate(piece, o + r * local, r * Quat::LookRotation(facing), root);
  };
  // Edge pieces stand every 10 units strictly between the corners: depth 40 gives -10, 0 and 10. A
  // side of 10 or less gets corner pieces only.
  for (float b = 10.0f; b < depth; b += 10.0f) {
    place(pavement, {-w * 0.5f, y, b - depth * 0.5f}, Vec3::left());
    place(pavement, {w * 0.5f, y, b - depth * 0.5f}, Vec3::right());
  }
  for (float b = 10.0f; b < w; b += 10.0f) {
    place(pavement, {w * 0.5f - b, y, depth * 0.5f}, Vec3::forward());
    place(pavement, {w * 0.5f - b, y, -depth * 0.5f}, Vec3::back());
  }
  place(pavementCorner, {w * 0.5f, y, depth * 0.5f}, Vec3::right());
  place(pavementCorner, {w * 0.5f, y, -depth * 0.5f}, Vec3::back());
  place(pavementCorner, {-w * 0.5f, y, depth * 0.5f}, Vec3::forward());
  place(pavementCorner, {-w * 0.5f, y, -depth * 0.5f}, Vec3::left());
  co_await NextFrame{};
}

// Reuses the stored size, floor count and box settings but draws the random choices afresh. The
// old floors must go first, or the new ones would stand inside them.
void BuildingScript::RegenerateBuilding() {
  DestroyDecor();
  SetBodySize();
  StartCoroutine(CreateBuilding());
}

void BuildingScript::DestroyDecor() {
  Transform& b = RequireBody();
  // Children are copied into a list before the first is destroyed, since destruction changes the
  // child list being walked. keepDecor goes by name, so the decor object must be called "Decor" to
  // survive the pass over the body.
  auto destroyChildren = [this](Transform& parent, bool keepDecor) {
    std::vector<Ref<GameObject>> snapshot;
    for (Transform* child : parent.children())
      if (!keepDecor || child->gameObject()->name() != "Decor") snapshot.emplace_back(child->gameObject());
    for (auto& go : snapshot)
      if (go) scene()->DestroyImmediate(go.get());
  };
  if (decor) destroyChildren(*decor, false);
  destroyChildren(b, true);
}

// --- damage, push and collapse ---

void BuildingScript::PlayerFrame(Transform* player, Vec3& p, Vec3& v) const {
  p = transform()->InverseTransformPoint(player->position());
  // body_ is read directly, not through RequireBody: without a body the tilt counts as zero and v
  // equals p.
  const Vec3 e = body_ ? body_->localEulerAngles() : Vec3::zero();
  v = Quat::Euler(-e.x, -e.y, -e.z) * p;
}

Vec3 BuildingScript::DamageBuilding(Transform* player, float size) {
  if (isDestroyed) return Vec3::zero();
  Transform& b = RequireBody();
  Vec3 p, v;
  PlayerFrame(player, p, v);
  const float halfWidth = buildingDimensions.x * 0.5f;
  // A climber beyond half the width tilts the body about the forward axis, signed by that side;
  // otherwise it tilts about the right axis. With width 20, v.x = 12 gives 1 and v.x = 8 gives 0.
  const float side = v.x > halfWidth ? 1.0f : (v.x < -halfWidth ? -1.0f : 0.0f);
  const float dt = Time::deltaTime;
  const float d = collapseMultiplier * size * dt;
  b.Translate({0.0f, -d, 0.0f}, Space::World);
  const Vec3 c = transform()->position();
  float ax = 0.0f, az = 0.0f;
  if (side != 0.0f) {
    az = side * size * rotateMultiplier * dt;
    b.RotateAround(c, Vec3::forward(), az);
  } else {
    ax = rotateMultiplier * size * dt;
    b.RotateAround(c, Vec3::right(), ax);
  }
  // Repeats the sink and the tilt on the climber's own point in the same order, so the change
  // divided by dt is the velocity that carries the climber along with the wall. dt must be above
  // 0.
  const Vec3 sunk = p + Vec3{0.0f, -d, 0.0f};
  return (Quat::Euler(ax, 0.0f, az) * sunk - p) / dt;
}

void BuildingScript::PushBuilding(Transform* player, Vec3 jumpVelocity, float size) {
  if (size < 4.0f || isDestroyed) return;
  Vec3 p, v;
  PlayerFrame(player, p, v);
  // The player's height as a share of the building's; it scales both the turning speed and the
  // push time. The building needs at least one floor of non-zero height.
  const float a = v.y / totalHeight();
  // Both axes are horizontal, at right angles to the player's position and to the jump. With the
  // player at x = 10 and a jump along +x, both are (0, 0, 1), and a positive turn leans the top
  // towards -x, away from the player.
  const Vec3 k = Vec3{-v.z, 0.0f, v.x}.normalized();
  const Vec3 j = Vec3{-jumpVelocity.z, 0.0f, jumpVelocity.x}.normalized();
  rotationAxis = (k + j).normalized();
  // Keeps only the part of the jump that tips the building: for axis (0, 0, 1) that is the speed
  // along x.
  const float s = Vec3::Project(jumpVelocity, {rotationAxis.z, 0.0f, -rotationAxis.x}).magnitude();
  rotateSpeed = a * s * pushRotateMultiplier;
  descendSpeed = jumpVelocity.y * size * pushDescendMultiplier;
  pushTime = a * pushTimeMultiplier;

  // A new push replaces the old one whole: its tweens and its stop must not cut this one short.
  descendTween_.Kill();
  rotateTween_.Kill();
  stopPushCall_.Kill();
  Ref<BuildingScript> self(this);
  descendTween_ = Tweens::To([self] { return self ? self->descendSpeed : 0.0f; },
                             [self](float x) { if (self) self->descendSpeed = x; }, 0.0f, pushTime)
                      .SetLink(gameObject());
  rotateTween_ = Tweens::To([self] { return self ? self->rotateSpeed : 0.0f; },
                            [self](float x) { if (self) self->rotateSpeed = x; }, 0.0f, pushTime)
                     .SetLink(gameObject());
  ShakeCameraBasedOnPush();
  currentlyMoving_ = true;
  stopPushCall_ = Tweens::DelayedCall(pushTime, [self] { if (self) self->StopPush(); }, true).SetLink(gameObject());

  const float current = CityLinks::playerCurrentSize ? CityLinks::playerCurrentSize() : 0.0f;
  if (current > _particleSizeLimit && CityLinks::spawnBuildingDown) {
    GameObject* dust = CityLinks::spawnBuildingDown(transform()->position());
    if (!dust) throw std::runtime_error("no pooled BuildingDown effect to spawn");
    ParticleSystem* ps = DustOf(*dust);
    if (!ps) throw std::runtime_error("the BuildingDown effect has no particle system on its first child's first child");
    ParticleBurst burst;
    burst.time = 0.0f;
    burst.count = DustBurst(*ps, current);
    ps->SetBurst(0, burst);
  }
}

ParticleSystem* BuildingScript::DustOf(GameObject& effect) {
  Transform* holder = effect.transform()->childCount() > 0 ? effect.transform()->GetChild(0) : nullptr;
  Transform* emitter = holder && holder->childCount() > 0 ? holder->GetChild(0) : nullptr;
  return emitter ? emitter->gameObject()->GetComponent<ParticleSystem>() : nullptr;
}

int BuildingScript::DustBurst(const ParticleSystem& dust, float playerSize) {
  // The product is cut to a whole number before the factor 20, so counts go in steps of 20: size
  // 6.5 with a burstCount of 1 gives 6 * 20 = 120.
  return static_cast<int>(std::trunc(playerSize * static_cast<float>(dust.burstCount()))) * 20;
}

void BuildingScript::Update() {
  if (isDestroyed || !currentlyMoving_ || !body_) return;
  body_->RotateAround(transform()->position(), rotationAxis, rotateSpeed * Time::deltaTime);
  body_->Translate({0.0f, -descendSpeed * Time::deltaTime, 0.0f}, Space::World);
}

void BuildingScript::ShakeCameraBasedOnPush() {
  if (CityLinks::shakeCamera) CityLinks::shakeCamera(pushTime * 2.5f, 1.0f, pushTime * 0.1f, pushTime * 0.8f);
}

void BuildingScript::StopPush() { currentlyMoving_ = false; }

bool BuildingScript::BeginDestruction() {
  if (isDestroyed) return false;
  // Marked at once: a second destruction must not blow the floors apart again or pay twice.
  isDestroyed = true;
  ++PlayCounters::buildingsDestroyed;
  // Falls back to the first child without RequireBody's error, so a building with no body can
  // still collapse.
  if (Transform* b = body_ ? body_.get() : (transform()->childCount() > 0 ? transform()->GetChild(0) : nullptr))
    if (auto* col = b->gameObject()->GetComponent<Collider>()) col->SetEnabled(false);
  if (CityLinks::hitDestructables) CityLinks::hitDestructables(gameObject(), Vec3::down(), 3.0f);
  return true;
}

float BuildingScript::DestroyBuilding(Vec3 pos, float amount, float radius) {
  if (!BeginDestruction()) return 0.0f;
  // By index, with the size read each time: a break's hooks may change the list, and no copy of
  // it is made in play.
  for (size_t i = 0; i < floors.size(); ++i)
    if (Destruction* floor = floors[i].get()) floor->BreakWithExplosiveForce(pos, amount, radius);
  SetEnabled(false);
  return static_cast<float>(floorCount) / 3.0f;
}

void BuildingScript::DestroyBuilding() {
  if (!BeginDestruction()) return;
  for (size_t i = 0; i < floors.size(); ++i)
    if (Destruction* floor = floors[i].get()) floor->Break();
  SetEnabled(false);
}

CR_COMPONENT(BuildingScript) {
  r.Method<>("RegenerateBuilding", &BuildingScript::RegenerateBuilding);
  r.Method<>("StopPush", &BuildingScript::StopPush);
}

}  // namespace cr
