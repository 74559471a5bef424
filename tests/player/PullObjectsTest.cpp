// Pulling knocked-down people: the scan in batches when its buffer fills, the pull step, dropping
// people destroyed elsewhere, and the sender taking in what reaches the player.

#include <gtest/gtest.h>

#include "PlayerFixture.h"
#include "platform/base/Log.h"
#include "platform/kinds/Animator.h"
#include "platform/physics/SphereCollider.h"
#include "player/HumanController.h"
#include "player/PullCollisionSender.h"

namespace cr::test {
namespace {

// Drives a PullObjectsInRadius through scans and steps, checking whom it takes, how far they move
// and when they leave its list. The fixture builds the centre and a separate body whose velocity
// sets the pace of the pull. A person starts on the pullable layer, ScanObjects moves it to the
// pulled layer and into pulledTransforms, and later steps carry it to the centre, or a
// PullCollisionSender destroys it on the way. Objects are built inactive and woken last, since
// components read their fields on waking.
class PullObjectsTest : public PlayerFixture {
 protected:
  PullObjectsTest() {
    pullable_ = LayerMask::NameToLayer("Pullable");
    pulled_ = LayerMask::NameToLayer("Pulled");
    centre_ = Create("Centre");
    centre_->SetActive(false);  // woken once its fields are set
    mover_ = Create("Mover");
    moverBody_ = mover_->AddComponent<Rigidbody>();
    // With gravity the body would fall and gain speed, and people would be pulled in tests that
    // expect the centre to stand still.
    moverBody_->SetUseGravity(false);
    mover_->transform()->SetPosition({0, 500, 0});
    puller_ = centre_->AddComponent<PullObjectsInRadius>();
    puller_->centerTransform = centre_->transform();
    puller_->centerRb = moverBody_;
    // A straight line passes the share of the radius on unchanged: factor 4 at the centre, 4 + 16
    // * 1 = 20 at the rim.
    puller_->velChangeCurve = AnimationCurve::Linear(0, 0, 1, 1);
    puller_->minMaxPullSpeed = {4, 20};
    // The mask takes one bit per layer, while pullable_ and pulled_ are layer numbers. The pulled
    // layer is not in it, so a later batch can't find someone already taken.
    puller_->hitLayerMask = LayerMask{1u << pullable_};
    puller_->pulledLayerName = "Pulled";
    centre_->SetActive(true);
  }
  // A person lying on the pullable layer at `at`.
  HumanController* Person(Vec3 at, bool human = true) {
    GameObject* go = Create(human ? "Person" : "Thing");
    go->SetActive(false);  // woken once its references are set
    go->SetLayer(pullable_);
    go->transform()->SetPosition(at);
    auto* body = go->AddComponent<Rigidbody>();
    body->SetUseGravity(false);
    go->AddComponent<SphereCollider>()->SetIsTrigger(true);
    HumanController* h = nullptr;
    if (human) {
      auto* anim = go->AddComponent<Animator>();
      h = go->AddComponent<HumanController>();
      h->anim = anim;
      h->rb = body;
    }
    go->SetActive(true);
    return h;
  }
  // Re-made scan buffer of `n` entries.
  void Buffer(int n) {
    // The centre is already active, so OnEnable would not run again by itself; calling it makes
    // the new count take effect.
    puller_->bufferCount = n;
    puller_->OnEnable();
  }

