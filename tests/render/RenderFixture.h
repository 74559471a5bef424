#pragma once
// A scene drawn offscreen: an SDL offscreen surface (EGL on Mesa, no display), a renderer and a
// 540 × 960 target, shared by the tests of one program. The game's Screen is the target's size
// while a test runs, as in the window and the screenshots.

#include <gtest/gtest.h>

#include <memory>

#include "SceneFixture.h"
#include "platform/kinds/Input.h"
#include "platform/render/OffscreenTarget.h"
#include "platform/render/RenderSurface.h"
#include "platform/render/Renderer.h"

namespace cr::test {

class RenderFixture : public SceneFixture {
 protected:
  static constexpr int kWidth = 540, kHeight = 960;

  RenderFixture() { UseTargetScreen(); }
  explicit RenderFixture(Project project) : SceneFixture(std::move(project)) { UseTargetScreen(); }
  ~RenderFixture() override {
    Screen::width = oldWidth_;
    Screen::height = oldHeight_;
  }

  static void SetUpTestSuite() {
    surface_ = render::RenderSurface::Open(render::RenderSurface::Kind::Offscreen, "test", kWidth, kHeight);
    renderer_ = std::make_unique<render::Renderer>();
    target_ = std::make_unique<render::OffscreenTarget>(kWidth, kHeight);
  }
  static void TearDownTestSuite() {
    target_.reset();
    renderer_.reset();
    surface_.reset();
  }

  render::PixelImage Draw() {
    target_->Bind();
    stats_ = renderer_->Render(scene(), kWidth, kHeight);
    return target_->Read();
  }
  render::FrameContext Frame() { return render::Renderer::MakeFrame(scene(), kWidth, kHeight); }

  void UseTargetScreen() {
    Screen::width = kWidth;
    Screen::height = kHeight;
  }

  static inline std::unique_ptr<render::RenderSurface> surface_;
  static inline std::unique_ptr<render::Renderer> renderer_;
  static inline std::unique_ptr<render::OffscreenTarget> target_;
  render::FrameStats stats_;
  int oldWidth_ = Screen::width, oldHeight_ = Screen::height;
};

}  // namespace cr::test
