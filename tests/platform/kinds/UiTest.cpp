#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "platform/kinds/Input.h"
#include "platform/scene/Registry.h"
#include "platform/kinds/Ui.h"

namespace cr::test {
namespace {

std::vector<std::string> g_clicks;

// Stands for the game-state component whose methods the screens' controls call.
class ClickTarget : public Component {
 public:
  std::string label = "target";
  void StartGame() { g_clicks.push_back(label + ".StartGame"); }
};
CR_COMPONENT(ClickTarget) { r.Method("StartGame", &ClickTarget::StartGame); }

// Wires a listener the way scene data does: target component and method name.
void Wire(Event<>& event, ClickTarget* target, const char* method) {
  const MethodInfo* m = target->type().FindMethods(method).at(0);
  event.listeners.push_back({Ref<Component>(target), method, m->call});
}

class UiTest : public SceneFixture {
 protected:
  UiTest() : oldWidth_(Screen::width), oldHeight_(Screen::height) {
    g_clicks.clear();
    Screen::width = 1000;
    Screen::height = 2000;
  }
  ~UiTest() override {
    Screen::width = oldWidth_;
    Screen::height = oldHeight_;
  }
  ScreenControl* Button(const char* name, ScreenRect rect, ClickTarget* target) {
    auto* b = Create(name)->AddComponent<ScreenControl>();
    b->rect = rect;
    Wire(b->onClick, target, "StartGame");
    return b;
  }
  int oldWidth_, oldHeight_;
};

TEST_F(UiTest, FillAmountIsClampedOnSet) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float set, read;
  } cases[] = {{0.25f, 0.25f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {-0.5f, 0.0f},
               {1.7f, 1.0f},   {inf, 1.0f},  {-inf, 0.0f}, {std::nanf(""), 0.0f}};
  Image* img = Create("fill")->AddComponent<Image>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    img->SetFillAmount(c.set);
    EXPECT_EQ(img->fillAmount(), c.read);
  }
}

TEST_F(UiTest, SceneDataFillAmountOutsideTheRangeIsRefused) {
  Image img;
  EXPECT_NO_THROW(img.Validate());
  // What the loader would write through the field list.
  struct Writer : FieldVisitor {
    float value;
    void Visit(const char* name, float& v) override {
      if (std::string(name) == "fillAmount") v = value;
    }
    void Visit(const char*, bool&) override {}
    void Visit(const char*, int&) override {}
    void Visit(const char*, std::string&) override {}
    void Visit(const char*, Vec2&) override {}
    void Visit(const char*, Vec3&) override {}
    void Visit(const char*, Color&) override {}
    void Visit(const char*, AnimationCurve&) override {}
    void Visit(const char*, Gradient&) override {}
    void Visit(const char*, LayerMask&) override {}
    void VisitEnum(const char*, int&, const std::vector<std::string>&) override {}
    void VisitList(const char*, ListProxy&) override {}
    void VisitRecord(const char*, RecordProxy&) override {}
    void VisitRef(const char*, RefProxy&) override {}
    void VisitAsset(const char*, AssetProxy&) override {}
    void VisitEvent(const char*, EventBase&) override {}
  } writer;
  writer.value = 1.5f;
  img.Reflect(writer);
  EXPECT_EQ(img.fillAmount(), 1.5f);
  try {
    img.Validate();
    ADD_FAILURE() << "accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()).rfind("fillAmount: must lie in 0..1", 0), 0u) << e.what();
  }
}

TEST_F(UiTest, ClickRunsWiredAndCodeListeners) {
  auto* target = Create("GameManager")->AddComponent<ClickTarget>();
  ScreenControl* start = Button("StartButton", {0, 0, 1, 1}, target);
  int codeCalls = 0;
  start->onClick.AddListener([&] { ++codeCalls; });
  EXPECT_TRUE(start->Click());
  EXPECT_EQ(g_clicks, (std::vector<std::string>{"target.StartGame"}));
  EXPECT_EQ(codeCalls, 1);
}

TEST_F(UiTest, HiddenDisabledOrLockedControlsIgnoreClicks) {
  struct Case {
    const char* what;
    void (*spoil)(ScreenControl&);
  } cases[] = {
      {"inactive object", [](ScreenControl& b) { b.gameObject()->SetActive(false); }},
      {"inactive parent",
       [](ScreenControl& b) {
         b.transform()->SetParent(b.scene()->CreateObject("screen")->transform());
         b.transform()->parent()->gameObject()->SetActive(false);
       }},
      {"disabled", [](ScreenControl& b) { b.SetEnabled(false); }},
      {"not interactable", [](ScreenControl& b) { b.interactable = false; }},
  };
  auto* target = Create("GameManager")->AddComponent<ClickTarget>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenControl* b = Button("b", {0, 0, 1, 1}, target);
    c.spoil(*b);
    EXPECT_FALSE(b->Click());
    EXPECT_EQ(ScreenControl::ClickAt(scene(), {500, 1000}), nullptr);
  }
  EXPECT_TRUE(g_clicks.empty());

  // A listener whose target was destroyed is skipped.
  ScreenControl* b = Button("b", {0, 0, 1, 1}, target);
  scene().DestroyImmediate(target->gameObject());
  EXPECT_TRUE(b->Click());
  EXPECT_TRUE(g_clicks.empty());
}

TEST_F(UiTest, ClickAtPicksTheTopmostControlUnderThePixel) {
  auto* low = Create("low")->AddComponent<ClickTarget>();
  auto* high = Create("high")->AddComponent<ClickTarget>();
  low->label = "low";
  high->label = "high";
  Button("full", {0, 0, 1, 1}, low);
  ScreenControl* top = Button("bottomStrip", {0.25f, 0.0f, 0.5f, 0.1f}, high);  // 250..750 x 0..200 px

  struct Case {
    Vec2 pixel;
    const char* clicked;
  } cases[] = {{{500, 100}, "high.StartGame"},  {{250, 200}, "high.StartGame"}, {{249, 100}, "low.StartGame"},
               {{500, 201}, "low.StartGame"}, {{999, 1999}, "low.StartGame"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pixel.x << "," << c.pixel.y);
    g_clicks.clear();
    ASSERT_NE(ScreenControl::ClickAt(scene(), c.pixel), nullptr);
    EXPECT_EQ(g_clicks, (std::vector<std::string>{c.clicked}));
  }
  EXPECT_EQ(ScreenControl::ClickAt(scene(), {1001, 10}), nullptr);  // off the screen
  top->gameObject()->SetActive(false);
  g_clicks.clear();
  ScreenControl::ClickAt(scene(), {500, 100});
  EXPECT_EQ(g_clicks, (std::vector<std::string>{"low.StartGame"}));
}

}  // namespace
}  // namespace cr::test
