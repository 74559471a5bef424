/*
 * Checks that world placement follows from the local position, rotation and scale of a transform
 * and its ancestors, and that hierarchy changes keep it right. Most cases build a short chain,
 * write local or world values and compare the result with numbers worked out by hand. The order of
 * reads and writes matters: a read brings cached placement up to date, and a later write has to
 * mark it stale again. The last case drops fixed numbers and compares a long random run with
 * matrices composed separately through glm.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <random>
#include <vector>

#include "SceneFixture.h"

namespace cr::test {
namespace {

// The tolerance is absolute and applies to each axis alone, which suits the small coordinates used
// here.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
void ExpectSameRotation(Quat a, Quat b) { EXPECT_NEAR(std::fabs(Quat::Dot(a, b)), 1.0f, 1e-4f); }

class TransformTest : public SceneFixture {};

TEST_F(TransformTest, ChildFollowsParentPlacement) {
  Transform* parent = Create("p")->transform();
  Transform* child = Create("c", parent)->transform();
  Transform* grandchild = Create("g", child)->transform();
  child->SetLocalPosition({0, 0, 2});
  grandchild->SetLocalPosition({1, 0, 0});
  ExpectNear(grandchild->position(), {1, 0, 2});  // reads (and cleans) the whole chain

  // These writes come after the read above has cached the chain, so the checks below fail if a
  // descendant keeps its old values.
  parent->SetLocalPosition({10, 0, 0});
  parent->SetLocalRotation(Quat::Euler(0, 90, 0));
  parent->SetLocalScale({2, 2, 2});
  // Rotating 90° about y takes +z to +x and +x to -z.
  ExpectNear(child->position(), {14, 0, 0});
  // In the parent's space the point is (1, 0, 2). Scaling gives (2, 0, 4), the turn gives (4, 0,
  // -2), and adding the parent's position gives (14, 0, -2).
  ExpectNear(grandchild->position(), {14, 0, -2});
  ExpectNear(grandchild->lossyScale(), {2, 2, 2});
  ExpectSameRotation(grandchild->rotation(), Quat::Euler(0, 90, 0));
}

TEST_F(TransformTest, MovingAnAncestorMarksEveryDescendantChanged) {
  Transform* parent = Create("p")->transform();
  Transform* child = Create("c", parent)->transform();
  Transform* grandchild = Create("g", child)->transform();
  (void)grandchild->position();
  // The read above brings the chain up to date first, since marking stops at a stale node and
  // might not reach the grandchild. With the flags cleared, only the move below can set them.
  child->hasChanged = grandchild->hasChanged = false;
  parent->SetLocalPosition({0, 1, 0});
  EXPECT_TRUE(child->hasChanged);
  EXPECT_TRUE(grandchild->hasChanged);
}

TEST_F(TransformTest, SetParentKeepsWorldPlacementOrLocalValues) {
  Transform* parent = Create("p")->transform();
  parent->SetLocalPosition({5, 1, -3});
  parent->SetLocalRotation(Quat::Euler(10, 40, 0));
  parent->SetLocalScale({2, 2, 2});
  Transform* obj = Create("o")->transform();
  obj->SetLocalPosition({1, 2, 3});
  obj->SetLocalRotation(Quat::Euler(0, 0, 30));
  obj->SetLocalScale({1, 3, 1});

  // Keeping world placement means new local values: the scale (1, 3, 1) divided by the parent's 2
  // gives (0.5, 1.5, 0.5). The parent's scale is uniform because a rotated child under an uneven
  // one could need a shear, which position, rotation and scale cannot express.
  obj->SetParent(parent, true);
  ExpectNear(obj->position(), {1, 2, 3});
  ExpectSameRotation(obj->rotation(), Quat::Euler(0, 0, 30));
  ExpectNear(obj->lossyScale(), {1, 3, 1});
  ExpectNear(obj->localScale(), {0.5f, 1.5f, 0.5f});

  obj->SetParent(nullptr, true);
  ExpectNear(obj->position(), {1, 2, 3});

  // As a root, the object has local values equal to its world ones, so (1, 2, 3) is now kept as
  // local and the object jumps in the world.
  obj->SetParent(parent, false);
  ExpectNear(obj->localPosition(), {1, 2, 3});
  ExpectNear(obj->position(), parent->TransformPoint({1, 2, 3}));
}

TEST_F(TransformTest, InverseTransformPointUndoesTransformPoint) {
  Transform* t = Create("t")->transform();
  t->SetLocalPosition({3, -2, 7});
  t->SetLocalRotation(Quat::Euler(25, -60, 15));
  // The uneven scale makes the order count: the inverse has to undo position, then rotation, then
  // scale.
  t->SetLocalScale({2, 0.5f, 3});
  for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 2, 3}, Vec3{-4, 0.5f, 9}}) ExpectNear(t->InverseTransformPoint(t->TransformPoint(p)), p);
  ExpectNear(t->InverseTransformPoint({3, -2, 7}), {0, 0, 0});
}

TEST_F(TransformTest, RotateAroundTurnsPositionAndOrientation) {
  Transform* t = Create("t")->transform();
  t->SetPosition({2, 0, 0});
  // The offset from the pivot is (1, 0, 0). The turn takes it to (0, 0, -1), and adding the pivot
  // back gives (1, 0, -1).
  t->RotateAround({1, 0, 0}, Vec3::up(), 90);
  ExpectNear(t->position(), {1, 0, -1});
  ExpectSameRotation(t->rotation(), Quat::AngleAxis(90, Vec3::up()));
  ExpectNear(t->forward(), {1, 0, 0});
}

TEST_F(TransformTest, LookAtPointsForwardAtTheTarget) {
  Transform* t = Create("t")->transform();
  t->SetPosition({1, 1, 1});
  t->LookAt(Vec3{1, 1, 5});
  ExpectNear(t->forward(), {0, 0, 1});
  // The direction is (-3, 0, 0), which has length 3 and normalises to (-1, 0, 0).
  t->LookAt(Vec3{-2, 1, 1});
  ExpectNear(t->forward(), {-1, 0, 0});
  ExpectNear(t->up(), {0, 1, 0});
  Quat before = t->rotation();
  t->LookAt(Vec3{1, 1, 1});  // no direction: unchanged
  ExpectSameRotation(t->rotation(), before);
}

TEST_F(TransformTest, HierarchyQueriesAndGuards) {
  Transform* root = Create("root")->transform();
  Transform* body = Create("Body", root)->transform();
  Transform* decor = Create("Decor", body)->transform();
  // The path starts below the transform it is called on, while Path() further down includes the
  // root's own name.
  EXPECT_EQ(root->Find("Body/Decor"), decor);
  EXPECT_EQ(root->Find("Body/Missing"), nullptr);
  EXPECT_EQ(decor->root(), root);
  EXPECT_EQ(decor->gameObject()->Path(), "root/Body/Decor");
  // Accepting this would close a loop, and walks up the parents would never end.
  EXPECT_THROW(root->SetParent(decor), std::invalid_argument);
  Transform* second = Create("second", root)->transform();
  EXPECT_EQ(second->GetSiblingIndex(), 1);
  second->SetSiblingIndex(0);
  EXPECT_EQ(root->GetChild(0), second);
}

TEST_F(TransformTest, ReparentingUnderInactiveParentDeactivates) {
  GameObject* parent = Create("p");
  parent->SetActive(false);
  GameObject* child = Create("c");
  EXPECT_TRUE(child->activeInHierarchy());
  child->transform()->SetParent(parent->transform());
  EXPECT_FALSE(child->activeInHierarchy());
  // The child's own flag was never touched, so leaving the inactive parent is enough to make it
  // active again.
  child->transform()->SetParent(nullptr);
  EXPECT_TRUE(child->activeInHierarchy());
}

// World placement is cached in three parts (position, rotation, matrix), each brought up to date
// only when read, and marking stops at a node already stale. Whatever the order of moves,
// re-parenting, destroys and reads, every read must match placement composed afresh from the
// local values.
TEST_F(TransformTest, CachedWorldPlacementMatchesAFreshComposeAfterAnyMovesAndReads) {
  auto localMatrix = [](const Transform* t) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(t->localPosition().x, t->localPosition().y, t->localPosition().z));
    const Quat q = t->localRotation();
    // glm's quaternion constructor takes w first. Multiplying in this order scales a point first,
    // then rotates it, then moves it.
    m = m * glm::mat4_cast(glm::quat(q.w, q.x, q.y, q.z));
    return glm::scale(m, glm::vec3(t->localScale().x, t->localScale().y, t->localScale().z));
  };
  auto freshMatrix = [&](const Transform* t) {
    glm::mat4 m(1.0f);
    // The walk goes upwards, so each ancestor multiplies from the left and the root is applied
    // last.
    for (; t; t = t->parent()) m = localMatrix(t) * m;
    return m;
  };
  auto freshRotation = [](const Transform* t) {
    Quat q = Quat::identity();
    for (; t; t = t->parent()) q = t->localRotation() * q;
    return q;
  };
  // The tolerance grows with the values: about 0.0001 near zero and about 0.01 around 100.
  auto near = [](float a, float b) { return std::fabs(a - b) <= 1e-4f * (1.0f + std::max(std::fabs(a), std::fabs(b))); };
  // The fixed seed repeats the same steps on each run of a build, so the step number in a failure
  // message can be reproduced.
  std::mt19937 rng(7);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  // n must not be zero, as n - 1 would wrap around to a huge bound.
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  std::vector<GameObject*> nodes;
  // Builds a binary tree: nodes 1 and 2 go under 0, 3 and 4 under 1, 5 and 6 under 2.
  for (int i = 0; i < 7; ++i) nodes.push_back(Create("n", i > 0 ? nodes[size_t(i - 1) / 2]->transform() : nullptr));
  for (int step = 0; step < 2000; ++step) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    Transform* t = nodes[pick(nodes.size())]->transform();
    // A step does one thing at most and a read touches one kind of placement, so the cached parts
    // can go stale independently.
    switch (pick(8)) {
      case 0: t->SetLocalPosition({uniform(-5, 5), uniform(-5, 5), uniform(-5, 5)}); break;
      case 1: t->SetLocalRotation(Quat::Euler(uniform(-180, 180), uniform(-180, 180), uniform(-180, 180))); break;
      case 2: t->SetLocalScale({uniform(0.5f, 2), uniform(0.5f, 2), uniform(0.5f, 2)}); break;
      case 3: {
        Transform* p = nodes[pick(nodes.size())]->transform();
        if (pick(4) == 0) p = nullptr;
        // Parents from t's own subtree are skipped, as SetParent throws for them. Half of the
        // moves keep world placement and half keep local values; the fresh side uses whatever
        // local values result.
        if (!p || !p->IsChildOf(t)) t->SetParent(p, pick(2) == 0);
        break;
      }
      case 4:
        if (nodes.size() > 3 && pick(10) == 0) {
          // Its subtree goes with it; a fresh leaf takes a place in the tree.
          scene().DestroyImmediate(t->gameObject());
          // The list holds raw pointers, so the whole destroyed subtree must leave it before a
          // later step can pick from it. If the root went, the list may be empty and the new node
          // becomes a root.
          std::erase_if(nodes, [](GameObject* go) { return go->lifetime() != Lifetime::Alive; });
          nodes.push_back(Create("n", nodes.empty() ? nullptr : nodes[pick(nodes.size())]->transform()));
        }
        break;
      case 5: {
        // glm stores matrices by column, and the fourth column holds the translation.
        const glm::vec4 fresh = freshMatrix(t)[3];
        const Vec3 cached = t->position();
        ASSERT_TRUE(near(cached.x, fresh.x) && near(cached.y, fresh.y) && near(cached.z, fresh.z))
            << cached.x << " " << cached.y << " " << cached.z << " vs " << fresh.x << " " << fresh.y << " " << fresh.z;
        break;
      }
      case 6: ExpectSameRotation(t->rotation(), freshRotation(t)); break;
      case 7: {
        const glm::mat4 fresh = freshMatrix(t), cached = t->localToWorldMatrix();
        for (int c = 0; c < 4; ++c)
          for (int r = 0; r < 4; ++r) ASSERT_TRUE(near(cached[c][r], fresh[c][r])) << "column " << c << " row " << r;
        break;
      }
    }
  }
}

}  // namespace
}  // namespace cr::test
