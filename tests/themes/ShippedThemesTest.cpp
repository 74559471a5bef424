// The shipped theme assets and the scene's theme changer: every theme colours every group, its
// derived entries are in step with its gradient, and every group has its materials.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "TempDir.h"
#include "platform/data/Assets.h"
#include "themes/ThemeFile.h"

namespace cr {
namespace {

namespace fs = std::filesystem;

const fs::path kAssets = fs::path(CR_SOURCE_DIR) / "assets";

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<fs::path> ThemeFiles() {
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(kAssets / "themes"))
    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
  return files;
}

TEST(ShippedThemes, AtLeastTwoListsOfThreeThatColourEveryGroupAndAreInSync) {
  std::map<fs::path, int> perList;
  test::TempDir tmp("shipped_theme");
  for (const fs::path& file : ThemeFiles()) {
    SCOPED_TRACE(file.string());
    ++perList[file.parent_path()];
    auto theme = ThemeFile::Read(file);
    const auto& names = EnumNames(GroupType{});
    for (size_t g = 0; g < names.size(); ++g)
      EXPECT_TRUE(theme->GetGroupColor(static_cast<GroupType>(g))) << "no colour for " << names[g];
    // Syncing a copy changes nothing: the shipped file already holds its derived entries.
    fs::path copy = tmp.path() / file.filename();
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    ThemeFile::Sync(copy);
    EXPECT_EQ(ReadText(copy), ReadText(file));
  }
  EXPECT_GE(perList.size(), 2u);
  for (const auto& [list, count] : perList) EXPECT_GE(count, 3) << list;
}

TEST(ShippedThemes, TheSceneHasAColourGroupWithMaterialsForEveryGroupType) {
  const fs::path oldRoot = Assets::root();
  Assets::SetRoot(kAssets);
  Json scene = Assets::ReadJson("scene.json");
  const Json* changer = nullptr;
  for (const Json& node : scene)
    if (node.contains("components"))
      for (const Json& c : node["components"])
        if (c["type"] == "ThemeChanger") changer = &c;
  ASSERT_NE(changer, nullptr);
  std::set<std::string> types;
  for (const Json& g : (*changer)["fields"]["groupContainers"]) {
    std::string type = g["colorGroupType"];
    types.insert(type);
    // The fog goes to the render settings; every other group needs materials to colour.
    if (type != "S_RendererFog") {
      EXPECT_FALSE(g["memberInfos"].empty()) << type;
      for (const Json& m : g["memberInfos"])
        EXPECT_NO_THROW(Assets::Resolve("material", m["currentMat"])) << type;
    }
  }
  for (const std::string& group : EnumNames(GroupType{})) EXPECT_TRUE(types.contains(group)) << group;
  Assets::SetRoot(oldRoot);
}

}  // namespace
}  // namespace cr
