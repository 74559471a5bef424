#include "platform/kinds/LaserBeam.h"

#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/kinds/LaserBeamGlow.h"
#include "platform/physics/BoxCollider.h"

namespace cr::test {
namespace {

// A beam pointing along +z over two slabs across its path: the first on "Default", the second
// on "Ground"; the beams look only at "Ground".
class LaserBeamTest : public SceneFixture {
 protected:
  LaserBeamTest() {
    Slab("Near", 10, 0);
    far_ = Slab("Far", 20, 6);
    GameObject* go = Create("Beam");
    beam_ = go->AddComponent<LaserBeam>();
    glow_ = go->AddComponent<LaserBeamGlow>();
    beam_->mask = glow_->mask = LayerMask{1u << 6};
  }
  GameObject* Slab(const char* name, float z, int layer) {
    GameObject* g = Create(name);
    g->SetLayer(layer);
    g->transform()->SetPosition({0, 0, z});
    g->AddComponent<BoxCollider>()->SetSize({10, 10, 1});
    return g;
  }
  GameObject* far_ = nullptr;
  LaserBeam* beam_ = nullptr;
  LaserBeamGlow* glow_ = nullptr;
};

TEST_F(LaserBeamTest, BothKindsEndOnTheFirstSurfaceOfTheirMaskEveryFrame) {
  Tick(1);
  EXPECT_TRUE(beam_->hitSurface());
  EXPECT_NEAR(beam_->end().z, 19.5f, 1e-3f);
  EXPECT_NEAR(beam_->length(), 19.5f, 1e-3f);
  EXPECT_TRUE(glow_->hitSurface());
  EXPECT_NEAR(glow_->end().z, 19.5f, 1e-3f);
  // The surface goes: next frame the beams reach their full length.
  far_->SetActive(false);
  Tick(1);
  EXPECT_FALSE(beam_->hitSurface());
  EXPECT_NEAR(beam_->end().z, beam_->maxLength, 1e-3f);
  EXPECT_NEAR(glow_->end().z, glow_->maxLength, 1e-3f);
  // Turned towards the other side, the beam follows at once.
  far_->SetActive(true);
  beam_->transform()->SetEulerAngles({0, 180, 0});
  Tick(1);
  EXPECT_FALSE(beam_->hitSurface());
  EXPECT_NEAR(beam_->end().z, -beam_->maxLength, 1e-3f);
}

TEST_F(LaserBeamTest, ShutdownFadesOutOverTheFadeTime) {
  Tick(1);
  EXPECT_FLOAT_EQ(beam_->intensity(), 1.0f);
  beam_->PrepareShutdown();
  glow_->PrepareShutdown();
  RunSeconds(beam_->fadeDuration / 2);
  EXPECT_NEAR(beam_->intensity(), 0.5f, 0.05f);
  RunSeconds(beam_->fadeDuration);
  EXPECT_EQ(beam_->intensity(), 0.0f);
  EXPECT_EQ(glow_->intensity(), 0.0f);
  EXPECT_EQ(glow_->currentWidth(), 0.0f);
}

}  // namespace
}  // namespace cr::test
