// Theme files: reading through the theme's fields, the "theme" asset kind, and the in-place
// rewrite of the derived sky and fog entries with its bad-input errors.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TempDir.h"
#include "platform/data/Assets.h"
#include "platform/data/SceneDataError.h"
#include "themes/ThemeFile.h"

namespace cr {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings as they are, so comparing two results compares the files byte for
// byte. A file that cannot be opened reads as an empty string.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteText(const fs::path& p, const std::string& text) {
  // Lets a test name a file in a subfolder, such as Block/Stale.json, without preparing it.
  fs::create_directories(p.parent_path());
  // The temporary stream is closed at the end of this statement, so the text is on file before
  // anyone reads it.
  std::ofstream(p, std::ios::binary) << text;
}

// Points the asset root at a temporary folder for the length of one test and puts the former root
// back afterwards. The root is shared by the whole process, so a test that left it changed would
// affect those that run later.
class ThemeFileTest : public ::testing::Test {
 protected:
  ThemeFileTest() : oldRoot_(Assets::root()) {
    Assets::SetRoot(dir_.path());
    // Assets are cached by name, so one loaded under another root could otherwise answer for a
    // file of this folder. The destructor clears them again for the same reason.
    Assets::ClearCaches();
  }
  ~ThemeFileTest() override {
    Assets::SetRoot(oldRoot_);
    Assets::ClearCaches();
  }
  fs::path File(const std::string& name, const std::string& text) {
    fs::path p = dir_.path() / "themes" / name;
    WriteText(p, text);
    return p;
  }

  test::TempDir dir_{"theme_file"};
  fs::path oldRoot_;
};

// The gradient runs from red to blue, but the low sky and fog entries are green and the high sky
// entry is absent. Building1 and Car2 stand among them to show that entries which are not derived
// keep their colours and relative order.
const char* kStale = R"({
  "newGroupColors": {
    "SkyBoxLow": [0, 1, 0, 1],
    "Building1": [0.2, 0.3, 0.4, 1],
    "S_RendererFog": [0, 1, 0, 1],
    "Car2": [0.9, 0.1, 0.1, 1]
  },
  "colorsToAddGroupColors": [{"groupType": "Prop1", "color": [1, 1, 1, 1]}],
  "gradientZeroColor": [1, 0, 0, 1],
  "gradientOneColor": [0, 0, 1, 1],
  "fogColor": [0, 1, 0, 1],
  "fogColorPercentageOnGradient": 25
})";

