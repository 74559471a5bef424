#pragma once
// The player beside small street pieces: a ground slab, boxes on "Ground" as walls, roofs and
// slopes, and a bare building (a root with BuildingScript and a body box) from a small template.
// The rig has a camera with a shake, and the pool holds one of each climbing effect, named for it.

#include <string>

#include "PlayerFixture.h"
#include "city/BuildingScript.h"
#include "platform/kinds/CameraShake.h"
#include "platform/physics/BoxCollider.h"

namespace cr::test {

class ClimbFixture : public PlayerFixture {
 protected:
  ClimbFixture() {
    // A pool of its own: the player's grow and shrink effects and one of each climbing effect.
    scene().DestroyImmediate(pool_->gameObject());
    GameObject* pooler = Create("ClimbPooler");
    pooler->SetActive(false);
    pool_ = pooler->AddComponent<ObjectPooler>();
    auto fx = [](const char* name) { return CompileTemplate(Json{{"name", name}}, name); };
    pool_->Pools = {{ObjectType::ScaleUp, fx("Grow"), 2},        {ObjectType::ScaleDown, fx("Shrink"), 2},
                    {ObjectType::Landing, fx("LandingFx"), 1},   {ObjectType::LandingHard, fx("LandingHardFx"), 1},
                    {ObjectType::WallJump, fx("WallJumpFx"), 1}, {ObjectType::TopJump, fx("TopJumpFx"), 1},
                    {ObjectType::BuildingDown, fx("DustFx"), 1}};
    pooler->SetActive(true);
    Transform* rig = scene().FindObject("CameraRig")->transform();
    shake_ = Create("Camera", rig)->AddComponent<CameraShake>();
  }

  // A static box on "Ground" centred at `centre`, turned by `euler` degrees.
  GameObject* Box(const char* name, Vec3 centre, Vec3 size, Vec3 euler = Vec3::zero(), Transform* parent = nullptr) {
    GameObject* g = Create(name, parent);
    g->SetLayer(LayerMask::NameToLayer("Ground"));
    g->transform()->SetPositionAndRotation(centre, Quat::Euler(euler));
    g->AddComponent<BoxCollider>()->SetSize(size);
    return g;
  }
  // The street: a slab whose top is at y = 0.
  GameObject* Ground() { return Box("Ground", {0, -0.5f, 0}, {400, 1, 400}); }

  // A building without floors standing on y = 0: root at `at`, body box `size` (width x, height
  // y, depth z) from a template, with round damage and push factors.
  BuildingScript* Building(Vec3 at, Vec3 size) {
    Json body = {{"name", "Body"},
                 {"tag", "Wall"},
                 {"layer", "Ground"},
                 {"position", {0, size.y * 0.5f, 0}},
                 {"components", Json::array({Json{{"type", "BoxCollider"}, {"fields", {{"size", {size.x, size.y, size.z}}}}}})},
                 {"children", Json::array({Json{{"name", "Decor"}}})}};
    Json root = {{"name", "Building"},
                 {"components", Json::array({Json{{"type", "BuildingScript"},
                                                   {"fields",
                                                    {{"decor", {{"ref", "Body/Decor"}}},
                                                     {"floorCount", 3},
                                                     {"floorHeight", size.y / 3.0f},
                                                     {"buildingDimensions", {size.x, size.z}},
                                                     {"collapseMultiplier", 0.05f},
                                                     {"rotateMultiplier", 0.6f},
                                                     {"pushRotateMultiplier", 0.8f},
                                                     {"pushDescendMultiplier", 0.02f},
                                                     {"pushTimeMultiplier", 2.0f}}}}})},
                 {"children", Json::array({body})}};
    GameObject* go = Instantiate(CompileTemplate(root, "test building"), at, Quat::identity());
    return go->GetComponent<BuildingScript>();
  }

  // The shipped player at `at` with round tuning, size 2, started; play is on.
  PlayerMovement* Climber(Vec3 at, float size = 2.0f) {
    PlayerMovement* p = SpawnPlayer(at);
    p->currentSize = p->targetSize = size;
    p->_forwardSpeed = 10.0f;
    p->forwardSpeedSmoothness = 0.5f;
    p->forwardSizeMultiplier = 0.0f;
    p->_horizontalMaxSpeed = 8.0f;
    p->horizontalSpeedSmoothness = 0.5f;
    p->horizontalSizeMultiplier = 0.5f;
    p->swerveMultiplier = 20.0f;
    p->climbSpeed = 6.0f;
    p->climbSpeedSmoothness = 0.5f;
    p->climbSizeMultiplier = 0.5f;
    p->jumpSpeed = 9.0f;
    p->jumpSizeMultiplier = 0.5f;
    p->collCheckSizeMultiplier = 1.0f;  // rays as long as the size
    p->maxWallSlope = 0.3f;             // walls within about 16.7 degrees
    GameManager::CanPlay = false;
    Step();  // Start
    GameManager::CanPlay = true;
    return p;
  }

  // The pooled effect of that name if it is showing, else null.
  GameObject* Shown(const char* name) {
    GameObject* g = scene().FindObject(name);
    return g && g->activeInHierarchy() ? g : nullptr;
  }

  CameraShake* shake_ = nullptr;
};

}  // namespace cr::test
