#pragma once
// A framebuffer of its own size to draw a frame into (multisampled, resolved for reading), so a
// screenshot has exactly the size asked for whatever the window is.

#include "platform/render/PixelImage.h"

namespace cr::render {

class OffscreenTarget {
 public:
  // Needs a current GL context; std::runtime_error when the driver refuses the framebuffer.
  OffscreenTarget(int width, int height, int samples = 4);
  ~OffscreenTarget();
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  // Makes it the draw target.
  void Bind() const;
  // Resolves the samples and reads the picture back.
  PixelImage Read() const;

 private:
  int width_, height_;
  unsigned fbo_ = 0, color_ = 0, depth_ = 0;
  unsigned resolveFbo_ = 0, resolveColor_ = 0;
};

}  // namespace cr::render
