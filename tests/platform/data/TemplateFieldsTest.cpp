/*
 * Checks how the JSON form of each component field turns into a C++ value. Each test compiles a
 * template from text, instantiates it in the fixture's scene and reads the fields back from the
 * live component, mainly SdProbe. Plain values come first, then references and events, which have
 * to be resolved to objects inside the new copy, including objects that come from a nested
 * template file.
 */
#include <gtest/gtest.h>

#include "SceneDataFixture.h"
#include "SceneDataTestComponents.h"
#include "platform/scene/GameObject.h"

namespace cr::test {
namespace {

class TemplateFieldsTest : public SceneDataFixture {
 protected:
  // Compiles straight from text, so only a nested template needs a file under the assets root.
  // With no placement given, the root keeps the one in its JSON.
  GameObject* Make(const std::string& json) { return Instantiate(CompileTemplate(Json::parse(json), "inline")); }
};

TEST_F(TemplateFieldsTest, EveryFieldFormIsReadAndUnwrittenFieldsKeepDefaults) {
  GameObject* go = Make(R"({"name": "P", "components": [{"type": "SdProbe", "fields": {
    "flag": true, "count": -4, "speed": 2.25, "label": "hello",
    "offset2": [3, 4], "offset": [7, 8, 9], "tint": [0.1, 0.2, 0.3],
    "mood": "Sleepy", "weights": [0.5, 1, 2], "triple": [4, 5, 6],
    "entry": {"label": "one"},
    "entries": [{"count": 2}, {"count": 3, "label": "three"}],
    "curve": {"keys": [[0, 1, 0, 0], [2, 5, 1, -1]]},
    "gradient": {"colorKeys": [[1, 0, 0, 0], [0, 0, 1, 1]], "alphaKeys": [[1, 0], [0.5, 1]]},
    "mask": ["Ground", "Breakable"]
  }}]})");
  const SdProbe& p = *go->GetComponent<SdProbe>();
  EXPECT_TRUE(p.flag);
  EXPECT_EQ(p.count, -4);
  EXPECT_EQ(p.speed, 2.25f);
  EXPECT_EQ(p.label, "hello");
  EXPECT_EQ(p.offset2, Vec2(3, 4));
  EXPECT_EQ(p.offset, Vec3(7, 8, 9));
  // Three numbers are enough for a colour; alpha is then 1.
  EXPECT_EQ(p.tint, Color(0.1f, 0.2f, 0.3f, 1.0f));
  EXPECT_EQ(p.mood, SdMood::Sleepy);
  EXPECT_EQ(p.weights, (std::vector<float>{0.5f, 1.0f, 2.0f}));
  EXPECT_EQ(p.triple, (std::array<int, 3>{4, 5, 6}));
  EXPECT_EQ(p.entry.count, 1);  // record default kept
  EXPECT_EQ(p.entry.label, "one");
  ASSERT_EQ(p.entries.size(), 2u);
  // Each list element starts from the defaults of SdEntry, so the first, which writes only count,
  // keeps the label "entry".
  EXPECT_EQ(p.entries[0].count, 2);
  EXPECT_EQ(p.entries[0].label, "entry");
  EXPECT_EQ(p.entries[1].label, "three");
  // A curve key is written as time, value, in tangent, out tangent: [2, 5, 1, -1] is checked
  // number by number.
  ASSERT_EQ(p.curve.keys().size(), 2u);
  EXPECT_EQ(p.curve.keys()[1].time, 2.0f);
  EXPECT_EQ(p.curve.keys()[1].value, 5.0f);
  EXPECT_EQ(p.curve.keys()[1].inTangent, 1.0f);
  EXPECT_EQ(p.curve.keys()[1].outTangent, -1.0f);
  // A colour key is red, green, blue, then time, so [0, 0, 1, 1] is blue at time 1. An alpha key
  // is alpha, then time: [0.5, 1].
  ASSERT_EQ(p.gradient.colorKeys().size(), 2u);
  EXPECT_EQ(p.gradient.colorKeys()[1].color, Color(0, 0, 1, 1));
  EXPECT_EQ(p.gradient.colorKeys()[1].time, 1.0f);
  ASSERT_EQ(p.gradient.alphaKeys().size(), 2u);
  EXPECT_EQ(p.gradient.alphaKeys()[1].alpha, 0.5f);
  // Layer names become bits. The two named here are layers 6 and 8, giving 64 + 256 = 320.
  EXPECT_EQ(p.mask.value, (1u << 6) | (1u << 8));
  // Not written: defaults.
  EXPECT_EQ(p.offset, Vec3(7, 8, 9));
  EXPECT_EQ(p.moodTable.size(), 0u);
  EXPECT_FALSE(p.other);
  EXPECT_EQ(p.spawn, nullptr);
}

TEST_F(TemplateFieldsTest, OtherCurveColourAndMaskForms) {
  GameObject* go = Make(R"({"name": "P", "components": [{"type": "SdProbe", "fields": {
    "tint": [1, 1, 1, 0.25], "curve": {"linear": [0, 0, 1, 10]}, "mask": {"value": 5}
  }}]})");
  const SdProbe& p = *go->GetComponent<SdProbe>();
  EXPECT_EQ(p.tint.a, 0.25f);
  // The short form takes two points in four numbers: [0, 0, 1, 10] gives two keys, the second with
  // value 10.
  ASSERT_EQ(p.curve.keys().size(), 2u);
  EXPECT_EQ(p.curve.keys()[1].value, 10.0f);
  // The number is taken as the raw bits: 5 sets layers 0 and 2.
  EXPECT_EQ(p.mask.value, 5u);
}

