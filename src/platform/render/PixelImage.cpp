/*
 * Holds RGBA bytes with the top row first: ReadFramebuffer turns the picture over once, and At and
 * SavePng rely on that order.
 */
#include "platform/render/PixelImage.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>

namespace cr::render {

PixelImage PixelImage::ReadFramebuffer(int width, int height) {
  PixelImage img(width, height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba_.data());
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> tmp(row);
  // OpenGL delivers the bottom row first, so rows are swapped in pairs. With height 5, rows 0 and
  // 4 and rows 1 and 3 change places and row 2 stays.
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = img.rgba_.data() + static_cast<size_t>(y) * row;
    uint8_t* b = img.rgba_.data() + static_cast<size_t>(height - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  return img;
}

// Positions outside are clamped to the nearest edge pixel, so the image needs at least one pixel.
Color PixelImage::At(int x, int yFromBottom) const {
  x = std::clamp(x, 0, width_ - 1);
  int y = std::clamp(height_ - 1 - yFromBottom, 0, height_ - 1);
  const uint8_t* p = rgba_.data() + (static_cast<size_t>(y) * width_ + x) * 4;
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

double PixelImage::LumaVariance() const {
  const size_t n = static_cast<size_t>(width_) * height_;
  if (n == 0) return 0.0;
  double sum = 0.0, sq = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = rgba_.data() + i * 4;
    double l = (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255.0;
    sum += l;
    sq += l * l;
  }
  double mean = sum / static_cast<double>(n);
  // Mean of the squares minus square of the mean: one colour gives about 0, half black and half
  // white gives 0.5 - 0.25 = 0.25.
  return sq / static_cast<double>(n) - mean * mean;
}

bool PixelImage::SavePng(const std::string& file) const {
  // This flag is global to the library, so it is set before each write.
  stbi_flip_vertically_on_write(0);
  return stbi_write_png(file.c_str(), width_, height_, 4, rgba_.data(), width_ * 4) != 0;
}

}  // namespace cr::render
