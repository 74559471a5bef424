/*
 * Writes a small materials.json into a temporary folder and checks how materials are shared,
 * changed, kept and rejected. The general asset resolver and MaterialLibrary::Get lead to one
 * object per name, so a colour written through one holder is seen by the others. That state
 * outlives a scene, unlike the fog colour, and the tests clear the caches when a file has to be
 * read again. The asset root is global too; the fixture saves it and puts it back.
 */
#include <gtest/gtest.h>

#include "TempDir.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "SceneFixture.h"
#include "platform/data/Assets.h"
#include "platform/kinds/Material.h"
#include "platform/kinds/RenderSettings.h"
#include "platform/data/SceneDataError.h"

namespace cr::test {
namespace {
namespace fs = std::filesystem;

// The entries cover a colour with and without alpha, instancing switched on, and a material with
// nothing set. Their order matters, since Names() is expected to follow the file and not the
// alphabet.
constexpr const char* kLibrary = R"({
  "CarBody": {"colors": {"_Color": [1, 0, 0], "_BaseColor": [0.5, 0.5, 0.5, 0.25]}},
  "Building2": {"colors": {"_Color": [0.2, 0.4, 0.6, 1]}, "instancing": true},
  "Plain": {}
})";

class MaterialTest : public SceneFixture {
 protected:
  // The library file is written before the root points at its folder, so it is there whenever the
  // first lookup happens. The old root is saved first for the destructor.
  MaterialTest() : temp_("cr_material_test"), dir_(temp_.path()), oldRoot_(Assets::root()) {
    Write(kLibrary);
    Assets::SetRoot(dir_);
  }
  ~MaterialTest() override { Assets::SetRoot(oldRoot_); }
  void Write(const char* text) { std::ofstream(dir_ / "materials.json") << text; }
  // The cast is unchecked and is right only because the kind "material" yields a Material. Being
  // static lets the captureless lambdas further down call it.
  static std::shared_ptr<Material> Resolve(const char* name) {
    return std::static_pointer_cast<Material>(Assets::Resolve("material", name));
  }

  TempDir temp_;
  fs::path dir_;
  fs::path oldRoot_;
};

TEST_F(MaterialTest, ANameIsOneSharedMaterialEverywhere) {
  auto a = Resolve("CarBody");
  auto b = Resolve("CarBody");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, MaterialLibrary::Get("CarBody"));
  EXPECT_NE(a, Resolve("Building2"));
  EXPECT_EQ(a->color(), (Color{1, 0, 0, 1}));  // alpha defaults to 1
  EXPECT_EQ(a->GetColor("_BaseColor"), (Color{0.5f, 0.5f, 0.5f, 0.25f}));
  EXPECT_TRUE(Resolve("Building2")->enableInstancing());
  EXPECT_FALSE(a->enableInstancing());
  EXPECT_EQ(MaterialLibrary::Names(), (std::vector<std::string>{"CarBody", "Building2", "Plain"}));

  // Two renderers on the same material see one write.
  auto* car1 = Create("car1")->AddComponent<MeshRenderer>();
  auto* car2 = Create("car2")->AddComponent<MeshRenderer>();
  car1->SetSharedMaterial(a);
  // CarBody sits in the second slot, which shows that sharing does not depend on position.
  // sharedMaterial() gives the first slot, hence "Building2" below.
  car2->materials = {Resolve("Building2"), Resolve("CarBody")};
  car1->sharedMaterial()->SetColor({0, 1, 0, 1});
  EXPECT_EQ(car2->materials[1]->color(), (Color{0, 1, 0, 1}));
  EXPECT_EQ(car2->sharedMaterial()->name(), "Building2");
}

