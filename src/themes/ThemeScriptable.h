#pragma once
// A colour theme: a colour for each colour group it sets, and the two-colour sky gradient from
// which its sky and fog colours are derived. Themes are data assets under assets/themes/,
// named from scene data by their path there without ".json" ("Downtown/Dawn").
//
// The authoring operations keep the derived entries in step with the gradient: the map's
// S_RendererFog entry equals fogColor, SkyBoxLow and SkyBoxHigh equal the gradient at 0 and 1.

#include <string>
#include <utility>
#include <vector>

#include "platform/base/Curve.h"
#include "platform/data/Reflect.h"
#include "themes/ColorWithPalette.h"
#include "themes/GroupType.h"

namespace cr {

class ThemeScriptable {
 public:
  static constexpr const char* kAssetKind = "theme";

  // A gradient colour key as the asset stores it.
  struct ColorKey {
    Color color;
    float time = 0.0f;
    void Reflect(FieldVisitor& v) {
      v.Field("color", color);
      v.Field("time", time);
    }
  };
  // A gradient alpha key as the asset stores it.
  struct AlphaKey {
    float alpha = 1.0f;
    float time = 0.0f;
    void Reflect(FieldVisitor& v) {
      v.Field("alpha", alpha);
      v.Field("time", time);
    }
  };

  // The asset's name (its path under assets/themes/ without ".json"); not a field.
  std::string name;

  std::vector<std::pair<GroupType, Color>> newGroupColors;  // stored order is application order
  std::vector<ColorWithPalette> colorsToAddGroupColors;
  Gradient skyBoxGradient;
  Color gradientZeroColor{0, 0, 0, 0};
  Color gradientOneColor{0, 0, 0, 0};
  Color fogColor = Color::black();
  float fogColorPercentageOnGradient = 50.0f;  // 0..100
  ColorKey zeroKey{Color::white(), 0.0f};
  ColorKey oneKey{Color::black(), 1.0f};
  AlphaKey alphaZero{1.0f, 0.0f};
  AlphaKey alphaOne{1.0f, 1.0f};

  void Reflect(FieldVisitor& v);

  // Sets the scene's fog colour to fogColor.
  void SetFogColor() const;
  // The colour the map holds for a group, or null.
  const Color* GetGroupColor(GroupType group) const;

  // Authoring: moves the staged colours into the map (a later entry for a group wins), then
  // empties the staging list.
  void AddFromList();
  // Authoring: rebuilds the gradient from the two gradient colours, then the sky and fog entries.
  void OnGradientColorsChanged();
  // Authoring: rewrites SkyBoxLow and SkyBoxHigh from the gradient at 0 and 1.
  void AddGradientVariables();
  // Authoring: takes fogColor from the gradient at the fog percentage and rewrites the fog entry.
  void OnFogPercentageChanged();

 private:
  // Removes the group's entry, if any, and appends group → color.
  void Replace(GroupType group, Color color);
};

}  // namespace cr
