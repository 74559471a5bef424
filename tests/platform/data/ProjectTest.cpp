/*
 * Parses project settings from JSON text under a given label, with no file on disk, and checks the
 * resulting values and error messages. Most cases add a setting to one valid layer table, so that
 * only the added text can cause the error.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/data/Project.h"
#include "platform/data/SceneDataError.h"

namespace cr::test {
namespace {

// The layers object is left open here; ProjectWith adds its closing brace.
constexpr const char* kLayers = R"("layers": {"0": "Default", "6": "Ground", "7": "Pullable", "8": "Breakable")";

// extra is empty or starts with a comma, as in ", \"fog\": true", because it follows the finished
// layers object.
std::string ProjectWith(const std::string& extra) { return std::string("{") + kLayers + "}" + extra + "}"; }

TEST(ProjectTest, ReadsLayersTagsAndTheCollisionMatrix) {
  Project p = Project::FromJsonText(
      ProjectWith(R"(, "tags": ["Robot"], "ignoreCollisions": [["Pullable", "Ground"]], "fixedDeltaTime": 0.01)"),
      "project.json");
  EXPECT_EQ(p.NameToLayer("Breakable"), 8);
  EXPECT_TRUE(p.HasTag("Robot"));
  // The file lists the pair once, as Pullable (7) and Ground (6), yet both orders must be ignored.
  // A pair not listed, such as Ground with itself, still collides.
  EXPECT_FALSE(p.LayersCollide(7, 6));
  EXPECT_FALSE(p.LayersCollide(6, 7));
  EXPECT_TRUE(p.LayersCollide(6, 6));
  EXPECT_FLOAT_EQ(p.fixedDeltaTime, 0.01f);
}

TEST(ProjectTest, BadProjectFilesSayWhatIsWrong) {
  struct Case {
    std::string text;
    std::string message;
  };
  // In the gravity case -1e39 is a valid JSON number but lies beyond the float limit of about
  // 3.4e38, so it must be refused rather than become infinite.
  const Case cases[] = {
      {"{", "not valid JSON"},
      {R"({"layers": {"0": "Default", "7": "Pullable", "8": "Breakable"}})", "the layer \"Ground\" must exist"},
      {R"({"layers": {"0": "Default", "6": "Ground", "7": "Pullable"}})", "physics layer 8 must be named"},
      {R"({"layers": {"0": "Default", "6": "Ground", "7": "Pullable", "8": "Ground"}})",
       "layers.8: the layer name \"Ground\" is already layer 6"},
      {R"({"layers": {"40": "Deep"}})", "layers.40: layer index must be 0..31"},
      {ProjectWith(R"(, "gravity": [0, -1e39, 0])"), "gravity: expected [x, y, z]"},
      {ProjectWith(R"(, "fixedDeltaTime": 0)"), "fixedDeltaTime: expected a step length"},
      {ProjectWith(R"(, "ignoreCollisions": [["Ground", "Lava"]])"), "ignoreCollisions[0]: unknown layer \"Lava\""},
      {ProjectWith(R"(, "fog": true)"), "fog: unknown setting"},
      {ProjectWith(R"(, "fixedDeltaTime": 0.01, "fixedDeltaTime": 0.02)"), "duplicate key \"fixedDeltaTime\" at the top level"},
      {R"({"layers": {"0": "Default", "6": "Ground", "7": "Pullable", "8": "Breakable", "6": "Water"}})",
       "duplicate key \"6\" in layers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      Project::FromJsonText(c.text, "assets/project.json");
      ADD_FAILURE() << "accepted";
    } catch (const SceneDataError& e) {
      // The label passed in has to appear as well as the cause, since it is what tells the reader
      // which file to open.
      EXPECT_NE(std::string(e.what()).find("assets/project.json: "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace cr::test
