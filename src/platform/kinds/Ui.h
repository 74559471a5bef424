#pragma once
// Screen widgets: text labels, images with a fill amount, and screen controls (buttons) whose
// click event scene data wires to methods. Each widget keeps a rectangle on the screen in
// normalised units (0..1, origin at the bottom left, as touch positions are) for the renderer and
// for hit tests; there is no layout tree.

#include <string>

#include "platform/scene/Component.h"
#include "platform/base/Event.h"
#include "platform/base/Math.h"
#include "platform/data/Reflect.h"

namespace cr {

class Scene;

struct ScreenRect {
  float x = 0.0f, y = 0.0f;  // bottom-left corner
  float w = 0.0f, h = 0.0f;  // an empty rectangle is never hit

  void Reflect(FieldVisitor& v) {
    v.Field("x", x);
    v.Field("y", y);
    v.Field("w", w);
    v.Field("h", h);
  }
  // Whether a point in screen pixels (Input's convention) lies inside, for the current Screen size.
  bool ContainsPixel(Vec2 pixel) const;
};

class Widget : public Component {
 public:
  ScreenRect rect;
  void Reflect(FieldVisitor& v) override { v.Field("rect", rect); }
};

class TextLabel : public Widget {
 public:
  std::string text;
  Color color{1, 1, 1, 1};
  float fontSize = 36.0f;  // pixels at the reference screen height

  void Reflect(FieldVisitor& v) override {
    Widget::Reflect(v);
    v.Field("text", text);
    v.Field("color", color);
    v.Field("fontSize", fontSize);
  }
  void SetText(std::string value) { text = std::move(value); }
};

class Image : public Widget {
 public:
  Color color{1, 1, 1, 1};

  void Reflect(FieldVisitor& v) override {
    Widget::Reflect(v);
    v.Field("color", color);
    v.Field("fillAmount", fillAmount_);
  }
  void Validate() const override;
  // The filled part, 0..1; sets are clamped (not-a-number counts as 0).
  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float value);

 private:
  float fillAmount_ = 1.0f;
};

class ScreenControl : public Widget {
 public:
  Event<> onClick;
  bool interactable = true;

  void Reflect(FieldVisitor& v) override {
    Widget::Reflect(v);
    v.Field("interactable", interactable);
    v.Field("onClick", onClick);
  }
  // A tap on the control: runs onClick when it is active, enabled and interactable.
  bool Click();
  // Clicks the topmost (last created) clickable control under a screen pixel; null when none.
  static ScreenControl* ClickAt(Scene& scene, Vec2 pixel);
};

}  // namespace cr
