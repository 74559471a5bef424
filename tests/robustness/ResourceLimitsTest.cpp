// Data too deep or too large for the loaders is refused with an error that says which limit,
// before it can exhaust the stack or memory; the scene is left as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/data/SceneDataFixture.h"
#include "platform/base/Log.h"
#include "platform/data/DataAsset.h"
#include "platform/data/JsonReader.h"
#include "platform/data/SceneLoader.h"
#include "platform/data/TemplateCompiler.h"

namespace cr::test {
namespace {

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// A template whose root holds `depth` levels of children below it.
std::string Nested(int depth) {
  return Repeat(R"({"name": "n", "children": [)", static_cast<size_t>(depth)) + R"({"name": "leaf"})" +
         Repeat("]}", static_cast<size_t>(depth));
}

// A data asset that names the next one in a chain.
class RlLink : public DataAsset {
 public:
  static constexpr const char* kAssetKind = "RlLink";
  std::shared_ptr<RlLink> next;
  void Reflect(FieldVisitor& v) override { v.Field("next", next); }
};
CR_DATA_ASSET(RlLink);

class ResourceLimitsTest : public SceneDataFixture {
 public:
  // For the cases' writers.
  using SceneDataFixture::root_;
  using SceneDataFixture::Write;
};

TEST_F(ResourceLimitsTest, DeepOrHugeDataIsRefusedNamingTheLimit) {
  struct Case {
    const char* what;
    std::function<void(ResourceLimitsTest&)> write;  // writes templates/A.json and what it names
    std::string expected;
  } cases[] = {
      // A value nested this deep once overflowed the stack while its error message was printed.
      {"JSON nested 100000 deep",
       [](ResourceLimitsTest& t) {
         t.Write("templates/A.json", R"({"name": "A", "position": )" + Repeat("[", 100000) + Repeat("]", 100000) + "}");
       },
       "templates/A.json: nested deeper than 512 levels"},
      {"objects nested past the limit",
       [](ResourceLimitsTest& t) { t.Write("templates/A.json", Nested(TemplateCompiler::kMaxDepth + 1)); },
       "objects nested more than 100 levels deep"},
      {"objects nested past the limit through instances",
       [](ResourceLimitsTest& t) {
         t.Write("templates/A.json", Nested(60).replace(Nested(60).find(R"({"name": "leaf"})"), 16,
                                                       R"({"instance": "templates/B"})"));
         t.Write("templates/B.json", Nested(60));
       },
       "objects nested more than 100 levels deep (nested instances included)"},
      {"instances nested past the limit",
       [](ResourceLimitsTest& t) {
         for (int i = 0; i < 40; ++i)
           t.Write("templates/T" + std::to_string(i) + ".json",
                   R"({"name": "T", "children": [{"instance": "templates/T)" + std::to_string(i + 1) + R"("}]})");
         t.Write("templates/A.json", R"({"instance": "templates/T0"})");
       },
       "templates nested more than 32 deep: templates/A -> ... -> templates/T30 -> templates/T31"},
      // 20 instances of 20 instances of ...: a few hundred bytes that would make 20^5 objects.
      {"instances that multiply",
       [](ResourceLimitsTest& t) {
         t.Write("templates/L0.json", R"({"name": "L"})");
         for (int i = 1; i <= 5; ++i) {
           std::string children;
           for (int k = 0; k < 20; ++k)
             children += std::string(k ? ", " : "") + R"({"instance": "templates/L)" + std::to_string(i - 1) + R"("})";
           t.Write("templates/L" + std::to_string(i) + ".json", R"({"name": "L", "children": [)" + children + "]}");
         }
         t.Write("templates/A.json", R"({"instance": "templates/L5"})");
       },
       "more than 100000 objects (nested instances included)"},
      {"a file too large to read",
       [](ResourceLimitsTest& t) {
         t.Write("templates/A.json", R"({"name": "A"})");
         std::filesystem::resize_file(t.root_ / "templates/A.json", JsonReader::kMaxFileBytes + 1);  // sparse
       },
       "templates/A.json: 67108865 bytes, more than the 67108864 a data file may hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Assets::ClearCaches();
    std::filesystem::remove_all(root_ / "templates");
    c.write(*this);
    size_t before = scene().objectCount();
    std::string error = LoadError("templates/A");
    EXPECT_NE(error.find(c.expected), std::string::npos) << "message: " << error.substr(0, 300);
    EXPECT_EQ(scene().objectCount(), before);
  }
}

TEST_F(ResourceLimitsTest, DataWithinTheLimitsLoads) {
  Write("templates/Deep.json", Nested(TemplateCompiler::kMaxDepth));
  auto deep = LoadTemplate("templates/Deep");
  EXPECT_EQ(deep->objectCount(), static_cast<size_t>(TemplateCompiler::kMaxDepth) + 1);

  for (int i = 0; i < TemplateCompiler::kMaxNesting - 1; ++i)
    Write("templates/T" + std::to_string(i) + ".json",
          R"({"name": "T", "children": [{"instance": "templates/T)" + std::to_string(i + 1) + R"("}]})");
  Write("templates/T" + std::to_string(TemplateCompiler::kMaxNesting - 1) + ".json", R"({"name": "End"})");
  EXPECT_EQ(LoadTemplate("templates/T0")->objectCount(), static_cast<size_t>(TemplateCompiler::kMaxNesting));

  EXPECT_NO_THROW(JsonReader::Parse(Repeat("[", JsonReader::kMaxNesting) + Repeat("]", JsonReader::kMaxNesting), "deep"));
  EXPECT_THROW(JsonReader::Parse(Repeat("[", JsonReader::kMaxNesting + 1) + Repeat("]", JsonReader::kMaxNesting + 1), "deep"),
               SceneDataError);
}

TEST_F(ResourceLimitsTest, DataAssetsNestedPastTheLimitAreRefused) {
  // 5000 files, each naming the next: read inside each other, they once overflowed the stack.
  auto link = [](int i) { return "links/L" + std::to_string(i); };
  for (int i = 0; i < 5000; ++i)
    Write(link(i) + ".json", R"({"type": "RlLink", "fields": {"next": ")" + link(i + 1) + R"("}})");
  Write(link(5000) + ".json", R"({"type": "RlLink"})");
  try {
    DataAsset::Load("links/L0");
    ADD_FAILURE() << "a chain of 5000 loaded";
  } catch (const SceneDataError& e) {
    EXPECT_NE(std::string(e.what()).find("data assets nested more than 32 deep: links/L0 -> ... -> links/L31 -> links/L32"),
              std::string::npos)
        << std::string(e.what()).substr(0, 300);
  }
  // Within the limit the chain loads.
  Assets::ClearCaches();
  EXPECT_NE(DataAsset::Load<RlLink>(link(5000 - DataAsset::kMaxNesting + 1)), nullptr);
}

TEST_F(ResourceLimitsTest, AnAbsurdSceneIsRefusedAndTheGameGoesOn) {
  // Instances of 8421 objects each: a file of a few hundred bytes; the twelfth passes 100000.
  Write("templates/L0.json", R"({"name": "L"})");
  for (int i = 1; i <= 3; ++i) {
    std::string children;
    for (int k = 0; k < 20; ++k)
      children += std::string(k ? ", " : "") + R"({"instance": "templates/L)" + std::to_string(i - 1) + R"("})";
    Write("templates/L" + std::to_string(i) + ".json", R"({"name": "L", "children": [)" + children + "]}");
  }
  std::string roots;
  for (int k = 0; k < 13; ++k) roots += std::string(k ? ", " : "") + R"({"instance": "templates/L3"})";
  Write("scene.json", "[" + roots + "]");
  LogCapture log;
  size_t before = scene().objectCount();
  EXPECT_FALSE(LoadScene("scene.json"));
  EXPECT_TRUE(log.Contains(File("scene.json") + ": [11]: more than 100000 objects", LogLevel::Error));
  EXPECT_EQ(scene().objectCount(), before);
  Tick();
}

// Levels build most of their objects while they play (rows of buildings, floors, traffic), from
// numbers in their data: a level asking for 200,000 rows once made the game take memory until it
// aborted. The scene refuses objects past its limit; what is made stays whole.
TEST_F(ResourceLimitsTest, ObjectsPastTheSceneLimitAreRefusedAndTheSceneGoesOn) {
  Write("templates/Floor.json", R"({"name": "Floor", "children": [{"name": "A"}, {"name": "B"}]})");
  const std::shared_ptr<Template> floor = LoadTemplate("templates/Floor");
  GameObject* city = scene().CreateObject("City");
  while (scene().objectCount() + 3 <= Scene::kMaxLiveObjects) Instantiate(floor, city->transform());
  // A template that no longer fits is not made at all, not in part.
  const size_t full = scene().objectCount();
  EXPECT_THROW(Instantiate(floor, city->transform()), std::length_error);
  EXPECT_EQ(scene().objectCount(), full);
  while (scene().objectCount() < Scene::kMaxLiveObjects) scene().CreateObject("Filler", city->transform());
  try {
    scene().CreateObject("Truck");
    ADD_FAILURE() << "an object past the limit was made";
  } catch (const std::length_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "the scene already holds 250000 objects, the most it may; \"Truck\" was not made");
  }
  // Room made by destroying is room again.
  scene().Destroy(city->transform()->GetChild(0)->gameObject());
  Tick();
  EXPECT_NO_THROW(Instantiate(floor, city->transform()));
}

}  // namespace
}  // namespace cr::test
