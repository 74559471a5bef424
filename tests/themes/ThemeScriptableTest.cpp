// A theme's derived sky and fog entries, staged colours, and drawing a theme from a list.

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "platform/base/Random.h"
#include "themes/ThemeList.h"
#include "themes/ThemeScriptable.h"

namespace cr {
namespace {

// Interpolated channels are floats, so they are compared within a small tolerance instead of
// exactly.
void ExpectColor(Color got, Color want) {
  EXPECT_NEAR(got.r, want.r, 1e-6f);
  EXPECT_NEAR(got.g, want.g, 1e-6f);
  EXPECT_NEAR(got.b, want.b, 1e-6f);
  EXPECT_NEAR(got.a, want.a, 1e-6f);
}

// Returns the groups in stored order, which matters because a material shared by two groups keeps
// the colour applied last.
std::vector<GroupType> Keys(const ThemeScriptable& t) {
  std::vector<GroupType> keys;
  for (const auto& entry : t.newGroupColors) keys.push_back(entry.first);
  return keys;
}

TEST(ThemeScriptable, GradientColoursRewriteOnlySkyAndFogEntries) {
  ThemeScriptable t;
  const Color building{0.2f, 0.3f, 0.4f, 1.0f};
  // Two of the derived entries exist with wrong colours, at the front and in the middle, and
  // SkyBoxLow is absent, so both replacing and adding are covered.
  t.newGroupColors = {{GroupType::SkyBoxHigh, Color::green()},
                      {GroupType::Building1, building},
                      {GroupType::S_RendererFog, Color::green()},
                      {GroupType::Car3, Color::white()}};
  t.gradientZeroColor = Color::red();
  t.gradientOneColor = Color::blue();
  // Assigning the two colours only sets fields; this call carries them into the keys, the fog
  // colour and the entries.
  t.OnGradientColorsChanged();

  // Half way on a red-to-blue gradient at the default 50 %.
  ExpectColor(t.fogColor, Color{0.5f, 0.0f, 0.5f, 1.0f});
  ExpectColor(*t.GetGroupColor(GroupType::S_RendererFog), t.fogColor);
  ExpectColor(*t.GetGroupColor(GroupType::SkyBoxLow), Color::red());
  ExpectColor(*t.GetGroupColor(GroupType::SkyBoxHigh), Color::blue());
  ExpectColor(*t.GetGroupColor(GroupType::Building1), building);
  ExpectColor(*t.GetGroupColor(GroupType::Car3), Color::white());
  // Rewritten entries move to the end, in the order they are written.
  EXPECT_EQ(Keys(t), (std::vector<GroupType>{GroupType::Building1, GroupType::Car3, GroupType::SkyBoxLow,
                                             GroupType::SkyBoxHigh, GroupType::S_RendererFog}));
  ExpectColor(t.zeroKey.color, Color::red());
  ExpectColor(t.oneKey.color, Color::blue());
}

TEST(ThemeScriptable, FogFollowsThePercentageAndTheKeyTimes) {
  ThemeScriptable t;
  t.gradientZeroColor = Color::black();
  t.gradientOneColor = Color::white();
  t.zeroKey.time = 0.5f;  // the keys' times stay; the colours before 0.5 are the first key's
  t.fogColorPercentageOnGradient = 75.0f;
  t.OnGradientColorsChanged();
  // The keys stand at 0.5 and 1, so 0.75 is halfway between them and black to white gives 0.5.
  ExpectColor(t.fogColor, Color{0.5f, 0.5f, 0.5f, 1.0f});
  ExpectColor(*t.GetGroupColor(GroupType::SkyBoxLow), Color::black());

  t.fogColorPercentageOnGradient = 100.0f;
  // A change of percentage needs only this call, as the gradient built earlier is still valid.
  t.OnFogPercentageChanged();
  ExpectColor(t.fogColor, Color::white());
  ExpectColor(*t.GetGroupColor(GroupType::S_RendererFog), Color::white());
  // The fog entry was replaced, not added a second time: two sky entries and one fog entry remain.
  EXPECT_EQ(t.newGroupColors.size(), 3u);
}

TEST(ThemeScriptable, AlphaComesFromTheAlphaKeys) {
  ThemeScriptable t;
  t.gradientZeroColor = Color{1, 0, 0, 1};
  t.gradientOneColor = Color{0, 0, 1, 1};
  // Both gradient colours have alpha 1, yet the result follows the alpha keys: from 1 down to 0,
  // which is 0.5 at the default halfway point and 0 at the high end.
  t.alphaOne.alpha = 0.0f;
  t.OnGradientColorsChanged();
  EXPECT_NEAR(t.fogColor.a, 0.5f, 1e-6f);
  EXPECT_NEAR(t.GetGroupColor(GroupType::SkyBoxHigh)->a, 0.0f, 1e-6f);
}

TEST(ThemeScriptable, AddFromListKeepsTheLaterEntryAndEmptiesTheList) {
  ThemeScriptable t;
  t.newGroupColors = {{GroupType::Car1, Color::white()}, {GroupType::Prop2, Color::black()}};
  t.colorsToAddGroupColors = {{GroupType::Car1, Color::red()}, {GroupType::Building4, Color::green()},
                              {GroupType::Car1, Color::blue()}};
  // Each staged colour removes its group's old entry and is appended. Car1 goes from white to red
  // at the end, Building4 follows, then Car1 is moved behind it as blue, which leaves Prop2,
  // Building4, Car1.
  t.AddFromList();
  EXPECT_TRUE(t.colorsToAddGroupColors.empty());
  ExpectColor(*t.GetGroupColor(GroupType::Car1), Color::blue());
  EXPECT_EQ(Keys(t), (std::vector<GroupType>{GroupType::Prop2, GroupType::Building4, GroupType::Car1}));
}

TEST(ThemeList, DrawsEveryThemeAndFailsWhenEmpty) {
  ThemeList list;
  EXPECT_THROW(list.GetRandomTheme(), std::out_of_range);

  // Separate objects, so the set of pointers below tells them apart even though their contents are
  // equal.
  for (int i = 0; i < 3; ++i) list.themeList.push_back(std::make_shared<ThemeScriptable>());
  // A fixed seed makes the draws repeat from run to run. With 200 draws from three themes, missing
  // one by chance is practically impossible.
  Random::InitState(99);
  std::set<const ThemeScriptable*> drawn;
  for (int i = 0; i < 200; ++i) drawn.insert(list.GetRandomTheme().get());
  EXPECT_EQ(drawn.size(), 3u);  // the last entry is drawn too
}

}  // namespace
}  // namespace cr
