#pragma once
// An RGBA8 picture read back from the GPU, rows top to bottom, with PNG output.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Math.h"

namespace cr::render {

class PixelImage {
 public:
  PixelImage() = default;
  PixelImage(int width, int height) : width_(width), height_(height), rgba_(static_cast<size_t>(width) * height * 4) {}

  // Reads the bound read framebuffer (rows come bottom-up from GL and are flipped here).
  static PixelImage ReadFramebuffer(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  uint8_t* data() { return rgba_.data(); }
  const uint8_t* data() const { return rgba_.data(); }
  // The colour at a pixel in screen convention: x from the left, y from the bottom; clamped inside.
  Color At(int x, int yFromBottom) const;
  // Variance of the pixels' luminance (0..1 scale): near 0 for a blank picture.
  double LumaVariance() const;
  // Writes a PNG; false when the file cannot be written.
  bool SavePng(const std::string& file) const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> rgba_;
};

}  // namespace cr::render
