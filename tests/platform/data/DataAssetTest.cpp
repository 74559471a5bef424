/*
 * Loads JSON data assets from a temporary assets folder and checks their values, their sharing
 * through the cache and the text of load errors. The "type" string in a file selects one of the
 * classes registered with CR_DATA_ASSET, and that class's Reflect ties JSON field names to
 * members. DataAssetTest works without a scene, while DataAssetFieldTest reaches assets through
 * the fields of a component in a template. The assets root and the caches are static state shared
 * by the tests, so the fixture puts the root back, and loops that rewrite one path clear the
 * caches before each load.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "SceneDataFixture.h"
#include "TempDir.h"
#include "platform/data/Assets.h"
#include "platform/data/DataAsset.h"
#include "platform/data/SceneDataError.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"

namespace cr::test {
namespace {

// The declared order is also the order in which an error lists the accepted names: "expected one
// of Fog, Building1, Car1".
CR_ENUM(DaGroup, Fog, Building1, Car1)

struct DaNotice {
  // Both members have defaults because a record may leave out either key: {"title": "Come back"}
  // keeps 24 hours, and {"hours": 2} keeps "title".
  std::string title = "title";
  int hours = 24;
  void Reflect(FieldVisitor& v) {
    v.Field("title", title);
    v.Field("hours", hours);
  }
};

// A theme-like asset: a stored dictionary, a gradient, a ranged value and a list of records.
class DaTheme : public DataAsset {
 public:
  static constexpr const char* kAssetKind = "DaTheme";
  // Pairs in a vector keep the order of the file, which a map sorted by key would lose: Car1
  // written before Fog stays at index 0 although Fog is declared first.
  std::vector<std::pair<DaGroup, Color>> colors;
  Gradient sky;
  // The default must itself pass Validate, since an asset that does not write the field is loaded
  // with it.
  float fogPercent = 50.0f;
  std::vector<DaNotice> notices;
  void Reflect(FieldVisitor& v) override {
    v.Field("colors", colors);
    v.Field("sky", sky);
    v.Field("fogPercent", fogPercent);
    v.Field("notices", notices);
  }
  void Validate() const override {
    // The range test is negated so that NaN, for which both comparisons are false, is refused too;
    // 0 and 100 are accepted. The loader puts the file and type in front of this text, so 140 is
    // reported as "DaTheme: fogPercent: must lie in 0..100".
    if (!(fogPercent >= 0.0f && fogPercent <= 100.0f)) throw std::invalid_argument("fogPercent: must lie in 0..100");
  }
};
CR_DATA_ASSET(DaTheme);

class DaPalette : public DataAsset {
 public:
  static constexpr const char* kAssetKind = "DaPalette";
  std::string name;
  // Stays null when the file names no base. The pointer owns its target, so two palettes naming
  // each other would keep each other alive for good; the loader refuses such a cycle.
  std::shared_ptr<DaPalette> base;  // a palette may build on another
  void Reflect(FieldVisitor& v) override {
    v.Field("name", name);
    v.Field("base", base);
  }
};
CR_DATA_ASSET(DaPalette);

// A component that names data assets by path, as the level catalogue names its themes.
class DaUser : public Component {
 public:
  std::shared_ptr<DaTheme> theme;
  // A null entry keeps its slot as an empty pointer, so indices match the written list.
  std::vector<std::shared_ptr<DaTheme>> themeList;
  void Reflect(FieldVisitor& v) override {
    v.Field("theme", theme);
    v.Field("themeList", themeList);
  }
};
CR_COMPONENT(DaUser) {}

// Covers short and long forms: Car1 has three numbers and Fog a fourth for alpha, and the last
// number of a colour key is its place on the gradient. fogPercent is left out so that its default
// can be checked.
const char* kOcean = R"({"type": "DaTheme", "fields": {
  "colors": {"Car1": [1, 0, 0], "Fog": [0, 0, 1, 0.5]},
  "sky": {"colorKeys": [[1, 0, 0, 0], [0, 0, 1, 1]]},
  "notices": [{"title": "Come back"}, {"hours": 2}]
}})";

// An assets folder and no scene at all.
class DataAssetTest : public ::testing::Test {
 protected:
  // The old root is read while the members are initialised, before the body replaces it. The
  // destructor body restores it before dir_ is destroyed, so the root does not point into the
  // temporary folder afterwards.
  DataAssetTest() : dir_("cr_data_asset"), previousRoot_(Assets::root()) { Assets::SetRoot(dir_.path()); }
  ~DataAssetTest() override { Assets::SetRoot(previousRoot_); }
  void Write(const std::string& relative, const std::string& text) {
    std::filesystem::path p = dir_.path() / relative;
    // An ofstream does not create missing folders. The stream below is a temporary that closes at
    // the end of its statement, so the text is written out before a following load.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  std::string File(const std::string& relative) const { return (dir_.path() / relative).string(); }
  TempDir dir_;
  std::filesystem::path previousRoot_;
};

TEST_F(DataAssetTest, LoadsEveryFieldFormWithoutAScene) {
  // A scene left over from elsewhere would hide a dependency on one, so its absence is checked
  // first.
  ASSERT_EQ(Scene::Current(), nullptr);
  Write("themes/Ocean.json", kOcean);
  std::shared_ptr<DaTheme> t = DataAsset::Load<DaTheme>("themes/Ocean");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->assetPath(), "themes/Ocean");
  EXPECT_EQ(t->typeName(), "DaTheme");
  ASSERT_EQ(t->colors.size(), 2u);
  EXPECT_EQ(t->colors[0].first, DaGroup::Car1) << "the dictionary keeps its written order";
  EXPECT_EQ(t->colors[1].second, Color(0, 0, 1, 0.5f));
  // Halfway between red at 0 and blue at 1 gives (0.5, 0, 0.5); alpha is 1 because the gradient
  // has no alpha keys.
  EXPECT_EQ(t->sky.Evaluate(0.5f), Color(0.5f, 0, 0.5f, 1));
  EXPECT_EQ(t->fogPercent, 50.0f) << "a field not written keeps its default";
  ASSERT_EQ(t->notices.size(), 2u);
  EXPECT_EQ(t->notices[0].title, "Come back");
  EXPECT_EQ(t->notices[0].hours, 24);
  EXPECT_EQ(t->notices[1].hours, 2);

  // The path with ".json" and the one without lead to the same cached object; the comparison is of
  // addresses, not contents.
  EXPECT_EQ(DataAsset::Load("themes/Ocean.json"), t) << "loaded once";
  Assets::ClearCaches();
  // t still holds the first object, so the newly read one cannot have been given the same address.
  EXPECT_NE(DataAsset::Load("themes/Ocean"), t) << "a cleared cache reads the file again";
}

TEST_F(DataAssetTest, BadAssetsSayWhatAndWhere) {
  struct Case {
    const char* what;
    std::string text;  // "" leaves the file missing
    std::string message;
  } cases[] = {
      {"missing file", "", ": cannot be read"},
      {"not JSON", "{", ": not valid JSON"},
      {"no type", R"({"fields": {}})", R"(: expected {"type": "Name", "fields": {...}})"},
      {"unknown type", R"({"type": "Weather"})", R"(: unknown data asset type "Weather")"},
      {"unknown top key", R"({"type": "DaTheme", "colours": {}})", R"(: unknown key "colours")"},
      {"unknown field", R"({"type": "DaTheme", "fields": {"fog": 1}})", R"(: DaTheme: unknown field "fog")"},
      {"bad dictionary key", R"({"type": "DaTheme", "fields": {"colors": {"Car1": [1, 0, 0], "Sky": [0, 0, 0]}}})",
       R"(: DaTheme.colors[1].key: expected one of Fog, Building1, Car1, got "Sky")"},
      {"bad record field", R"({"type": "DaTheme", "fields": {"notices": [{}, {"hours": 1.5}]}})",
       ": DaTheme.notices[1].hours: expected a whole number, got 1.5"},
      {"duplicate key", R"({"type": "DaTheme", "fields": {"fogPercent": 1, "fogPercent": 2}})",
       R"(: duplicate key "fogPercent" in fields)"},
      {"broken rule", R"({"type": "DaTheme", "fields": {"fogPercent": 140}})", ": DaTheme: fogPercent: must lie in 0..100"},
      {"another type", R"({"type": "DaPalette"})", ": is a DaPalette, expected a DaTheme"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Assets::ClearCaches();
    // Removing the folder leaves no file from an earlier case, which a case with empty text relies
    // on.
    std::filesystem::remove_all(dir_.path() / "themes");
    if (!c.text.empty()) Write("themes/Bad.json", c.text);
    try {
      // The typed call matters for the last case: the file is a valid DaPalette, and only the
      // requested type makes it an error.
      DataAsset::Load<DaTheme>("themes/Bad");
      ADD_FAILURE() << "loaded";
    } catch (const SceneDataError& e) {
      std::string m = e.what();
      // rfind with position 0 can match only at the start, so the message has to begin with the
      // full file path.
      EXPECT_EQ(m.rfind(File("themes/Bad.json"), 0), 0u) << m;
      EXPECT_NE(m.find(c.message), std::string::npos) << m;
    }
  }
}

TEST_F(DataAssetTest, AssetsNameOtherAssetsButNeverThemselves) {
  Write("palettes/Base.json", R"({"type": "DaPalette", "fields": {"name": "base"}})");
  Write("palettes/Warm.json", R"({"type": "DaPalette", "fields": {"name": "warm", "base": "palettes/Base"}})");
  auto warm = DataAsset::Load<DaPalette>("palettes/Warm");
  EXPECT_EQ(warm->base, DataAsset::Load<DaPalette>("palettes/Base"));

  // Loading A asks for B, which asks for A while A is still being loaded; the error spells out
  // that whole chain.
  Write("palettes/A.json", R"({"type": "DaPalette", "fields": {"base": "palettes/B"}})");
  Write("palettes/B.json", R"({"type": "DaPalette", "fields": {"base": "palettes/A"}})");
  try {
    DataAsset::Load("palettes/A");
    ADD_FAILURE() << "loaded";
  } catch (const SceneDataError& e) {
    EXPECT_NE(std::string(e.what()).find("DaPalette.base: data asset cycle: palettes/A -> palettes/B -> palettes/A"),
              std::string::npos)
        << e.what();
  }
  // The caches are not cleared here: the load succeeds only if the failed attempt left neither a
  // cached result nor a mark that A is still loading.
  Write("palettes/A.json", R"({"type": "DaPalette"})");
  EXPECT_NO_THROW(DataAsset::Load("palettes/A")) << "a failed load leaves nothing half-loaded behind";
}

TEST_F(DataAssetTest, JsonInMemoryReadsTheSameWay) {
  std::shared_ptr<DataAsset> a = DataAsset::FromJson(Json::parse(R"({"type": "DaPalette", "fields": {"name": "warm"}})"),
                                                     "palette in a test");
  auto* palette = dynamic_cast<DaPalette*>(a.get());
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->name, "warm");
  try {
    DataAsset::FromJson(Json::parse(R"({"type": "DaPalette", "fields": {"name": 3}})"), "palette in a test");
    ADD_FAILURE() << "loaded";
  } catch (const SceneDataError& e) {
    // The caller's label stands where a file path would, and the whole message is compared, not
    // just a part.
    EXPECT_EQ(std::string(e.what()), "palette in a test: DaPalette.name: expected a string, got 3");
  }
}

class DataAssetFieldTest : public SceneDataFixture {};

TEST_F(DataAssetFieldTest, ComponentsNameDataAssetsByPathAndShareThem) {
  Write("themes/Ocean.json", kOcean);
  Write("themes/Night.json", R"({"type": "DaTheme", "fields": {"fogPercent": 10}})");
  Write("themes/Warm.json", R"({"type": "DaPalette"})");
  Write("templates/Levels.json", R"({"name": "Levels", "components": [{"type": "DaUser", "fields": {
    "theme": "themes/Ocean", "themeList": ["themes/Ocean", "themes/Night", null]}}]})");
  GameObject* go = Instantiate(LoadTemplate("templates/Levels"));
  auto* user = go->GetComponent<DaUser>();
  ASSERT_NE(user->theme, nullptr);
  EXPECT_EQ(user->theme, DataAsset::Load<DaTheme>("themes/Ocean"));
  ASSERT_EQ(user->themeList.size(), 3u);
  // Both fields name the same path and so share one object; editing it through one would show in
  // the other.
  EXPECT_EQ(user->themeList[0], user->theme);
  EXPECT_EQ(user->themeList[1]->fogPercent, 10.0f);
  EXPECT_EQ(user->themeList[2], nullptr);

  struct Case {
    const char* fields;
    const char* message;
  } cases[] = {
      {R"({"theme": "themes/Warm"})", "DaUser.theme: "},
      {R"({"theme": "themes/Warm"})", "is a DaPalette, expected a DaTheme"},
      {R"({"theme": "themes/Gone"})", "themes/Gone.json: cannot be read"},
      {R"({"theme": {"path": "themes/Ocean"}})", "DaUser.theme: expected the path of a DaTheme asset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    Write("templates/Bad.json", std::string(R"({"name": "Bad", "components": [{"type": "DaUser", "fields": )") +
                                    c.fields + "}]}");
    // templates/Bad is rewritten in each pass, and a cached template would hide the new text.
    Assets::ClearCaches();
    std::string error = LoadError("templates/Bad");
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace cr::test
