/*
 * Checks the screen widgets: how controls take clicks, where widgets land in pixels, in what order
 * they draw, and how an image limits its fill. Clicks come in three ways: Click on the control,
 * ClickAt with a pixel, and Input taps that a frame hands on. Wired listeners write to the shared
 * list g_clicks, which the fixture empties before each test. The fixture also sets the static
 * screen size to 1080 by 1920, where one reference pixel is one screen pixel, and puts the old
 * size back afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "platform/kinds/Input.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/kinds/Ui.h"
#include "platform/kinds/UiLayout.h"
#include "platform/time/Routine.h"

namespace cr::test {
namespace {

// Clicks received by ClickTarget, in order, as the target's label and the method. Tests that
// compare several clicks in a row empty it between them.
std::vector<std::string> g_clicks;

// Stands for the game-state component whose methods the screens' controls call.
class ClickTarget : public Component {
 public:
  // Tells targets apart in g_clicks when a test has more than one.
  std::string label = "target";
  void StartGame() { g_clicks.push_back(label + ".StartGame"); }
};
// Registers the method under its name, which is what lets Wire find it through the type.
CR_COMPONENT(ClickTarget) { r.Method("StartGame", &ClickTarget::StartGame); }

// Wires a listener the way scene data does: target component and method name.
void Wire(Event<>& event, ClickTarget* target, const char* method) {
  // Looking up with at(0) makes a name that is not registered throw here, instead of leaving a
  // listener that does nothing.
  const MethodInfo* m = target->type().FindMethods(method).at(0);
  // The listener refers to its target through a Ref, so it can tell when the target has been
  // destroyed.
  event.listeners.push_back({Ref<Component>(target), method, m->call});
}

class UiTest : public SceneFixture {
 protected:
  // The old size is saved in the initializer list, before the body overwrites it. Screen is
  // static, so without the restore in the destructor later tests would run with this size.
  UiTest() : oldWidth_(Screen::width), oldHeight_(Screen::height) {
    g_clicks.clear();
    Screen::width = 1080;
    Screen::height = 1920;
  }
  ~UiTest() override {
    Screen::width = oldWidth_;
    Screen::height = oldHeight_;
  }
  // A control anchored at the bottom-left corner, its rectangle given in reference pixels.
  ScreenControl* Button(const char* name, Vec2 corner, Vec2 size, ClickTarget* target, Transform* parent = nullptr) {
    auto* b = Create(name, parent)->AddComponent<ScreenControl>();
    // With anchor and pivot both at 0,0 the local position is the lower-left corner itself, so
    // corner and size can be read directly as the clickable area.
    b->anchor = {0, 0};
    b->pivot = {0, 0};
    b->size = size;
    b->transform()->SetLocalPosition({corner.x, corner.y, 0});
    Wire(b->onClick, target, "StartGame");
    return b;
  }
  ScreenControl* FullScreen(const char* name, ClickTarget* target) { return Button(name, {0, 0}, {1080, 1920}, target); }
  int oldWidth_, oldHeight_;
};

TEST_F(UiTest, FillAmountIsClampedOnSet) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct Case {
    // Infinities go to the nearer end. NaN must read as 0, which std::clamp alone would not give:
    // its comparisons are false for NaN and it would pass through.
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
    // The value written to fillAmount. The other overloads do nothing, so Reflect changes no other
    // field.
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
  // Reflect hands out the field by reference, which goes round the clamp in SetFillAmount. The 1.5
  // therefore stays in the field, and Validate is what has to refuse it.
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
  ScreenControl* start = FullScreen("StartButton", target);
  int codeCalls = 0;
  start->onClick.AddListener([&] { ++codeCalls; });
  // Listeners wired from data and those added in code hang on the same event, and one click runs
  // both kinds once.
  EXPECT_TRUE(start->Click());
  EXPECT_EQ(g_clicks, (std::vector<std::string>{"target.StartGame"}));
  EXPECT_EQ(codeCalls, 1);
}

TEST_F(UiTest, HiddenDisabledOrLockedControlsIgnoreClicks) {
  struct Case {
    const char* what;
    // Puts the control into one state in which it must not react.
    void (*spoil)(ScreenControl&);
  } cases[] = {
      {"inactive object", [](ScreenControl& b) { b.gameObject()->SetActive(false); }},
      {"inactive parent",
       [](ScreenControl& b) {
         // The control itself stays active here; only its new parent is switched off, so the check
         // must look up the hierarchy.
         b.transform()->SetParent(b.scene()->CreateObject("screen")->transform());
         b.transform()->parent()->gameObject()->SetActive(false);
       }},
      {"disabled", [](ScreenControl& b) { b.SetEnabled(false); }},
      {"not interactable", [](ScreenControl& b) { b.interactable = false; }},
      {"waiting to be destroyed", [](ScreenControl& b) { b.scene()->Destroy(b.gameObject()); }},
  };
  auto* target = Create("GameManager")->AddComponent<ClickTarget>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Controls of earlier cases stay in the scene under the same name, but they are still spoiled
    // and so cannot catch this case's tap.
    ScreenControl* b = FullScreen("b", target);
    c.spoil(*b);
    // Destroy is deferred, so that control still exists at this point. The direct Click is not
    // checked for it, but a press by pixel must already pass it by.
    if (std::string(c.what) != "waiting to be destroyed") {
      EXPECT_FALSE(b->Click());
    }
    EXPECT_EQ(ScreenControl::ClickAt(scene(), {500, 1000}), nullptr);
    // The same press again, this time through the input and the frame loop. Any click that gets
    // through shows up in g_clicks after the loop.
    Input::Tap({500, 1000});
    Tick(2);
  }
  EXPECT_TRUE(g_clicks.empty());

  // A listener whose target was destroyed is skipped.
  ScreenControl* b = FullScreen("b", target);
  scene().DestroyImmediate(target->gameObject());
  // The result says that the control took the click, not that a listener ran: it is true although
  // the one target is gone.
  EXPECT_TRUE(b->Click());
  EXPECT_TRUE(g_clicks.empty());
}

TEST_F(UiTest, ThePressGoesToTheLastControlInDrawOrderUnderIt) {
  // One target for each control, so that the label in g_clicks shows which control won.
  auto* low = Create("low")->AddComponent<ClickTarget>();
  auto* high = Create("high")->AddComponent<ClickTarget>();
  auto* late = Create("late")->AddComponent<ClickTarget>();
  low->label = "low";
  high->label = "high";
  late->label = "late";
  GameObject* screen = Create("Screen");
  // Draw order follows the hierarchy and not the time of creation: the whole Screen tree comes
  // first and the strip, a later root, after it.
  Button("full", {0, 0}, {1080, 1920}, low, screen->transform());
  Button("strip", {270, 0}, {540, 192}, high);  // a later root: drawn over the whole screen tree
  // Made last, but inside the first tree: drawn under the strip, over the full-screen control.
  Button("corner", {0, 1800}, {100, 100}, late, screen->transform());

  struct Case {
    Vec2 pixel;
    // The strip covers x from 270 to 810 and y from 0 to 192. Its edges count, so (270, 192) hits
    // it, while one pixel further, at x = 269 or y = 193, the press falls through to the
    // full-screen control.
    const char* clicked;
  } cases[] = {{{540, 100}, "high.StartGame"}, {{270, 192}, "high.StartGame"}, {{269, 100}, "low.StartGame"},
               {{540, 193}, "low.StartGame"},  {{50, 1850}, "late.StartGame"}, {{1079, 1919}, "low.StartGame"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pixel.x << "," << c.pixel.y);
    g_clicks.clear();
    ASSERT_NE(ScreenControl::ClickAt(scene(), c.pixel), nullptr);
    EXPECT_EQ(g_clicks, (std::vector<std::string>{c.clicked}));
  }
  EXPECT_EQ(ScreenControl::ClickAt(scene(), {1081, 10}), nullptr);  // off the screen
  // Child 0 is the full-screen control, the first made under Screen. The pixel (50, 100) lies
  // outside both the strip and the corner, so nothing else can take the press.
  screen->transform()->GetChild(0)->gameObject()->SetActive(false);
  g_clicks.clear();
  ScreenControl::ClickAt(scene(), {50, 100});
  EXPECT_TRUE(g_clicks.empty()) << "a hidden control takes nothing";
}

// Logs when a click arrives against the frame's other stages.
class FrameProbe : public Component {
 public:
  // Static, so it is shared by all probes and outlives them; the test clears it before it starts.
  static inline std::vector<std::string> log;
  int clicks = 0;
  // The click count at the last fixed step, so that only the first step after a click is logged.
  int stepSeen = 0;
  void Start() override { log.push_back(clicks ? "start after click" : "start before click"); }
  void FixedUpdate() override {
    if (clicks > stepSeen) log.push_back("fixed step after click");
    stepSeen = clicks;
  }
  void Click() {
    ++clicks;
    log.push_back("click " + std::to_string(Time::frameCount));
    StartCoroutine(ShowLater());
  }
  Routine ShowLater() {
    // A wait of zero still gives up the rest of the frame: the line after it runs in the next one.
    co_await WaitSeconds{0.0f};
    log.push_back("shown " + std::to_string(Time::frameCount));
  }
};
CR_COMPONENT(FrameProbe) { r.Method("Click", &FrameProbe::Click); }

TEST_F(UiTest, TapsAndClicksReachControlsRightAfterTheInputRefresh) {
  FrameProbe::log.clear();
  GameObject* go = Create("Start");
  auto* b = go->AddComponent<ScreenControl>();
  b->anchor = {0.5f, 0.5f};
  b->size = {400, 200};
  auto* probe = go->AddComponent<FrameProbe>();
  const MethodInfo* m = probe->type().FindMethods("Click").at(0);
  b->onClick.listeners.push_back({Ref<Component>(probe), "Click", m->call});
  const float step = Time::fixedDeltaTime;  // one physics step per frame

  // The first frame also runs Start, which is why the log opens with "start before click".
  Input::Tap({10, 10});  // misses
  Tick(1, step);
  EXPECT_EQ(probe->clicks, 0);
  // A bot's tap between frames (press and release before the next frame) lands on the control.
  Input::Tap({540, 960});
  // The tap is handled in the coming frame, whose number is one above the current count. It is
  // noted now because Tick moves the count on.
  const int tapFrame = Time::frameCount + 1;
  Tick(3, step);
  // A desktop click held down counts once.
  Input::Down(0, {540, 960});
  const int pressFrame = Time::frameCount + 1;
  // The button stays down for three frames and must give one click, in the first of them. The
  // release afterwards adds none, or the log would have an extra entry.
  Tick(3, step);
  Input::Up(0, {540, 960});
  Tick(1, step);
  // In each click's frame the click comes before the fixed step, and the coroutine it started
  // finishes one frame later.
  EXPECT_EQ(FrameProbe::log, (std::vector<std::string>{"start before click", "click " + std::to_string(tapFrame),
                                                        "fixed step after click",
                                                        "shown " + std::to_string(tapFrame + 1),
                                                        "click " + std::to_string(pressFrame),
                                                        "fixed step after click",
                                                        "shown " + std::to_string(pressFrame + 1)}));
}

TEST_F(UiTest, WidgetsArePlacedByTheirTransformAnchoredToTheScreen) {
  GameObject* bar = Create("Bar");
  auto* marker = Create("Marker", bar->transform())->AddComponent<Image>();
  marker->anchor = {0.5f, 1.0f};  // top middle
  marker->size = {40, 20};
  marker->pivot = {0.5f, 0.5f};
  // The bar has no widget of its own, yet its offset of -100 still moves the marker below it.
  bar->transform()->SetLocalPosition({0, -100, 0});

  struct Case {
    const char* what;
    int width, height;
    Vec3 markerPosition;
    float parentScale;
    // For the first case, the anchor is at (540, 1920) and the bar lowers it to 1820. The centred
    // pivot takes off half of 40 by 20, which gives (520, 1810). With a parent scale of 1.1 the
    // marker's offset becomes -330 and its size 44 by 22, while the bar's own -100 stays as it is.
    PixelRect expected;
  } cases[] = {
      {"at the bar's middle", 1080, 1920, {0, 0, 0}, 1, {520, 1810, 40, 20}},
      {"moved by its position", 1080, 1920, {-300, 0, 0}, 1, {220, 1810, 40, 20}},
      {"half the reference screen: half of everything", 540, 960, {-300, 0, 0}, 1, {110, 905, 20, 10}},
      {"a wider screen fits by height, anchors stay on its edges", 2160, 1920, {-300, 0, 0}, 1,
       {760, 1810, 40, 20}},
      {"the parent's scale scales size and offset", 1080, 1920, {-300, 0, 0}, 1.1f,
       {540 - 330 - 22, 1820 - 11, 44, 22}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case sets the screen size, position and scale afresh, so none depends on the one
    // before.
    Screen::width = c.width;
    Screen::height = c.height;
    marker->transform()->SetLocalPosition(c.markerPosition);
    bar->transform()->SetLocalScale(Vec3::one() * c.parentScale);
    PixelRect r = UiLayout::ScreenRectOf(*marker);
    EXPECT_NEAR(r.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(r.y, c.expected.y, 1e-3f);
    EXPECT_NEAR(r.w, c.expected.w, 1e-3f);
    EXPECT_NEAR(r.h, c.expected.h, 1e-3f);
    // The marker is 20 high in reference pixels, so its height on screen over 20 is the full
    // scale, from screen and parents together: 10 gives 0.5 and 22 gives 1.1.
    EXPECT_NEAR(UiLayout::PixelScaleOf(*marker), c.expected.h / 20.0f, 1e-5f);
  }
}

TEST_F(UiTest, DrawOrderIsTheHierarchyOfActiveObjects) {
  GameObject* a = Create("A");
  GameObject* b = Create("B");
  auto* aLabel = a->AddComponent<TextLabel>();
  auto* bImage = b->AddComponent<Image>();
  GameObject* child = Create("Child", a->transform());
  auto* childLabel = child->AddComponent<TextLabel>();
  auto* childImage = child->AddComponent<Image>();
  std::vector<Widget*> order;
  UiLayout::DrawOrder(scene(), order);
  // A parent comes before its children, a root's whole tree before the next root, and widgets on
  // one object in the order they were added.
  EXPECT_EQ(order, (std::vector<Widget*>{aLabel, childLabel, childImage, bImage}));

  childImage->SetEnabled(false);
  b->SetActive(false);
  // The same vector is passed again and must be refilled, not appended to. Switching off one
  // widget leaves its neighbour on the object in the list, while an inactive object drops out.
  UiLayout::DrawOrder(scene(), order);
  EXPECT_EQ(order, (std::vector<Widget*>{aLabel, childLabel}));

  // Back on, a sibling moved in front, a root moved into a tree, one waiting to be destroyed.
  childImage->SetEnabled(true);
  b->SetActive(true);
  auto* frontImage = Create("Front", a->transform())->AddComponent<Image>();
  // Front now comes before Child, but still after the label on their parent.
  frontImage->transform()->SetSiblingIndex(0);
  UiLayout::DrawOrder(scene(), order);
  EXPECT_EQ(order, (std::vector<Widget*>{aLabel, frontImage, childLabel, childImage, bImage}));
  b->transform()->SetParent(frontImage->transform());
  // Child is only marked for destruction and no frame has run, yet both its widgets must be left
  // out at once. B's image now follows its new parent's.
  scene().Destroy(child);
  UiLayout::DrawOrder(scene(), order);
  EXPECT_EQ(order, (std::vector<Widget*>{aLabel, frontImage, bImage}));
}

}  // namespace
}  // namespace cr::test
