#pragma once
// The HUD: the widgets UiLayout lists (TextLabel, Image's filled part, ScreenControl as a button),
// back to front in its draw order, each in its UiLayout::ScreenRectOf rectangle, in one draw call.
// Text is DejaVu Sans Bold with a soft shadow, PixelScaleOf x fontSize high, centred in its
// widget's rectangle and shrunk to fit it.

#include <memory>
#include <vector>

#include "platform/kinds/Ui.h"
#include "platform/kinds/UiLayout.h"
#include "platform/render/Font.h"
#include "platform/render/ShaderProgram.h"

namespace cr {
class Scene;
}

namespace cr::render {

class HudRenderer {
 public:
  // Without a font file the HUD logs it once and draws no text.
  HudRenderer();
  ~HudRenderer();
  HudRenderer(const HudRenderer&) = delete;
  HudRenderer& operator=(const HudRenderer&) = delete;

  // Draws the HUD over the bound target's viewport. Widgets are laid out on Screen's size (what the
  // game and its input see), which the window and the screenshots keep equal to the target's.
  void Draw(const Scene& scene);
  int drawCalls() const { return drawCalls_; }

  const Font* font() const { return font_.get(); }

 private:
  void Rect(float x0, float y0, float x1, float y1, Color c, float radius);
  void Text(const TextLabel& label, const PixelRect& r);

  ShaderProgram program_;
  unsigned vao_ = 0, buffer_ = 0;
  size_t capacity_ = 0;
  std::unique_ptr<Font> font_;
  std::vector<float> verts_;
  std::vector<GlyphQuad> glyphs_;
  std::vector<Widget*> order_;
  int drawCalls_ = 0;
};

}  // namespace cr::render
