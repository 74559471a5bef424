#pragma once
// Screen widgets: text labels, images with a fill amount, and screen controls (buttons) whose
// click event scene data wires to methods.
//
// A widget is placed by its object's transform, anchored to the screen: `anchor` is a point on the
// screen (0..1, origin bottom left, as touch positions are), the transform's world position (x, y)
// is the offset from it in reference pixels, and `size` (reference pixels) times the transform's
// world scale is the rectangle, placed around its `pivot` (0..1 inside the rectangle). Moving or
// scaling a parent therefore moves and scales the widgets below it. UiLayout turns this into
// screen pixels.

#include <string>

#include "platform/scene/Component.h"
#include "platform/base/Event.h"
#include "platform/base/Math.h"
#include "platform/data/Reflect.h"

namespace cr {

class Scene;

class Widget : public Component {
 public:
  Vec2 anchor{0.5f, 0.5f};   // on the screen, 0..1
  Vec2 size{100.0f, 100.0f};  // reference pixels, before the transform's scale
  Vec2 pivot{0.5f, 0.5f};     // the point of the rectangle that sits at the anchor + position

  void Reflect(FieldVisitor& v) override {
    v.Field("anchor", anchor);
    v.Field("size", size);
    v.Field("pivot", pivot);
  }
  void Validate() const override;
  // Enabled widgets of active objects are what the layout draws and hit-tests.
  void OnEnable() override;
  void OnDisable() override;
};

class TextLabel : public Widget {
 public:
  std::string text;
  Color color{1, 1, 1, 1};
  float fontSize = 36.0f;  // reference pixels, scaled as the rectangle is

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
  // The filled part, 0..1, from the left edge; sets are clamped (not-a-number counts as 0).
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
  // Clicks the topmost clickable control (the last in draw order) whose screen rectangle holds the
  // pixel; null when none does. Other widgets do not stop a press.
  static ScreenControl* ClickAt(Scene& scene, Vec2 pixel);
  // Hands every finger that went down this frame, in list order, to ClickAt. The engine calls it
  // right after the input refresh, before the frame's Starts.
  static void RoutePresses(Scene& scene);
};

}  // namespace cr
