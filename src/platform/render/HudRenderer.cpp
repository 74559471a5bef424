/*
 * Turns the scene's widgets into one triangle list and draws it over the picture. Draw takes the
 * widgets in UiLayout's order and has Rect and Text append vertices to verts_, then uploads and
 * draws the lot. With the depth test off, the order in verts_ is the painting order, so whatever
 * must lie beneath is appended first. A shape number in each vertex lets a single shader serve
 * rectangles and glyphs, which is what makes one draw call enough.
 */
#include "platform/render/HudRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/base/Log.h"
#include "platform/kinds/Input.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace cr::render {
namespace {
// Maps pixels with the origin at the bottom left to clip space: on a screen 1920 wide, x = 960
// gives 960 / 1920 * 2 - 1 = 0.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
void main() {
  vUv = aUv;
  vColor = aColor;
  vShape = aShape;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";
// Shape x: 0 solid, 1 glyph, 2 rounded rectangle (uv: pixels from its centre, yz: half size, w: radius).
const char* kFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
uniform sampler2D uAtlas;
out vec4 outColor;
void main() {
  float a = 1.0;
  if (vShape.x > 1.5) {
    vec2 q = abs(vUv) - vShape.yz + vShape.w;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.w;
    a = clamp(0.5 - d, 0.0, 1.0);
  } else if (vShape.x > 0.5) {
    a = texture(uAtlas, vUv).r;
  }
  outColor = vec4(vColor.rgb, vColor.a * a);
}
)";
// Position 2, uv 2, colour 4, shape 4. The attribute sizes in the constructor and both vertex
// inserts must add up to this.
constexpr int kFloatsPerVertex = 12;
// Corner radii and the button's drop shadow, in reference pixels.
constexpr float kImageRadius = 10.0f, kControlRadius = 28.0f;
const Vec2 kControlShadowOffset{3.0f, -8.0f};
const Color kControlColor{1.0f, 0.6f, 0.12f, 0.95f};
const Color kDisabledControlColor{0.55f, 0.55f, 0.58f, 0.85f};

// Written as a negation so that a NaN size counts as empty too.
bool Empty(const PixelRect& r) { return !(r.w > 0.0f && r.h > 0.0f); }
}  // namespace

HudRenderer::HudRenderer() : program_("hud", kVertex, kFragment) {
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &buffer_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  const int sizes[4] = {2, 2, 4, 4};
  size_t offset = 0;
  for (GLuint a = 0; a < 4; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, kFloatsPerVertex * sizeof(float), reinterpret_cast<void*>(offset));
    offset += static_cast<size_t>(sizes[a]) * sizeof(float);
  }
  glBindVertexArray(0);
  std::string file = Font::DefaultFile();
  // Font's own exceptions are caught here as well, so a damaged file also leaves font_ null, which
  // Text and Draw check for.
  try {
    if (file.empty()) throw std::runtime_error("no DejaVu Sans font installed (fonts-dejavu-core)");
    font_ = std::make_unique<Font>(file);
  } catch (const std::exception& e) {
    Log::Error("HUD text is off: {}", e.what());
  }
}

HudRenderer::~HudRenderer() {
  glDeleteVertexArrays(1, &vao_);
  glDeleteBuffers(1, &buffer_);
}

// The uv of a rectangle is the offset from its centre, which the fragment shader turns into a
// distance from the rounded edge. The radius is held to the half size: 28 on a 100 x 30 button
// becomes min(28, 50, 15) = 15, making the short ends half circles.
void HudRenderer::Rect(float x0, float y0, float x1, float y1, Color c, float radius) {
  float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f, hx = (x1 - x0) * 0.5f, hy = (y1 - y0) * 0.5f;
  float shape = radius > 0.0f ? 2.0f : 0.0f;
  radius = std::min({radius, hx, hy});
  auto v = [&](float x, float y) {
    verts_.insert(verts_.end(), {x, y, x - cx, y - cy, c.r, c.g, c.b, c.a, shape, hx, hy, radius});
  };
  v(x0, y0), v(x1, y0), v(x1, y1), v(x0, y0), v(x1, y1), v(x0, y1);
}

