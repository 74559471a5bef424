#pragma once
// Where widgets land on the screen. The UI is authored for a reference screen (1080 x 1920) and
// scaled to fit the real one: one reference pixel is ScaleFactor() screen pixels, the smaller of
// the two axis ratios, so the game looks the same at 540 x 960 and 1080 x 1920 and nothing is cut
// off on other shapes. Anchors stay on the real screen's edges. Rotation is not applied to widgets.

#include <vector>

#include "platform/base/Math.h"

namespace cr {

class Scene;
class Widget;

// Screen pixels, origin bottom left (as Input's positions).
struct PixelRect {
  float x = 0.0f, y = 0.0f;  // bottom-left corner
  float w = 0.0f, h = 0.0f;
  // Edges included; an empty rectangle holds nothing.
  bool Contains(Vec2 pixel) const;
};

class UiLayout {
 public:
  static inline float referenceWidth = 1080.0f;
  static inline float referenceHeight = 1920.0f;

  // Screen pixels per reference pixel for the current Screen size.
  static float ScaleFactor();
  // The widget's rectangle on the screen, from its anchor, size, pivot and transform.
  static PixelRect ScreenRectOf(const Widget& widget);
  // Screen pixels per reference pixel of this widget, its transform's scale included (for text).
  static float PixelScaleOf(const Widget& widget);
  // The enabled widgets of active objects, back to front: scene roots in creation order, each
  // tree depth first, parents before children, children in order, an object's widgets in
  // component order. The pointers are good for this frame only.
  static void DrawOrder(const Scene& scene, std::vector<Widget*>& out);

 private:
  friend class Widget;
  static void Add(Widget& widget);
  static void Remove(Widget& widget);
};

}  // namespace cr
