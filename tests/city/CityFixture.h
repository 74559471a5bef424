#pragma once
// A street scene for city tests: the shipped assets folder (materials and city piece templates),
// a ground slab on "Ground", and helpers to build objects from JSON held in the test.

#include <filesystem>
#include <string>

#include "SceneFixture.h"
#include "platform/data/Assets.h"
#include "platform/data/Template.h"
#include "platform/kinds/Material.h"
#include "platform/physics/BoxCollider.h"

namespace cr::test {

class CityFixture : public SceneFixture {
 protected:
  CityFixture() : oldRoot_(Assets::root()) {
    Assets::SetRoot(std::filesystem::path(CR_SOURCE_DIR) / "assets");
    Assets::ClearCaches();
    MaterialLibrary::Clear();
  }
  ~CityFixture() override {
    Assets::SetRoot(oldRoot_);
    Assets::ClearCaches();
    MaterialLibrary::Clear();
  }

  // A static slab whose top is at y = 0, on "Ground".
  GameObject* Ground(float size = 400.0f) {
    GameObject* g = Create("Ground");
    g->SetLayer(6);
    g->transform()->SetPosition({0, -0.5f, 0});
    g->AddComponent<BoxCollider>()->SetSize({size, 1, size});
    return g;
  }

  static std::shared_ptr<Template> Compile(const std::string& json, const std::string& name = "test") {
    return CompileTemplate(Json::parse(json), name);
  }

 private:
  std::filesystem::path oldRoot_;
};

}  // namespace cr::test
