/*
 * Bakes a TrueType font into one single-channel atlas texture and answers text queries from the
 * baked glyph table. The constructor does all the file reading and GL uploading, so it needs a
 * current context; Measure and Layout only decode UTF-8, look glyphs up and scale them. Both walk
 * the text the same way, one advance per code point without kerning, so a measured width matches
 * the laid out line.
 */
#include "platform/render/Font.h"

#include <epoxy/gl.h>
#include <stb_truetype.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace cr::render {
namespace {
constexpr unsigned kFirst = 32, kCount = 224;

// Next code point of UTF-8 text; malformed bytes read as '?'.
unsigned NextCodepoint(std::string_view s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0) return '?';
  // The lead byte keeps its low 5, 4 or 3 bits for 1, 2 or 3 followers. For C3 A9: 0xC3 & 0x1F =
  // 3, then 3 << 6 | 0x29 = 233.
  unsigned cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // A broken sequence leaves the offending byte unread, to be decoded afresh as the next
    // character; the lead byte is already consumed, so the callers' loops still advance.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}
}  // namespace

std::string Font::DefaultFile() {
  for (const char* f : {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
    if (std::filesystem::exists(f)) return f;
  return {};
}

Font::Font(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("font " + file + " cannot be read");
  std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  stbtt_fontinfo info;
  if (!stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)))
    throw std::runtime_error("font " + file + " is not a TrueType font");
  int a = 0, d = 0, g = 0;
  stbtt_GetFontVMetrics(&info, &a, &d, &g);
  float scale = stbtt_ScaleForPixelHeight(&info, kBakeHeight);
  ascent_ = static_cast<float>(a) * scale;
  descent_ = static_cast<float>(d) * scale;
  lineGap_ = static_cast<float>(g) * scale;

  std::vector<unsigned char> pixels(static_cast<size_t>(kAtlasSize) * kAtlasSize);
  std::vector<stbtt_bakedchar> baked(kCount);
  // A positive result is the first unused row; zero or less means that not all kCount glyphs
  // fitted.
  if (stbtt_BakeFontBitmap(ttf.data(), 0, kBakeHeight, pixels.data(), kAtlasSize, kAtlasSize, kFirst, kCount,
                           baked.data()) <= 0)
    throw std::runtime_error("font " + file + " does not fit its atlas");
  for (const stbtt_bakedchar& b : baked) glyphs_.push_back({b.x0, b.y0, b.x1, b.y1, b.xoff, b.yoff, b.xadvance});

  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

Font::~Font() {
  if (texture_) glDeleteTextures(1, &texture_);
}

const Font::Baked& Font::GlyphOf(unsigned cp) const {
  // Outside 32..255 the glyph is '?', index 63 - 32 = 31. A newline ends up here too, so callers
  // split lines first.
  if (cp < kFirst || cp >= kFirst + kCount) cp = '?';
  return glyphs_[cp - kFirst];
}

float Font::Measure(std::string_view utf8, float pixelHeight) const {
  float w = 0.0f;
  for (size_t i = 0; i < utf8.size();) w += GlyphOf(NextCodepoint(utf8, i)).xadvance;
  return w * pixelHeight / kBakeHeight;
}

void Font::Layout(std::string_view utf8, float pixelHeight, float x, float y, std::vector<GlyphQuad>& out) const {
  // pen and baseline stay in baked pixels and k scales on output: at 36 pixels k is 36 / 72 = 0.5.
  const float k = pixelHeight / kBakeHeight;
  const float inv = 1.0f / static_cast<float>(kAtlasSize);
  float pen = 0.0f;
  float baseline = ascent_;
  for (size_t i = 0; i < utf8.size();) {
    const Baked& b = GlyphOf(NextCodepoint(utf8, i));
    // A space has an empty box: it adds no quad, but the pen still moves.
    if (b.x1 > b.x0) {
      float gx = pen + b.xoff, gy = baseline + b.yoff;
      out.push_back({x + gx * k, y + gy * k, x + (gx + static_cast<float>(b.x1 - b.x0)) * k,
                     y + (gy + static_cast<float>(b.y1 - b.y0)) * k, b.x0 * inv, b.y0 * inv, b.x1 * inv, b.y1 * inv});
    }
    pen += b.xadvance;
  }
}

}  // namespace cr::render
