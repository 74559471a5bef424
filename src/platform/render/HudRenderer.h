#pragma once
// The HUD: every active TextLabel, Image (its filled part) and ScreenControl of the scene, in
// creation order (parents before children), in screen pixels scaled from the reference screen
// height, in one draw call. Text is DejaVu Sans Bold with a soft shadow, centred in its widget's
// rectangle and shrunk to fit its width. A control covering most of the screen is a tap area and
// draws nothing of its own.

#include <memory>
#include <vector>

#include "platform/kinds/Ui.h"
#include "platform/render/Font.h"
#include "platform/render/ShaderProgram.h"

namespace cr {
class Scene;
}

namespace cr::render {

class HudRenderer {
 public:
  // Font sizes are pixels at this screen height.
  static constexpr float kReferenceHeight = 1920.0f;

  // Without a font file the HUD logs it once and draws no text.
  HudRenderer();
  ~HudRenderer();
  HudRenderer(const HudRenderer&) = delete;
  HudRenderer& operator=(const HudRenderer&) = delete;

  void Draw(const Scene& scene, int width, int height);
  int drawCalls() const { return drawCalls_; }

  // The normalised screen rectangle a widget is drawn in (origin bottom left): its own, or when
  // that is empty its nearest ancestor widget's. The one place the HUD reads widget layout.
  static ScreenRect WidgetRect(const Widget& widget);
  // The pixel height text of this font size gets on a screen `height` pixels tall.
  static float TextPixels(float fontSize, int height) { return fontSize * static_cast<float>(height) / kReferenceHeight; }
  const Font* font() const { return font_.get(); }

 private:
  void Rect(float x0, float y0, float x1, float y1, Color c, float radius);
  void Text(const TextLabel& label, const ScreenRect& r, int width, int height);

  ShaderProgram program_;
  unsigned vao_ = 0, buffer_ = 0;
  size_t capacity_ = 0;
  std::unique_ptr<Font> font_;
  std::vector<float> verts_;
  std::vector<GlyphQuad> glyphs_;
  int drawCalls_ = 0;
};

}  // namespace cr::render