TEST_F(ThemeFileTest, SyncRewritesTheDerivedEntriesInPlace) {
  fs::path file = File("Block/Stale.json", kStale);
  ThemeFile::Sync(file);

  auto theme = ThemeFile::Read(file);
  // At 25 percent from red to blue: 0.75 of red and 0.25 of blue.
  EXPECT_EQ(theme->fogColor, (Color{0.75f, 0.0f, 0.25f, 1.0f}));
  EXPECT_EQ(*theme->GetGroupColor(GroupType::S_RendererFog), theme->fogColor);
  EXPECT_EQ(*theme->GetGroupColor(GroupType::SkyBoxLow), Color::red());
  EXPECT_EQ(*theme->GetGroupColor(GroupType::SkyBoxHigh), Color::blue());
  EXPECT_EQ(*theme->GetGroupColor(GroupType::Building1), (Color{0.2f, 0.3f, 0.4f, 1.0f}));
  EXPECT_EQ(*theme->GetGroupColor(GroupType::Car2), (Color{0.9f, 0.1f, 0.1f, 1.0f}));
  EXPECT_EQ(theme->skyBoxGradient.Evaluate(1.0f), Color::blue());
  EXPECT_EQ(theme->zeroKey.color, Color::red());
  // Staged colours are authoring input, not derived: they stay staged.
  ASSERT_EQ(theme->colorsToAddGroupColors.size(), 1u);

  Json j = Assets::ReadJson(file);
  std::vector<std::string> keys;
  for (auto it = j["newGroupColors"].begin(); it != j["newGroupColors"].end(); ++it) keys.push_back(it.key());
  // This is the order in the file, not a sorted one. The derived entries are taken out and
  // appended, so Building1 and Car2 move up and the missing SkyBoxHigh appears between the other
  // two.
  EXPECT_EQ(keys, (std::vector<std::string>{"Building1", "Car2", "SkyBoxLow", "SkyBoxHigh", "S_RendererFog"}));
  EXPECT_EQ(j["fogColorPercentageOnGradient"], 25);
  // Written numbers read as typed, not as the float's long double expansion.
  EXPECT_NE(ReadText(file).find("[0.2, 0.3, 0.4, 1]"), std::string::npos);

  // A synced file is a fixed point, and no temp file is left beside it.
  std::string once = ReadText(file);
  ThemeFile::Sync(file);
  EXPECT_EQ(ReadText(file), once);
  // Counts the folder's entries: the theme file must be the only one.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(ThemeFileTest, BadFilesAreReportedWithFileAndFieldAndLeftUntouched) {
  struct Case {
    const char* name;
    const char* text;     // null: no such file
    const char* message;  // part of the error
  };
  const Case cases[] = {
      {"missing.json", nullptr, "no such file"},
      {"broken.json", "{\"fogColor\": [1, 0,", "not valid JSON"},
      {"array.json", "[1, 2]", "a theme is a JSON object"},
      {"unknown.json", "{\"fogColour\": [1, 0, 0, 1]}", "unknown field \"fogColour\""},
      {"type.json", "{\"fogColor\": \"red\"}", "fogColor: expected [r, g, b] or [r, g, b, a]"},
      {"group.json", "{\"newGroupColors\": {\"Building9\": [1, 0, 0, 1]}}", "expected one of S_RendererFog"},
      {"twice.json",
       "{\"newGroupColors\": [{\"key\": \"Car1\", \"value\": [1, 0, 0]}, {\"key\": \"Car1\", \"value\": [0, 1, 0]}]}",
       "newGroupColors[1]: group Car1 is given twice"},
      {"key.json", "{\"zeroKey\": {\"colour\": [1, 1, 1, 1]}}", "zeroKey: unknown field \"colour\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = dir_.path() / "themes" / c.name;
    if (c.text) WriteText(file, c.text);
    try {
      ThemeFile::Sync(file);
      // Reached only if Sync returned normally. It records the failure without throwing, so the
      // remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const SceneDataError& e) {
      std::string what = e.what();
      // The message must name the file as well as the fault, since a theme folder holds many files
      // with the same fields.
      EXPECT_NE(what.find(file.string()), std::string::npos) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
    // The missing file has no earlier text to compare. For the rest, an error must come before
    // anything is written.
    if (c.text) {
      EXPECT_EQ(ReadText(file), c.text);
    }
  }
  // A folder with a theme's name exists but cannot be read as a file; it must give the same error
  // type, not one from the filesystem library.
  fs::create_directories(dir_.path() / "themes" / "folder.json");
  EXPECT_THROW(ThemeFile::Sync(dir_.path() / "themes" / "folder.json"), SceneDataError);
}

TEST_F(ThemeFileTest, ThemesAreNamedByTheirPathUnderThemes) {
  File("Block/Red.json", R"({"newGroupColors": {"Car1": [1, 0, 0, 1]}, "fogColor": [0.5, 0.5, 0.5, 1]})");
  // The cast checks nothing at run time; it holds because this asset kind yields ThemeScriptable
  // objects. The name is the path below themes without its extension.
  auto theme = std::static_pointer_cast<ThemeScriptable>(Assets::Resolve(ThemeScriptable::kAssetKind, Json("Block/Red")));
  ASSERT_TRUE(theme);
  EXPECT_EQ(theme->name, "Block/Red");
  EXPECT_EQ(*theme->GetGroupColor(GroupType::Car1), Color::red());
  // One object per name.
  EXPECT_EQ(theme, Assets::Resolve(ThemeScriptable::kAssetKind, Json("Block/Red")));
  EXPECT_THROW(Assets::Resolve(ThemeScriptable::kAssetKind, Json("Block/None")), SceneDataError);
  // A reference that is not a string is refused with the same error as an unknown name.
  EXPECT_THROW(Assets::Resolve(ThemeScriptable::kAssetKind, Json(3)), SceneDataError);
}

}  // namespace
}  // namespace cr