TEST_F(MaterialTest, ALibraryUnderARelativeAssetsFolderIsFound) {
  // `--assets assets` gives a relative root: the library is read from root/materials.json once.
  fs::path cwd = fs::current_path();
  // A relative root depends on the current directory, so the test moves to the folder's parent,
  // where the bare folder name is a valid path.
  fs::current_path(dir_.parent_path());
  Assets::SetRoot(dir_.filename());
  // Drops any loaded library, so the lookup has to read the file through the new root.
  MaterialLibrary::Clear();
  // The outer check catches a load error, so the current directory is still restored afterwards.
  EXPECT_NO_THROW(EXPECT_EQ(MaterialLibrary::Get("CarBody")->color(), (Color{1, 0, 0, 1})));
  fs::current_path(cwd);
}

TEST_F(MaterialTest, ColoursPersistAcrossScenesUntilWrittenAgain) {
  Resolve("Building2")->SetColor({0.9f, 0.1f, 0.1f, 1});
  // The old scene is destroyed first; assigning directly would build the new one while the old one
  // still exists.
  scene_.reset();
  scene_ = std::make_unique<Scene>(MakeProject());  // the next level's scene
  EXPECT_EQ(Resolve("Building2")->color(), (Color{0.9f, 0.1f, 0.1f, 1}));
  Resolve("Building2")->SetColor({0, 0, 1, 1});
  EXPECT_EQ(MaterialLibrary::Get("Building2")->color(), (Color{0, 0, 1, 1}));
  // Only dropping the caches on purpose reads the file's colours again.
  Assets::ClearCaches();
  EXPECT_EQ(Resolve("Building2")->color(), (Color{0.2f, 0.4f, 0.6f, 1}));
}

TEST_F(MaterialTest, ChangesAreCountedOnlyWhenSomethingChanges) {
  auto m = Resolve("CarBody");
  uint64_t c0 = m->changeCount();
  m->SetColor({1, 0, 0, 1});  // the colour it already has
  EXPECT_EQ(m->changeCount(), c0);
  // Only the alpha differs, and that is enough to count as a change.
  m->SetColor({1, 0, 0, 0.5f});
  EXPECT_EQ(m->changeCount(), c0 + 1);
  m->SetEnableInstancing(true);
  // The second call changes nothing, so the pair adds one to the count.
  m->SetEnableInstancing(true);
  EXPECT_EQ(m->changeCount(), c0 + 2);
  // A property the material lacks takes the value; reading one it lacks gives transparent black.
  EXPECT_FALSE(m->HasColor("_TintColor"));
  EXPECT_EQ(m->GetColor("_TintColor"), (Color{0, 0, 0, 0}));
  m->SetColor("_TintColor", {0.1f, 0.2f, 0.3f, 1});
  // Only the write counts. Reading the missing property before it must not have added anything.
  EXPECT_EQ(m->changeCount(), c0 + 3);
  EXPECT_EQ(m->GetColor("_TintColor"), (Color{0.1f, 0.2f, 0.3f, 1}));
}

TEST_F(MaterialTest, UnknownMaterialIsAnErrorNamingIt) {
  // The unary plus turns each lambda into a plain function pointer. Without it the two would have
  // different types and could not share one list.
  for (auto get : {+[] { MaterialLibrary::Get("Nope"); }, +[] { Resolve("Nope"); }}) {
    try {
      get();
      ADD_FAILURE() << "accepted";
    } catch (const SceneDataError& e) {
      EXPECT_NE(std::string(e.what()).find("no material \"Nope\""), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("materials.json"), std::string::npos) << e.what();
    }
  }
  // A number is not converted into a name.
  EXPECT_THROW(Assets::Resolve("material", 5), SceneDataError);
  EXPECT_THROW(Assets::Resolve("material", ""), SceneDataError);
}