  int pullable_ = 0, pulled_ = 0;
  GameObject* centre_ = nullptr;
  GameObject* mover_ = nullptr;
  Rigidbody* moverBody_ = nullptr;
  PullObjectsInRadius* puller_ = nullptr;
};

TEST_F(PullObjectsTest, FullBufferLogsAndScansAgainInTheNextFrames) {
  struct Case {
    int people;
    int logs;
  };
  // With 3 entries, 7 people come in as 3, 3 and 1, and each full batch logs once. Exactly 3
  // people log too, since a full buffer can't tell whether someone was left out.
  for (const Case& c : {Case{2, 0}, Case{3, 1}, Case{5, 1}, Case{7, 2}}) {
    SCOPED_TRACE(c.people);
    Buffer(3);
    std::vector<HumanController*> made;
    for (int i = 0; i < c.people; ++i) made.push_back(Person({static_cast<float>(i) * 2.0f, 0, 5}));
    Step();
    LogCapture log;
    puller_->ScanObjects();
    EXPECT_TRUE(puller_->isScanning);
    puller_->ScanObjects();  // a scan is running: nothing more
    Step(4);
    EXPECT_FALSE(puller_->isScanning);
    EXPECT_EQ(static_cast<int>(log.Count("hitColliders array is not sufficient")), c.logs);
    ASSERT_EQ(puller_->pulledTransforms.size(), made.size());
    for (HumanController* h : made) {
      EXPECT_TRUE(h->isPulled);
      EXPECT_EQ(h->gameObject()->layer(), pulled_);
      EXPECT_TRUE(h->rb->isKinematic());
      EXPECT_FALSE(h->rb->useGravity());
    }
    // People left over would still be in pulledTransforms in the next case and break its size
    // check; the step lets the puller drop them.
    for (HumanController* h : made) scene().DestroyImmediate(h->gameObject());
    Step();
    EXPECT_TRUE(puller_->pulledTransforms.empty());
  }
}

TEST_F(PullObjectsTest, NonPersonOnScannedLayersIsMovedOffButNotPulled) {
  Person({0, 0, 5}, /*human=*/false);
  HumanController* h = Person({0, 0, -5});
  Step();
  puller_->ScanObjects();
  ASSERT_EQ(puller_->pulledTransforms.size(), 1u);
  EXPECT_EQ(puller_->pulledTransforms[0].get(), h->transform());
  GameObject* other = scene().FindObject("Thing");
  EXPECT_EQ(other->layer(), pulled_);
}

TEST_F(PullObjectsTest, PullStepMovesAtAMultipleOfTheCentresSpeedWithoutOvershooting) {
  HumanController* h = Person({0, 0, 25});  // half the radius of 50: factor 4 + 16 * 0.5 = 12
  Step();
  puller_->ScanObjects();
  Step();  // the centre's body stands still
  EXPECT_FLOAT_EQ(h->transform()->position().z, 25.0f);

  moverBody_->SetVelocity({0, 0, 10});
  Step();  // 12 * 10 * 0.02 = 2.4
  EXPECT_NEAR(h->transform()->position().z, 22.6f, 1e-3f);
  EXPECT_NEAR(Vec3::Distance(h->transform()->forward(), {0, 0, -1}), 0.0f, 1e-4f);  // faces the centre

  // At 22.6 the share falls from 0.452 to 0.226, so the factor drops from about 11.2 to 7.6 and
  // the step from about 2.25 to 1.52.
  puller_->ChangeRadius(100.0f);  // the same distance now counts as nearer: slower
  const float before = h->transform()->position().z;
  Step();
  const float factor = 4.0f + 16.0f * (before / 100.0f);
  EXPECT_NEAR(h->transform()->position().z, before - factor * 10.0f * 0.02f, 1e-3f);

  // The factor stays at 4 or more, so a step covers at least 0.8 and the remaining 21 or so take
  // under 30 steps. The exact comparison needs the last step to stop on the centre.
  Step(100);
  EXPECT_EQ(h->transform()->position(), centre_->transform()->position());
}

TEST_F(PullObjectsTest, PeopleDestroyedElsewhereAreDroppedOnTheNextStep) {
  HumanController* a = Person({0, 0, 5});
  Person({0, 0, -5});
  Step();
  puller_->ScanObjects();
  ASSERT_EQ(puller_->pulledTransforms.size(), 2u);
  scene().Destroy(a->gameObject());
  moverBody_->SetVelocity({0, 0, 1});
  Step(2);
  EXPECT_EQ(puller_->pulledTransforms.size(), 1u);
}

TEST_F(PullObjectsTest, PersonBeingPulledIgnoresSetPullable) {
  HumanController* h = Person({0, 0, 5});
  Step();
  // Person already puts it on the pullable layer; moving it off first makes the next check prove
  // that SetPullable did the work.
  h->gameObject()->SetLayer(0);
  h->SetPullable();
  EXPECT_EQ(h->gameObject()->layer(), pullable_);
  EXPECT_FALSE(h->rb->isKinematic());
  puller_->ScanObjects();
  h->SetPullable();
  EXPECT_EQ(h->gameObject()->layer(), pulled_);
  EXPECT_TRUE(h->rb->isKinematic());
}

TEST_F(PullObjectsTest, SenderDestroysWhatReachesItOnThePulledLayer) {
  GameObject* senderGo = Create("Sender");
  senderGo->SetActive(false);
  senderGo->transform()->SetPosition({0, 0, 40});
  senderGo->AddComponent<Rigidbody>()->SetIsKinematic(true);
  senderGo->AddComponent<SphereCollider>()->SetIsTrigger(true);
  auto* sender = senderGo->AddComponent<PullCollisionSender>();
  sender->pullObjectsInRadiusClass = puller_;
  senderGo->SetActive(true);
  ASSERT_EQ(sender->pullLayer, pulled_);

  HumanController* pulledOne = Person({0, 0, 42});
  Step();
  puller_->ScanObjects();
  ASSERT_EQ(puller_->pulledTransforms.size(), 1u);
  // The Ref reads as null once the object is destroyed; pulledOne is a plain pointer and can't be
  // used for that check.
  Ref<GameObject> pulled = pulledOne->gameObject();
  GameObject* strayGo = Create("Stray");  // on the pulled layer but never pulled
  strayGo->SetLayer(pulled_);
  strayGo->transform()->SetPosition({0, 0, 42.5f});
  strayGo->AddComponent<Rigidbody>()->SetIsKinematic(true);
  strayGo->AddComponent<SphereCollider>()->SetIsTrigger(true);
  Ref<GameObject> stray = strayGo;
  // Made after the scan, which would otherwise have reached it at 38 and moved it to the pulled
  // layer.
  HumanController* bystander = Person({0, 0, 38});  // another layer: left alone
  Step();
  // They come in moving, a step at a time, as pulled people do.

  pulledOne->transform()->SetPosition({0, 0, 40});
  strayGo->transform()->SetPosition({0, 0, 40.5f});
  bystander->transform()->SetPosition({0, 0, 39.5f});
  Step();
  EXPECT_FALSE(pulled.get());
  EXPECT_FALSE(stray.get());
  EXPECT_TRUE(puller_->pulledTransforms.empty());
  EXPECT_TRUE(bystander->gameObject()->activeSelf());
}

// The puller's object stays inactive throughout, so the layer number can't depend on the puller
// waking; it has to come from pulledLayerName when the sender asks.
TEST_F(PullObjectsTest, SenderWakingFirstStillReadsTheComputedLayer) {
  GameObject* holder = Create("LatePuller");
  holder->SetActive(false);
  auto* late = holder->AddComponent<PullObjectsInRadius>();
  late->pulledLayerName = "Pulled";
  GameObject* senderGo = Create("Sender");
  senderGo->SetActive(false);
  auto* sender = senderGo->AddComponent<PullCollisionSender>();
  sender->pullObjectsInRadiusClass = late;
  senderGo->SetActive(true);  // wakes before the puller was ever enabled
  EXPECT_EQ(sender->pullLayer, pulled_);
}

}  // namespace
}  // namespace cr::test
