/*
 * Feeds broken templates, resources and scenes to the loaders and checks that the error names the
 * file, the object and the field, and that no objects remain in the scene. Cases supplies the
 * files and expected message parts, and one loop writes, loads and compares them. The later tests
 * cover a failure during instantiation, after some objects have been made, and the loads that log
 * an error instead of throwing. The caches and the static members of SdPicky outlive a single
 * load, so the tests reset them at set points.
 */
#include <gtest/gtest.h>

#include <map>

#include "SceneDataFixture.h"
#include "SceneDataTestComponents.h"
#include "platform/scene/GameObject.h"
#include "platform/base/Log.h"
#include "platform/scene/Scene.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"

namespace cr::test {
namespace {

// A probe with these fields on "A/Body" of templates/A; Body also has a child "Leg" with a target.
std::string WithProbe(const std::string& fields) {
  // fields is pasted in as a complete JSON object. Refs inside it start below the root, as in
  // "Body/Leg", while error messages include the root, as in "A/Body".
  return R"({"name": "A", "children": [{"name": "Body", "components": [{"type": "SdProbe", "fields": )" + fields +
         R"(}], "children": [{"name": "Leg", "components": [{"type": "SdTarget"}]}]}]})";
}

struct BadCase {
  const char* what;
  // Empty for the missing file case, and two entries where one template is nested in another.
  std::map<std::string, std::string> files;  // templates/A.json is the one loaded
  std::vector<std::string> expected;         // parts of the message, file first
};

// Serves both as the path to write and as a marker in expected, where the check replaces it with
// the full path.
const std::string kA = "templates/A.json";

// Two kinds of location appear in the messages. Most name the object and field, such as "A/Body:
// SdProbe.speed", but a duplicate key is given by its place in the JSON, such as
// "children[0].components[0].fields". The 1e39 cases are valid JSON numbers that exceed the float
// limit of about 3.4e38. Where the fault lies in a nested template, the message leads from A's
// file through the instance to the inner file.
std::vector<BadCase> Cases() {
  return {
      {"unknown component",
       {{kA, R"({"name": "A", "children": [{"name": "Body", "components": [{"type": "Sparkle"}]}]})"}},
       {kA, ": A/Body: unknown component \"Sparkle\""}},
      {"unknown field", {{kA, WithProbe(R"({"sped": 2})")}}, {kA, ": A/Body: SdProbe: unknown field \"sped\""}},
      {"unknown field in a record",
       {{kA, WithProbe(R"({"entries": [{}, {"colour": 1}]})")}},
       {kA, ": A/Body: SdProbe.entries[1]: unknown field \"colour\""}},
      {"wrong type", {{kA, WithProbe(R"({"offset": "big"})")}},
       {kA, ": A/Body: SdProbe.offset: expected [x, y, z], got \"big\""}},
      {"fraction for a whole number", {{kA, WithProbe(R"({"entries": [{"count": 1.5}]})")}},
       {kA, "SdProbe.entries[0].count: expected a whole number, got 1.5"}},
      {"bad enum name", {{kA, WithProbe(R"({"mood": "Happy"})")}},
       {kA, "SdProbe.mood: expected one of Calm, Angry, Sleepy, got \"Happy\""}},
      {"bad ref path", {{kA, WithProbe(R"({"other": {"ref": "Body/Arm"}})")}},
       {kA, "SdProbe.other: no object \"Body/Arm\": \"A/Body\" has no child named \"Arm\""}},
      {"ref to a missing component", {{kA, WithProbe(R"({"target": {"ref": "Body"}})")}},
       {kA, "SdProbe.target: \"Body\" has no SdTarget"}},
      {"ref checked against a missing component",
       {{kA, WithProbe(R"({"other": {"ref": "Body", "component": "SdTarget"}})")}},
       {kA, "SdProbe.other: \"Body\" has no SdTarget"}},
      {"ref to a component of another type",
       {{kA, WithProbe(R"({"target": {"ref": "Body", "component": "SdProbe"}})")}},
       {kA, "SdProbe.target: expected a ref to a SdTarget, \"Body\" gives a SdProbe"}},
      {"number too big for a float", {{kA, WithProbe(R"({"speed": 1e39})")}},
       {kA, "SdProbe.speed: number out of range, got 1e+39"}},
      {"position too big for a float", {{kA, R"({"name": "A", "position": [1e39, 0, 0]})"}},
       {kA, ": A: position: expected [x, y, z], got [1e+39,0,0]"}},
      {"wrong array size", {{kA, WithProbe(R"({"triple": [1, 2]})")}},
       {kA, "SdProbe.triple: expected an array of 3 elements, got 2"}},
      {"unknown layer in a mask", {{kA, WithProbe(R"({"mask": ["Lava"]})")}}, {kA, "SdProbe.mask: unknown layer \"Lava\""}},
      {"event method missing",
       {{kA, WithProbe(R"({"hit": [{"target": {"ref": "Body/Leg"}, "component": "SdTarget", "method": "Kick"}]})")}},
       {kA, "SdProbe.hit[0]: SdTarget has no method \"Kick\""}},
      {"event method with other arguments",
       {{kA, WithProbe(R"({"hit": [{"target": {"ref": "Body/Leg"}, "component": "SdTarget", "method": "Scale"}]})")}},
       {kA, "SdProbe.hit[0]: SdTarget.Scale takes other arguments than this event passes"}},
      {"unknown tag", {{kA, R"({"name": "A", "children": [{"name": "Body", "tag": "Lava"}]})"}},
       {kA, ": A/Body: tag: unknown tag \"Lava\""}},
      {"unknown layer", {{kA, R"({"name": "A", "layer": "Lava"})"}}, {kA, ": A: layer: unknown layer \"Lava\""}},
      {"unknown node key", {{kA, R"({"name": "A", "colour": [1, 0, 0]})"}}, {kA, ": A: unknown key \"colour\""}},
      {"cycle",
       {{kA, R"({"name": "A", "children": [{"instance": "templates/B"}]})"},
        {"templates/B.json", R"({"name": "B", "children": [{"instance": "templates/A"}]})"}},
       {kA, "instance \"templates/B\"", "template cycle: templates/A -> templates/B -> templates/A"}},
      {"template that holds itself in a field",
       {{kA, R"({"name": "A", "components": [{"type": "SdProbe", "fields": {"spawn": "templates/A"}}]})"}},
       {kA, "SdProbe.spawn: template cycle: templates/A -> templates/A"}},
      {"missing instance file", {{kA, R"({"name": "A", "children": [{"instance": "templates/Gone"}]})"}},
       {kA, "instance \"templates/Gone\"", "templates/Gone.json: cannot be read"}},
      {"missing template in a field", {{kA, WithProbe(R"({"spawn": "templates/Gone"})")}},
       {kA, "SdProbe.spawn: ", "templates/Gone.json: cannot be read"}},
      {"override of a missing component",
       {{kA, R"({"name": "A", "children": [{"instance": "templates/B", "overrides": {"": {"components": {"SdProbe": {}}}}}]})"},
        {"templates/B.json", R"({"name": "B"})"}},
       {kA, ": A/B: has no SdProbe to override"}},
      {"override path missing",
       {{kA, R"({"name": "A", "children": [{"instance": "templates/B", "overrides": {"Wing": {"active": false}}}]})"},
        {"templates/B.json", R"({"name": "B"})"}},
       {kA, ": A/B: overrides \"Wing\": no object \"Wing\""}},
      {"invalid JSON", {{kA, R"({"name": "A",)"}}, {kA, "not valid JSON"}},
      {"duplicate field", {{kA, WithProbe(R"({"speed": 1, "speed": 2})")}},
       {kA, ": duplicate key \"speed\" in children[0].components[0].fields"}},
      {"duplicate key in a record in a list", {{kA, WithProbe(R"({"entries": [{}, {"count": 1, "count": 1}]})")}},
       {kA, ": duplicate key \"count\" in children[0].components[0].fields.entries[1]"}},
      {"duplicate node key", {{kA, R"({"name": "A", "name": "B"})"}}, {kA, ": duplicate key \"name\" at the top level"}},
      {"duplicate key in a nested instance",
       {{kA, R"({"name": "A", "children": [{"instance": "templates/B"}]})"},
        {"templates/B.json", R"({"name": "B", "components": [{"type": "SdProbe", "fields": {"count": 1}, "fields": {}}]})"}},
       {kA, "instance \"templates/B\"", "templates/B.json: duplicate key \"fields\" in components[0]"}},
      {"missing file", {}, {kA, "cannot be read"}},
      {"Validate failure", {{kA, WithProbe(R"({"speed": -1})")}}, {kA, ": A/Body: SdProbe: speed must be at least 0"}},
  };
}

class SceneDataErrorsTest : public SceneDataFixture {};

TEST_F(SceneDataErrorsTest, BadDataGetsAnErrorSayingWhatAndWhereAndLeavesNothingBehind) {
  for (const BadCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    // Every case loads the same path, so a template cached by an earlier case would be returned in
    // place of the new text.
    Assets::ClearCaches();
    // Files of the previous case must go as well: the missing file case writes nothing and would
    // otherwise find an old A.json.
    std::filesystem::remove_all(root_ / "templates");
    for (const auto& [file, text] : c.files) Write(file, text);
    // Counted anew in each pass, so a leak is reported under the case that caused it.
    size_t before = scene().objectCount();

    std::string error = LoadError("templates/A");

    ASSERT_FALSE(error.empty()) << "loaded without an error";
    // Each part is copied because the marker may be replaced, while the case itself is const.
    for (std::string part : c.expected) {
      // The marker "templates/A.json" becomes the full path followed by a colon. Other parts, such
      // as "templates/Gone.json: cannot be read", are searched for as written and match the end of
      // a longer path.
      if (part == kA) part = File(kA) + ":";
      EXPECT_NE(error.find(part), std::string::npos) << "message: " << error << "\nlacks: " << part;
    }
    // Finding the path somewhere is not enough: even when a nested template is at fault, the
    // message must begin with the file that was asked for.
    EXPECT_EQ(error.rfind(File(kA), 0), 0u) << "message should start with the file: " << error;
    EXPECT_EQ(scene().objectCount(), before);
  }
}

TEST_F(SceneDataErrorsTest, AFailedInstantiationDestroysWhatItMadeBeforeAnythingWakes) {
  // The picky component sits on a child, so the failure comes below the root of the new tree and
  // not on the root itself.
  Write("templates/Fussy.json", R"({"name": "Fussy", "children": [{"name": "Inner", "components": [{"type": "SdPicky"}]}]})");
  auto fussy = LoadTemplate("templates/Fussy");
  GameObject* holder = Create("holder");
  // Taken after the holder is created, so the holder is part of the count that must be restored.
  size_t before = scene().objectCount();
  SdPicky::awakes = 0;
  // Turned on only after LoadTemplate has returned, so the error must come from Instantiate. The
  // flag is static and stays set until it is cleared below.
  SdPicky::strict = true;
  try {
    // With a parent given, a leftover object would also show up as a child of the holder.
    Instantiate(*fussy, Vec3(), Quat::identity(), holder->transform());
    ADD_FAILURE() << "no error";
  } catch (const SceneDataError& e) {
    // Instantiate receives only the template, yet the error still names the file it came from and
    // the object inside it.
    EXPECT_NE(std::string(e.what()).find(File("templates/Fussy.json") + ": Fussy/Inner: SdPicky: not today"),
              std::string::npos)
        << e.what();
  }
  SdPicky::strict = false;
  EXPECT_EQ(scene().objectCount(), before);
  EXPECT_EQ(holder->transform()->childCount(), 0);
  // Zero shows that the tree is torn down before Awake runs, so no component reacts to a
  // half-built tree.
  EXPECT_EQ(SdPicky::awakes, 0);
  // A frame is run after the failure because a stale entry for a destroyed object would be touched
  // here.
  Tick();  // the scene runs on
  // The same template object is used again: the failed attempt must not have changed it, and the
  // count of one comes from this call alone.
  EXPECT_NE(Instantiate(*fussy), nullptr);
  EXPECT_EQ(SdPicky::awakes, 1);
}

TEST_F(SceneDataErrorsTest, ResourceAndSceneLoadsLogTheErrorAndReturnNothing) {
  // Has to exist before the failing loads, since their errors are read from the captured lines.
  LogCapture log;
  size_t before = scene().objectCount();
  // Unlike LoadTemplate, this call turns a failure into a null result and a logged error, so
  // callers have to check the pointer.
  EXPECT_EQ(Resources::Load("Levels/Nowhere"), nullptr);
  EXPECT_TRUE(log.Contains("cannot load resource \"Levels/Nowhere\"", LogLevel::Error));
  EXPECT_TRUE(log.Contains(File("Resources/Levels/Nowhere.json") + ": cannot be read"));

  // The first root is valid and the second is not, which tests that a scene is loaded as a whole
  // or not at all.
  Write("scene.json", R"([{"name": "Fine"}, {"name": "Broken", "components": [{"type": "SdProbe", "fields": {"count": "many"}}]}])");
  EXPECT_FALSE(LoadScene("scene.json"));
  EXPECT_TRUE(log.Contains(File("scene.json") + ": Broken: SdProbe.count: expected a whole number, got \"many\"",
                           LogLevel::Error));
  EXPECT_FALSE(LoadScene("missing.json"));
  // JSON passed in memory has no file, so the label "inline" takes the place of the path in the
  // error.
  EXPECT_FALSE(LoadSceneJson(Json::parse(R"({"name": "X", "tag": 3})"), "inline"));
  EXPECT_TRUE(log.Contains("inline: X: tag: expected a tag name, got 3"));
  // Checked once after all the failed loads, so it covers each of them; the lookup of "Fine" then
  // shows that the valid root was removed too.
  EXPECT_EQ(scene().objectCount(), before);
  EXPECT_EQ(scene().FindObject("Fine"), nullptr);
}

}  // namespace
}  // namespace cr::test