TEST_F(MaterialTest, BadLibraryFilesNameTheEntry) {
  // The messages give the path to the bad value, such as "A".colors._Color. The colour cases fail
  // in turn on too few numbers, a number out of range and a string among the numbers.
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {R"([1, 2])", "expected an object of materials"},
      {R"({"A": 3})", "\"A\": expected an object"},
      {R"({"A": {"colors": [1, 2, 3]}})", "\"A\".colors: expected an object"},
      {R"({"A": {"colors": {"_Color": [1, 0]}}})", "\"A\".colors._Color: expected [r, g, b]"},
      {R"({"A": {"colors": {"_Color": [1, 0, 2]}}})", "\"A\".colors._Color: expected [r, g, b]"},
      {R"({"A": {"colors": {"_Color": [1, 0, "red"]}}})", "\"A\".colors._Color"},
      {R"({"A": {"instancing": "yes"}})", "\"A\".instancing: expected true or false"},
      {R"({"A": {"colours": {}}})", "unknown key \"colours\""},
      {R"({"A": )", "not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Write(c.json);
    // Forces the file just written to be read, not a library loaded before it.
    MaterialLibrary::Clear();
    try {
      MaterialLibrary::Get("A");
      ADD_FAILURE() << "accepted";
    } catch (const SceneDataError& e) {
      EXPECT_NE(std::string(e.what()).find("materials.json"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // A missing file is an error as well, not an empty library.
  fs::remove(dir_ / "materials.json");
  MaterialLibrary::Clear();
  EXPECT_THROW(MaterialLibrary::Get("A"), SceneDataError);
}

TEST_F(MaterialTest, TheShippedLibraryLoads) {
  // Uses the project's real assets folder, so renaming one of the materials listed below breaks
  // this test.
  Assets::SetRoot(fs::path(CR_SOURCE_DIR) / "assets");
  // Fatal, because the lookups in the loop would fail for the same reason.
  ASSERT_NO_THROW(MaterialLibrary::Names());
  for (const char* name : {"Building1", "Car5", "Prop3", "DestructableCar"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(MaterialLibrary::Has(name));
    EXPECT_TRUE(MaterialLibrary::Get(name)->HasColor("_Color"));
  }
}

TEST_F(MaterialTest, ARelativeAssetsRootFindsTheLibrary) {
  // The command line hands the assets folder over as typed, often relative.
  Assets::SetRoot(fs::relative(fs::path(CR_SOURCE_DIR) / "assets"));
  EXPECT_TRUE(Assets::root().is_absolute());  // kept absolute, so no caller joins it twice
  EXPECT_TRUE(MaterialLibrary::Has("Road"));
}

TEST_F(MaterialTest, RendererFieldsAreChecked) {
  struct Case {
    // A plain function pointer, which the captureless lambdas convert to. Each one breaks a single
    // field.
    void (*spoil)(MeshRenderer&);
    const char* message;
  } cases[] = {
      {[](MeshRenderer& r) { r.materials = {MaterialLibrary::Get("Plain"), nullptr}; }, "materials[1]: no material"},
      {[](MeshRenderer& r) { r.size = {1, -1, 1}; }, "size:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto* r = Create("r")->AddComponent<MeshRenderer>();
    // A fresh renderer is valid, so the exception expected below can come only from the spoiled
    // field.
    EXPECT_NO_THROW(r->Validate());
    c.spoil(*r);
    try {
      r->Validate();
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      // Searching backwards from position 0 matches only at the start, so the message has to open
      // with the field's name.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

TEST_F(MaterialTest, FogColourLastsForTheSceneOnly) {
  // Read before the write, so the test does not depend on what the default colour is.
  Color start = RenderSettings::fogColor;
  RenderSettings::SetFogColor({0.5f, 0, 0.5f, 1});
  EXPECT_EQ(RenderSettings::fogColor, (Color{0.5f, 0, 0.5f, 1}));
  // Unlike a material's colour, the fog colour returns to its starting value with the new scene.
  scene_.reset();
  scene_ = std::make_unique<Scene>(MakeProject());
  EXPECT_EQ(RenderSettings::fogColor, start);
}

}  // namespace
}  // namespace cr::test
