// The outline's set: the renderers that use its materials, taken at a refresh and again at the end
// of the refresh's frame (a level refreshes before it builds its street), never later.

#include <gtest/gtest.h>

#include <functional>

#include "SceneFixture.h"
#include "platform/kinds/Material.h"
#include "platform/kinds/OutlineEffect.h"
#include "platform/scene/Registry.h"

namespace cr {
namespace {

// Refreshes the outline in its Start, then runs what the test gives it, as a level that refreshes
// and then builds its street in the same start.
class RefreshThenBuild : public Component {
 public:
  static inline OutlineEffect* outline = nullptr;
  static inline std::function<void()> build;
  void Start() override {
    outline->Refresh();
    if (build) build();
  }
};
CR_COMPONENT(RefreshThenBuild) {}

class OutlineEffectTest : public test::SceneFixture {
 protected:
  OutlineEffectTest() {
    marked_ = std::make_shared<Material>("Marked");
    other_ = std::make_shared<Material>("Other");
    outline_ = Create("Outline")->AddComponent<OutlineEffect>();
    outline_->materials = {marked_};
    RefreshThenBuild::outline = outline_;
  }
  ~OutlineEffectTest() override { RefreshThenBuild::build = nullptr; }
  MeshRenderer* Renderer(const char* name, std::shared_ptr<Material> m, bool active = true) {
    GameObject* go = Create(name);
    auto* r = go->AddComponent<MeshRenderer>();
    r->materials = {other_, std::move(m)};  // any slot counts
    go->SetActive(active);
    return r;
  }
  bool Holds(const MeshRenderer* r) {
    for (const Ref<MeshRenderer>& o : outline_->outlined())
      if (o.get() == r) return true;
    return false;
  }
  std::shared_ptr<Material> marked_, other_;
  OutlineEffect* outline_ = nullptr;
};

TEST_F(OutlineEffectTest, TheSetIsTakenAtTheRefreshAndAtTheEndOfItsFrame) {
  MeshRenderer* before = Renderer("Before", marked_);
  MeshRenderer* hidden = Renderer("Hidden", marked_, false);
  MeshRenderer* unmarked = Renderer("Unmarked", other_);
  MeshRenderer* sameFrame = nullptr;
  RefreshThenBuild::build = [&] { sameFrame = Renderer("SameFrame", marked_); };
  Create("Level")->AddComponent<RefreshThenBuild>();
  Tick();
  MeshRenderer* nextFrame = Renderer("NextFrame", marked_);
  Tick();

  struct Case {
    const char* name;
    const MeshRenderer* renderer;
    bool outlined;
  };
  const Case cases[] = {
      {"made before the refresh", before, true},
      {"inactive at the refresh", hidden, false},
      {"without the material", unmarked, false},
      {"made in the refresh's frame, after it", sameFrame, true},
      {"made in a later frame", nextFrame, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Holds(c.renderer), c.outlined);
  }
  EXPECT_EQ(outline_->outlined().size(), 2u);
}

TEST_F(OutlineEffectTest, ARefreshSwitchedOffKeepsItsSetWhenSwitchedOnLater) {
  MeshRenderer* before = Renderer("Before", marked_);
  outline_->SetOutline(false);
  Create("Level")->AddComponent<RefreshThenBuild>();
  Tick();
  MeshRenderer* later = Renderer("Later", marked_);
  outline_->SetOutline(true);
  Tick();
  EXPECT_TRUE(Holds(before));
  EXPECT_FALSE(Holds(later)) << "only the refresh's own frame takes the set again";
  Scene::Current()->DestroyImmediate(before->gameObject());
  EXPECT_TRUE(outline_->outlined().empty()) << "destroyed renderers leave the set";
}

}  // namespace
}  // namespace cr
