/*
 * Gives fuzz targets a scene and engine to load into, plus a private folder for files cut from the
 * input. The shipped paths, the project, the scratch folder and the shared world are made on first
 * use and kept for the process. A target either builds its own world or takes the shared one,
 * which is emptied, pointed at its root and reseeded on each call. Failures in the helpers end in
 * Finding, which aborts.
 */
#include "fuzz/FuzzWorld.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/data/Assets.h"

namespace cr::fuzz {
namespace fs = std::filesystem;

namespace {

// An empty path means the folder has not been made yet.
fs::path& Scratch() {
  static fs::path dir;
  return dir;
}

// remove_all deletes symbolic links without following them, so the shipped assets behind them
// survive. The error code keeps it from throwing during exit.
void RemoveScratch() {
  std::error_code ec;
  if (!Scratch().empty()) fs::remove_all(Scratch(), ec);
}

}  // namespace

const fs::path& FuzzWorld::ShippedAssets() {
  static const fs::path dir = [] {
    Log::printEnabled = false;  // every refusal is logged; millions of lines help nobody
    return fs::path(CR_SOURCE_DIR) / "assets";
  }();
  return dir;
}

const Project& FuzzWorld::ShippedProject() {
  static const Project project = Project::Load(ShippedAssets() / "project.json");
  return project;
}

const fs::path& FuzzWorld::ScratchAssets() {
  if (Scratch().empty()) {
    // Memory-backed when there is such a folder: every input writes files.
    fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    // mkdtemp replaces the six X's in place, so pattern holds the real folder name afterwards.
    std::string pattern = (base / "cr_fuzz_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) Finding("scratch folder", "mkdtemp failed");
    Scratch() = pattern;
    // The link targets must be absolute: a relative one would be resolved from the scratch folder.
    for (const fs::directory_entry& e : fs::directory_iterator(ShippedAssets()))
      fs::create_directory_symlink(fs::absolute(e.path()), Scratch() / e.path().filename());
    fs::create_directory(Scratch() / "fuzz");
    // Registered after the static path in Scratch() was built, so it runs before that path is
    // destroyed.
    std::atexit(RemoveScratch);
  }
  return Scratch();
}

void FuzzWorld::WriteFile(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Finding("writing a fuzz file", file.c_str());
}

// With max 4, "x\n@@\ny" is cut at 1: a.json gets "x", five characters are dropped, b.json gets
// "y" and 2 is returned. Empty input still writes one empty a.json.
size_t FuzzWorld::WriteParts(const uint8_t* data, size_t size, size_t max) {
  const fs::path dir = ScratchAssets() / "fuzz";
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) fs::remove(e.path(), ec);
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  size_t n = 0;
  while (n < max) {
    // The last permitted part is not searched, so it keeps any further separators as content.
    size_t cut = n + 1 < max ? rest.find("\n@@\n") : std::string_view::npos;
    std::string name(1, static_cast<char>('a' + n));
    WriteFile(dir / (name + ".json"), rest.substr(0, cut));
    ++n;
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 4);
  }
  return n;
}

// abort skips atexit handlers, so the scratch folder stays on disk after a finding.
void FuzzWorld::Finding(const char* what, const char* message) {
  std::fprintf(stderr, "FINDING in %s: %s\n", what, message);
  std::abort();
}

FuzzWorld::FuzzWorld(const fs::path& root, const Project& project) {
  Assets::SetRoot(root);  // clears every cache
  scene_ = std::make_unique<Scene>(project);
  engine_ = std::make_unique<Engine>(*scene_);
  Random::InitState(1);
}

FuzzWorld& FuzzWorld::Shared(const fs::path& root) {
  // Never destroyed: at exit the engine's own statics may already be gone.
  static FuzzWorld& world = *new FuzzWorld(root);
  world.Clear();
  Assets::SetRoot(root);
  // Seeded after Clear, which runs a frame, so each input starts from the same random state
  // whatever came before it.
  Random::InitState(1);
  return world;
}

void FuzzWorld::Clear() {
  // Roots are gathered first, so the scene's object list is not being walked while objects are
  // destroyed.
  std::vector<GameObject*> roots;
  for (GameObject* go : scene_->objects())
    if (go && !go->invalidated() && !go->transform()->parent()) roots.push_back(go);
  for (GameObject* go : roots) scene_->DestroyImmediate(go);
  Frames(1);  // deferred frees and destroys
}

FuzzWorld::~FuzzWorld() {
  // The engine was built on *scene_, so it goes first.
  engine_.reset();
  scene_.reset();
}

}  // namespace cr::fuzz
