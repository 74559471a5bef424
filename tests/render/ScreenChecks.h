#pragma once
// Checks of a rendered picture against the scene it shows: where the camera must show an object
// (its centre projected with the camera) the picture has the object's colour, whatever the light,
// fog and shade do to its brightness; a label's colour lies inside its rectangle and not beside it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/kinds/Material.h"
#include "platform/kinds/Ui.h"
#include "platform/kinds/UiLayout.h"
#include "platform/render/FrameContext.h"
#include "platform/render/PixelImage.h"

namespace cr::test {

// Colour without brightness: each channel's share of the sum.
inline Vec3 Chroma(Color c) {
  float s = c.r + c.g + c.b;
  return s > 1e-4f ? Vec3{c.r / s, c.g / s, c.b / s} : Vec3{1.0f / 3, 1.0f / 3, 1.0f / 3};
}

// Where a world point lands on the picture, in pixels (y from the bottom).
inline Vec3 ScreenPoint(const render::FrameContext& f, Vec3 world) {
  return f.camera.WorldToScreenPoint(world, f.width, f.height);
}

// The pixel where `world` lands has the hue of `expected` (within `tolerance` of chromaticity).
inline ::testing::AssertionResult ShowsColourAt(const render::PixelImage& img, const render::FrameContext& f,
                                                Vec3 world, Color expected, float tolerance = 0.06f) {
  Vec3 p = ScreenPoint(f, world);
  if (p.z <= 0.0f || p.x < 0 || p.y < 0 || p.x >= static_cast<float>(img.width()) || p.y >= static_cast<float>(img.height()))
    return ::testing::AssertionFailure() << "the point is off screen at (" << p.x << ", " << p.y << ")";
  Color got = img.At(static_cast<int>(p.x), static_cast<int>(p.y));
  Vec3 d = Chroma(got) - Chroma(expected);
  float off = std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
  if (off > tolerance)
    return ::testing::AssertionFailure() << "pixel (" << p.x << ", " << p.y << ") is (" << got.r << ", " << got.g << ", "
                                         << got.b << "), not the hue of (" << expected.r << ", " << expected.g << ", "
                                         << expected.b << "): off by " << off;
  return ::testing::AssertionSuccess();
}

// Where a label shows: the pixels that change when it is drawn (compared with the same frame
// without it), counted inside its rectangle and outside it (beyond a margin for the text shadow).
struct LabelPixels {
  int inside = 0, outside = 0;
};
inline LabelPixels LabelFootprint(const render::PixelImage& with, const render::PixelImage& without, const TextLabel& label,
                                  int margin = 6) {
  PixelRect r = UiLayout::ScreenRectOf(label);
  int x0 = static_cast<int>(std::floor(r.x)), x1 = static_cast<int>(std::ceil(r.x + r.w));
  int y0 = static_cast<int>(std::floor(r.y)), y1 = static_cast<int>(std::ceil(r.y + r.h));
  LabelPixels n;
  for (int y = 0; y < with.height(); ++y)
    for (int x = 0; x < with.width(); ++x) {
      Color a = with.At(x, y), b = without.At(x, y);
      if (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) < 0.15f) continue;
      if (x >= x0 && x < x1 && y >= y0 && y < y1) ++n.inside;
      else if (x < x0 - margin || x >= x1 + margin || y < y0 - margin || y >= y1 + margin) ++n.outside;
    }
  return n;
}

}  // namespace cr::test
