/*
 * Keeps a theme's colour list and derives its sky and fog entries from a gradient.
 * OnGradientColorsChanged runs the whole chain: keys, gradient, sky entries, then fog. Changing
 * just the fog percentage needs the last step alone.
 */
#include "themes/ThemeScriptable.h"

#include <algorithm>

#include "platform/kinds/RenderSettings.h"

namespace cr {

void ThemeScriptable::Reflect(FieldVisitor& v) {
  v.Field("newGroupColors", newGroupColors);
  v.Field("colorsToAddGroupColors", colorsToAddGroupColors);
  v.Field("skyBoxGradient", skyBoxGradient);
  v.Field("gradientZeroColor", gradientZeroColor);
  v.Field("gradientOneColor", gradientOneColor);
  v.Field("fogColor", fogColor);
  v.Field("fogColorPercentageOnGradient", fogColorPercentageOnGradient);
  v.Field("zeroKey", zeroKey);
  v.Field("oneKey", oneKey);
  v.Field("alphaZero", alphaZero);
  v.Field("alphaOne", alphaOne);
}

void ThemeScriptable::SetFogColor() const { RenderSettings::SetFogColor(fogColor); }

const Color* ThemeScriptable::GetGroupColor(GroupType group) const {
  // The pointer leads into the vector, so adding or removing entries can leave it dangling.
  for (const auto& [key, color] : newGroupColors)
    if (key == group) return &color;
  return nullptr;
}

void ThemeScriptable::Replace(GroupType group, Color color) {
  // The group moves to the end of the list, and so to the end of the application order, even if it
  // stood first.
  std::erase_if(newGroupColors, [group](const auto& entry) { return entry.first == group; });
  newGroupColors.emplace_back(group, color);
}

void ThemeScriptable::AddFromList() {
  for (const ColorWithPalette& e : colorsToAddGroupColors) Replace(e.groupType, e.color);
  colorsToAddGroupColors.clear();
}

void ThemeScriptable::OnGradientColorsChanged() {
  zeroKey.color = gradientZeroColor;
  oneKey.color = gradientOneColor;
  // The key colours must be copied before this call, and the gradient must be set before the two
  // steps below evaluate it. Key times and alphas keep their stored values.
  skyBoxGradient.SetKeys({{zeroKey.color, zeroKey.time}, {oneKey.color, oneKey.time}},
                         {{alphaZero.alpha, alphaZero.time}, {alphaOne.alpha, alphaOne.time}});
  AddGradientVariables();
  OnFogPercentageChanged();
}

void ThemeScriptable::AddGradientVariables() {
  std::erase_if(newGroupColors, [](const auto& entry) {
    return entry.first == GroupType::SkyBoxLow || entry.first == GroupType::SkyBoxHigh;
  });
  newGroupColors.emplace_back(GroupType::SkyBoxLow, skyBoxGradient.Evaluate(0.0f));
  newGroupColors.emplace_back(GroupType::SkyBoxHigh, skyBoxGradient.Evaluate(1.0f));
}

void ThemeScriptable::OnFogPercentageChanged() {
  // The percentage becomes a gradient position: 25 gives 0.25. The list entry is rewritten with it
  // so that both hold the same fog colour.
  fogColor = skyBoxGradient.Evaluate(fogColorPercentageOnGradient / 100.0f);
  Replace(GroupType::S_RendererFog, fogColor);
}

}  // namespace cr
