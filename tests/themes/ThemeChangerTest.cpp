// Applying a theme: each colour goes to the materials of its groups in the theme's order, the fog
// through the render settings; groups and keys without a counterpart change nothing.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "SceneFixture.h"
#include "platform/kinds/RenderSettings.h"
#include "themes/ThemeChanger.h"

namespace cr {
namespace {

class ThemeChangerTest : public test::SceneFixture {
 protected:
  ThemeChangerTest() { RenderSettings::Reset(); }

  static ColorGroupContainer Group(GroupType type, std::initializer_list<std::pair<std::shared_ptr<Material>, const char*>> members) {
    ColorGroupContainer g;
    g.colorGroupType = type;
    for (const auto& [mat, prop] : members) g.memberInfos.push_back({mat, prop});
    return g;
  }

  // A changer made from groups as scene data would give them, then woken.
  ThemeChanger* Changer(std::vector<ColorGroupContainer> groups) {
    GameObject* go = Create("ThemeChanger");
    go->SetActive(false);
    auto* changer = go->AddComponent<ThemeChanger>();
    changer->groupContainers = std::move(groups);
    go->SetActive(true);
    return changer;
  }

  static std::shared_ptr<ThemeScriptable> Theme(std::vector<std::pair<GroupType, Color>> colors) {
    auto t = std::make_shared<ThemeScriptable>();
    t->newGroupColors = std::move(colors);
    return t;
  }

  std::shared_ptr<Material> a_ = std::make_shared<Material>("A");
  std::shared_ptr<Material> b_ = std::make_shared<Material>("B");
  std::shared_ptr<Material> c_ = std::make_shared<Material>("C");
};

TEST_F(ThemeChangerTest, EveryContainerOfAGroupTakesItsColour) {
  auto* changer = Changer({Group(GroupType::Building2, {{a_, "_Color"}}),
                           Group(GroupType::Car1, {{c_, "_Color"}}),
                           Group(GroupType::Building2, {{b_, "_Color"}, {c_, "_Tint"}})});
  ASSERT_EQ(changer->typesToGroupContainers[GroupType::Building2], (std::vector<size_t>{0, 2}));

  changer->ChangeTheme(Theme({{GroupType::Building2, Color::green()}}));
  EXPECT_EQ(a_->GetColor("_Color"), Color::green());
  EXPECT_EQ(b_->GetColor("_Color"), Color::green());
  EXPECT_EQ(c_->GetColor("_Tint"), Color::green());
  EXPECT_FALSE(c_->HasColor("_Color"));  // Car1 is not in the theme
}

TEST_F(ThemeChangerTest, AMaterialInTwoGroupsEndsWithTheKeyAppliedLast) {
  auto* changer = Changer({Group(GroupType::Car1, {{a_, "_Color"}}), Group(GroupType::Prop3, {{a_, "_Color"}})});
  changer->ChangeTheme(Theme({{GroupType::Prop3, Color::red()}, {GroupType::Car1, Color::blue()}}));
  EXPECT_EQ(a_->GetColor("_Color"), Color::blue());
  changer->ChangeTheme(Theme({{GroupType::Car1, Color::blue()}, {GroupType::Prop3, Color::red()}}));
  EXPECT_EQ(a_->GetColor("_Color"), Color::red());
}

TEST_F(ThemeChangerTest, SkyGroupsGoToTheirPropertiesAndFogToTheRenderSettings) {
  auto* changer = Changer({Group(GroupType::SkyBoxLow, {{a_, "_SkyColorLow"}}),
                           Group(GroupType::SkyBoxHigh, {{a_, "_SkyColorHigh"}}),
                           Group(GroupType::S_RendererFog, {{b_, "_Color"}})});
  auto theme = std::make_shared<ThemeScriptable>();
  theme->gradientZeroColor = Color::red();
  theme->gradientOneColor = Color::blue();
  theme->OnGradientColorsChanged();
  // The fog comes from the theme's fog colour field, not from a material group.
  theme->fogColor = Color{0.1f, 0.2f, 0.3f, 1.0f};
  changer->ChangeTheme(theme);
  EXPECT_EQ(a_->GetColor("_SkyColorLow"), Color::red());
  EXPECT_EQ(a_->GetColor("_SkyColorHigh"), Color::blue());
  EXPECT_EQ(RenderSettings::fogColor, (Color{0.1f, 0.2f, 0.3f, 1.0f}));
  EXPECT_FALSE(b_->HasColor("_Color"));
}

TEST_F(ThemeChangerTest, MissingCounterpartsChangeNothing) {
  a_->SetColor("_Color", Color::white());
  auto* changer = Changer({Group(GroupType::Building1, {{a_, "_Color"}})});
  const Color fogBefore = RenderSettings::fogColor;
  // No fog entry: the fog stays; a key without containers: nothing happens.
  changer->ChangeTheme(Theme({{GroupType::Car5, Color::red()}}));
  EXPECT_EQ(RenderSettings::fogColor, fogBefore);
  EXPECT_EQ(a_->GetColor("_Color"), Color::white());
  // Colours persist into later themes that do not list the group.
  changer->ChangeTheme(Theme({{GroupType::Building1, Color::green()}}));
  changer->ChangeTheme(Theme({{GroupType::Car5, Color::red()}}));
  EXPECT_EQ(a_->GetColor("_Color"), Color::green());
}

TEST_F(ThemeChangerTest, AMemberWithoutMaterialStopsTheRestOfTheTheme) {
  auto* changer = Changer({Group(GroupType::Building1, {{a_, "_Color"}, {nullptr, "_Color"}, {b_, "_Color"}}),
                           Group(GroupType::Car1, {{c_, "_Color"}})});
  EXPECT_THROW(changer->ChangeTheme(Theme({{GroupType::Building1, Color::red()}, {GroupType::Car1, Color::red()}})),
               std::runtime_error);
  EXPECT_EQ(a_->GetColor("_Color"), Color::red());
  EXPECT_FALSE(b_->HasColor("_Color"));
  EXPECT_FALSE(c_->HasColor("_Color"));
  EXPECT_THROW(changer->ChangeTheme(nullptr), std::invalid_argument);
}

}  // namespace
}  // namespace cr
