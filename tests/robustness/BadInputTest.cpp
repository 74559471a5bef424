// Damaged shipped files and out-of-range numbers: each is refused with an error naming the file
// and the place, and nothing of it is left in the scene.

#include <algorithm>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/data/SceneDataFixture.h"
#include "platform/base/Log.h"
#include "platform/data/JsonReader.h"
#include "platform/data/Project.h"
#include "platform/data/SceneLoader.h"
#include "platform/kinds/Animator.h"
#include "platform/kinds/Material.h"
#include "themes/ThemeFile.h"

namespace cr::test {
namespace {
namespace fs = std::filesystem;

const fs::path kShipped = fs::path(CR_SOURCE_DIR) / "assets";

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class BadInputTest : public SceneDataFixture {
 protected:
  // The shipped layers and tags, so the shipped templates load as the game loads them.
  BadInputTest() : SceneDataFixture(Project::Load(kShipped / "project.json")) {}
  // Loads `relative` (written under the test's assets root) with the loader of its kind; the
  // error message, or "" when it loads.
  std::string Load(const std::string& relative) {
    Assets::ClearCaches();
    try {
      if (relative == "project.json") {
        Project::Load(root_ / relative);
      } else if (relative == "materials.json") {
        MaterialLibrary::Load(relative);
      } else if (relative.starts_with("animators/")) {
        AnimatorController::Load(fs::path(relative).stem().string());
      } else if (relative.starts_with("themes/")) {
        ThemeFile::Read(relative);
      } else if (relative == "scene.json") {
        LogCapture log;
        if (LoadScene(relative)) return "";
        return log.lines().empty() ? "no log line" : log.lines().back().text;
      } else {
        LoadTemplate(relative);
      }
    } catch (const SceneDataError& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(BadInputTest, EveryShippedFileCutShortIsRefusedNamingTheFile) {
  // The shipped files, whole, beside each other as the game has them.
  fs::copy(kShipped, root_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  int files = 0;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(kShipped)) {
    if (e.path().extension() != ".json") continue;
    const std::string relative = fs::relative(e.path(), kShipped).generic_string();
    SCOPED_TRACE(relative);
    const std::string whole = ReadText(e.path());
    ASSERT_EQ(Load(relative), "") << "the shipped file itself must load";
    ++files;
    size_t objects = scene().objectCount();
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      // Every cut near the ends, and about 200 spread over the rest of the file (every 7th byte
      // in a small one): each loader meets every kind of cut without a big level taking minutes.
      const size_t stride = std::max<size_t>(7, whole.size() / 200);
      if (cut > 40 && cut + 40 < whole.size() && cut % stride != 0) continue;
      if (whole.find_first_not_of(" \t\r\n", cut) == std::string::npos) break;  // only the final newline cut
      Write(relative, whole.substr(0, cut));
      std::string error = Load(relative);
      EXPECT_NE(error.find(File(relative) + ": not valid JSON"), std::string::npos) << "cut at " << cut << ": " << error;
      EXPECT_EQ(scene().objectCount(), objects) << "cut at " << cut;
      if (HasFailure()) return;
    }
    Write(relative, whole);
  }
  EXPECT_GE(files, 9);
  Tick();  // and the game goes on
}

TEST_F(BadInputTest, HugeNumbersAndNaNAreRefusedNamingTheField) {
  struct Case {
    const char* what;
    const char* relative;
    std::string text;
    std::string expected;  // after the file name
  } cases[] = {
      {"NaN", "templates/A.json", R"({"name": "A", "position": [NaN, 0, 0]})", ": not valid JSON"},
      // Past the double range the reader itself refuses it: no infinity reaches a loader.
      {"a number past infinity", "templates/A.json",
       R"({"name": "A", "components": [{"type": "SdProbe", "fields": {"speed": -1e400}}]})",
       ": not valid JSON: [json.exception.out_of_range.406] number overflow parsing '-1e400'"},
      {"a float too big for a float", "templates/A.json",
       R"({"name": "A", "components": [{"type": "SdProbe", "fields": {"speed": 1e39}}]})",
       ": A: SdProbe.speed: number out of range, got 1e+39"},
      {"a position too big for a float", "templates/A.json", R"({"name": "A", "position": [0, -1e39, 0]})",
       ": A: position: expected [x, y, z]"},
      {"a scale too big for a float", "templates/A.json", R"({"name": "A", "scale": 1e39})",
       ": A: scale: expected [x, y, z] or one number"},
      {"a whole number past int", "templates/A.json",
       R"({"name": "A", "components": [{"type": "SdProbe", "fields": {"count": 3000000000}}]})",
       ": A: SdProbe.count: number out of range, got 3000000000"},
      {"a whole number past 64 bits", "templates/A.json",
       R"({"name": "A", "components": [{"type": "SdProbe", "fields": {"count": -99999999999999999999}}]})",
       ": A: SdProbe.count: expected a whole number"},
      {"a curve key too big for a float", "templates/A.json",
       R"({"name": "A", "components": [{"type": "SdProbe", "fields": {"curve": {"keys": [[0, 1e39]]}}}]})",
       ": A: SdProbe.curve.keys[0]: expected [time, value, inTangent, outTangent]"},
      {"a mask past 32 bits", "templates/A.json",
       R"({"name": "A", "components": [{"type": "SdProbe", "fields": {"mask": {"value": 4294967296}}}]})",
       ": A: SdProbe.mask: mask value out of range"},
      // It once became an infinite state length.
      {"a state length too big for a float", "animators/Fuzz.json", R"({"states": [{"name": "Idle", "length": 1e39}]})",
       ": states[0] (\"Idle\").length: number out of range, got 1e+39"},
      {"a colour too big for a float", "materials.json", R"({"Red": {"colors": {"_Color": [1e39, 0, 0]}}})",
       ": \"Red\".colors._Color: expected [r, g, b] or [r, g, b, a] with numbers in 0..1"},
      {"gravity too big for a float", "project.json",
       R"({"layers": {"6": "Ground", "7": "Pullable", "8": "Breakable"}, "gravity": [0, -1e39, 0]})",
       ": gravity: expected [x, y, z]"},
      // Too small for a float: the physics would never step.
      {"a step that is zero as a float", "project.json",
       R"({"layers": {"6": "Ground", "7": "Pullable", "8": "Breakable"}, "fixedDeltaTime": 1e-300})",
       ": fixedDeltaTime: expected a step length in seconds"},
      // Past int: it once wrapped to 1 and loaded.
      {"solver iterations past int", "project.json",
       R"({"layers": {"6": "Ground", "7": "Pullable", "8": "Breakable"}, "solverIterations": 4294967297})",
       ": solverIterations: expected a whole number of at least 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.relative, c.text);
    size_t objects = scene().objectCount();
    std::string error = Load(c.relative);
    EXPECT_EQ(error.rfind(File(c.relative) + c.expected, 0), 0u) << error;
    EXPECT_EQ(scene().objectCount(), objects);
  }
}

}  // namespace
}  // namespace cr::test
