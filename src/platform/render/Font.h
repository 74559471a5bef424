#pragma once
// A TrueType font baked once into a glyph atlas texture (Latin-1), measured and laid out in
// pixels at any size by scaling the baked glyphs.

#include <string>
#include <string_view>
#include <vector>

namespace cr::render {

struct GlyphQuad {
  float x0, y0, x1, y1;  // pixels, y down from the baseline's line top
  float s0, t0, s1, t1;  // atlas coordinates
};

class Font {
 public:
  // Reads and bakes the file; std::runtime_error saying which file and why.
  explicit Font(const std::string& file);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // The first of DejaVu Sans Bold, DejaVu Sans that exists; empty when neither does.
  static std::string DefaultFile();

  unsigned texture() const { return texture_; }
  // Width in pixels of a line of UTF-8 text at a pixel height.
  float Measure(std::string_view utf8, float pixelHeight) const;
  // Quads of a line whose top-left is (x, y) (y grows downwards), appended to out.
  void Layout(std::string_view utf8, float pixelHeight, float x, float y, std::vector<GlyphQuad>& out) const;
  // Distance from a line's top to its baseline, and the line's height, at a pixel height.
  float ascent(float pixelHeight) const { return ascent_ * pixelHeight / kBakeHeight; }
  float lineHeight(float pixelHeight) const { return (ascent_ - descent_ + lineGap_) * pixelHeight / kBakeHeight; }

  static constexpr float kBakeHeight = 72.0f;
  static constexpr int kAtlasSize = 1024;

 private:
  struct Baked {
    unsigned short x0, y0, x1, y1;
    float xoff, yoff, xadvance;
  };
  const Baked& GlyphOf(unsigned codepoint) const;
  std::vector<Baked> glyphs_;  // code points 32..255
  float ascent_ = 0, descent_ = 0, lineGap_ = 0;
  unsigned texture_ = 0;
};

}  // namespace cr::render