// Both orders are chosen so that sorting would show: "zebra" is written before "apple", and Angry
// before Calm although the enum declares Calm first. Enum keys use a list of key and value records
// instead of a JSON object.
TEST_F(TemplateFieldsTest, StoredDictionariesKeepTheirWrittenOrder) {
  GameObject* go = Make(R"({"name": "P", "components": [{"type": "SdProbe", "fields": {
    "table": {"zebra": 1, "apple": 2, "mango": 3},
    "moodTable": [{"key": "Angry", "value": 0.5}, {"key": "Calm", "value": 2}]
  }}]})");
  const SdProbe& p = *go->GetComponent<SdProbe>();
  ASSERT_EQ(p.table.size(), 3u);
  EXPECT_EQ(p.table[0], (std::pair<std::string, int>{"zebra", 1}));
  EXPECT_EQ(p.table[1], (std::pair<std::string, int>{"apple", 2}));
  EXPECT_EQ(p.table[2], (std::pair<std::string, int>{"mango", 3}));
  ASSERT_EQ(p.moodTable.size(), 2u);
  EXPECT_EQ(p.moodTable[0].first, SdMood::Angry);
  EXPECT_EQ(p.moodTable[1].second, 2.0f);
}

TEST_F(TemplateFieldsTest, RefsByPathReachObjectsTransformsAndComponents) {
  GameObject* go = Make(R"({"name": "Root", "components": [{"type": "SdProbe", "fields": {
      "other": {"ref": "Body/Decor", "component": "SdTarget"},
      "otherTransform": {"ref": ""},
      "target": {"ref": "Body/Decor"}
    }}],
    "children": [{"name": "Body", "children": [{"name": "Decor", "components": [{"type": "SdTarget"}]}]}]})");
  auto* p = go->GetComponent<SdProbe>();
  GameObject* decor = go->transform()->Find("Body/Decor")->gameObject();
  // The field's type decides what is stored: this one holds a GameObject, so it gets Decor itself
  // even though the JSON names a component.
  EXPECT_EQ(p->other.get(), decor);
  // An empty path means the root, here also the object that holds the field.
  EXPECT_EQ(p->otherTransform.get(), go->transform());
  // No component is named in the JSON; the SdTarget comes from the field's type.
  EXPECT_EQ(p->target.get(), decor->GetComponent<SdTarget>());
  EXPECT_TRUE(p->targetAtAwake);  // refs are set before anything wakes
  // The refs belong to this copy, not the next.
  GameObject* second = Instantiate(CompileTemplate(Json::parse(R"({"name": "R", "components": [{"type": "SdProbe",
    "fields": {"other": {"ref": "D"}}}], "children": [{"name": "D"}]})"), "inline"));
  EXPECT_EQ(second->GetComponent<SdProbe>()->other.get(), second->transform()->Find("D")->gameObject());
}

TEST_F(TemplateFieldsTest, RefsReachIntoNestedInstancesAndEventsCallMethodsThere) {
  // Written before Make, since the instance node below needs this file. Paths then go through the
  // name given to the instance, "Gun", and not the file's own "Turret".
  Write("templates/Turret.json", R"({"name": "Turret", "children": [{"name": "Core", "components": [{"type": "SdTarget"}]}]})");
  GameObject* go = Make(R"({"name": "Fort",
    "components": [{"type": "SdProbe", "fields": {
      "target": {"ref": "Gun/Core"},
      "hit": [
        {"target": {"ref": "Gun/Core"}, "component": "SdTarget", "method": "TakeHit"},
        {"target": {"ref": "Wall"}, "component": "SdTarget", "method": "Poke"}
      ]}}],
    "children": [
      {"instance": "templates/Turret", "name": "Gun"},
      {"name": "Wall", "components": [{"type": "SdTarget"}]}
    ]})");
  auto* p = go->GetComponent<SdProbe>();
  auto* core = go->transform()->Find("Gun/Core")->gameObject()->GetComponent<SdTarget>();
  auto* wall = go->transform()->Find("Wall")->gameObject()->GetComponent<SdTarget>();
  EXPECT_EQ(p->target.get(), core);
  ASSERT_EQ(p->hit.listeners.size(), 2u);
  // One call reaches both listeners, which sit on different objects, one inside the nested
  // instance and one outside it.
  p->hit.Invoke(12);
  EXPECT_EQ(core->hits, 1);
  EXPECT_EQ(core->lastDamage, 12);  // the event's argument reaches the method
  EXPECT_EQ(wall->pokes, 1);        // a method without arguments ignores it
  EXPECT_EQ(wall->hits, 0);
  // A destroyed listener is skipped.
  scene().DestroyImmediate(wall->gameObject());
  p->hit.Invoke(3);
  // Core goes from 1 hit to 2, so the event still works with a destroyed target in its list.
  EXPECT_EQ(core->hits, 2);
}

}  // namespace
}  // namespace cr::test