void HudRenderer::Text(const TextLabel& label, const PixelRect& r) {
  if (!font_ || label.text.empty() || Empty(r)) return;
  float px = UiLayout::PixelScaleOf(label) * label.fontSize;
  if (!(px > 0.0f)) return;
  // Lines split at '\n', each centred; the block is centred in the rectangle and shrunk to fit.
  std::vector<std::string_view> lines;
  // The lines are views into label.text, so no text is copied. Blank lines are kept and take up
  // height; a trailing newline adds one.
  std::string_view rest = label.text;
  for (size_t nl; (nl = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(nl + 1)) lines.push_back(rest.substr(0, nl));
  lines.push_back(rest);
  float widest = 0.0f;
  for (auto l : lines) widest = std::max(widest, font_->Measure(l, px));
  if (widest > r.w * 0.96f && widest > 0.0f) px *= r.w * 0.96f / widest;
  float lineH = font_->lineHeight(px);
  float blockH = lineH * static_cast<float>(lines.size());
  // Done after the width fit; it can only shrink px further, so the lines still fit across.
  if (blockH > r.h && blockH > 0.0f) {
    px *= r.h / blockH;
    lineH = font_->lineHeight(px);
    blockH = lineH * static_cast<float>(lines.size());
  }
  const float cx = r.x + r.w * 0.5f, cy = r.y + r.h * 0.5f;
  float top = cy + blockH * 0.5f;  // screen y grows upwards
  Color shadow{0.0f, 0.0f, 0.0f, 0.35f * label.color.a};
  float off = std::max(1.0f, px * 0.05f);
  for (size_t i = 0; i < lines.size(); ++i) {
    float lw = font_->Measure(lines[i], px);
    glyphs_.clear();
    // Layout works downwards from a line's top; flip into screen space below.
    font_->Layout(lines[i], px, cx - lw * 0.5f, 0.0f, glyphs_);
    float lineTop = top - lineH * static_cast<float>(i) - (lineH - font_->lineHeight(px)) * 0.5f;
    // The shadow's quads go in before the text's so that the text covers them.
    for (int pass = 0; pass < 2; ++pass) {
      Color c = pass == 0 ? shadow : label.color;
      float dx = pass == 0 ? off : 0.0f, dy = pass == 0 ? -off : 0.0f;
      for (const GlyphQuad& g : glyphs_) {
        // Flipping swaps top and bottom: g.y1, the glyph's lower edge, becomes y0 and therefore
        // goes with t1.
        float x0 = g.x0 + dx, x1 = g.x1 + dx, y0 = lineTop - g.y1 + dy, y1 = lineTop - g.y0 + dy;
        auto v = [&](float x, float y, float s, float t) {
          verts_.insert(verts_.end(), {x, y, s, t, c.r, c.g, c.b, c.a, 1.0f, 0.0f, 0.0f, 0.0f});
        };
        v(x0, y0, g.s0, g.t1), v(x1, y0, g.s1, g.t1), v(x1, y1, g.s1, g.t0);
        v(x0, y0, g.s0, g.t1), v(x1, y1, g.s1, g.t0), v(x0, y1, g.s0, g.t0);
      }
    }
  }
}

void HudRenderer::Draw(const Scene& scene) {
  drawCalls_ = 0;
  verts_.clear();
  UiLayout::DrawOrder(scene, order_);
  for (const Widget* w : order_) {
    const PixelRect r = UiLayout::ScreenRectOf(*w);
    const float k = UiLayout::PixelScaleOf(*w);
    if (const auto* img = dynamic_cast<const Image*>(w)) {
      // The bar is cut from the right and the remaining part gets its own rounded corners: 0.25 of
      // a 400 pixel image is a 100 pixel bar.
      if (!Empty(r) && img->fillAmount() > 0.0f)
        Rect(r.x, r.y, r.x + r.w * img->fillAmount(), r.y + r.h, img->color, kImageRadius * k);
    } else if (const auto* sc = dynamic_cast<const ScreenControl*>(w)) {
      if (!Empty(r)) {
        const float dx = kControlShadowOffset.x * k, dy = kControlShadowOffset.y * k;
        Rect(r.x + dx, r.y + dy, r.x + r.w + dx, r.y + r.h + dy, Color{0, 0, 0, 0.22f}, kControlRadius * k);
        Rect(r.x, r.y, r.x + r.w, r.y + r.h, sc->interactable ? kControlColor : kDisabledControlColor, kControlRadius * k);
      }
    } else if (const auto* t = dynamic_cast<const TextLabel*>(w)) {
      Text(*t, r);
    }
  }
  // Drops the widget pointers so that none is kept beyond this call.
  order_.clear();
  if (verts_.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  size_t bytes = verts_.size() * sizeof(float);
  if (bytes > capacity_) capacity_ = std::max(bytes, capacity_ * 2);
  // Passing null gives the buffer fresh storage, so the driver need not wait for a draw still
  // reading the old contents.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), verts_.data());
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha uses GL_ONE so that an opaque target stays opaque: a half transparent pixel gives 0.5 +
  // 1 * 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  program_.Use();
  // Widgets are laid out on Screen's pixels; the viewport maps them onto the target.
  glUniform2f(program_.Uniform("uScreen"), static_cast<float>(Screen::width), static_cast<float>(Screen::height));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, font_ ? font_->texture() : 0);
  glUniform1i(program_.Uniform("uAtlas"), 0);
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts_.size() / kFloatsPerVertex));
  ++drawCalls_;
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

}  // namespace cr::render
