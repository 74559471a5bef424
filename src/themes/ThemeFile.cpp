/*
 * Loads themes from JSON and writes their derived colours back. Scene data names a theme, Resolve
 * looks in the cache, and on a miss Read parses the file and FromJson fills the theme through its
 * own Reflect. Sync takes the same parsing path, recomputes the gradient's results, merges them
 * into the parsed JSON and replaces the file. The cache is shared by the lookups and emptied when
 * the assets are cleared; Sync neither reads nor updates it.
 */
#include "themes/ThemeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "platform/data/FieldCompiler.h"
#include "platform/data/Project.h"
#include "platform/data/SceneDataError.h"

namespace cr {
namespace {

namespace fs = std::filesystem;

// A theme refers to no scene objects: the field compiler only needs the message prefix.
class ThemeScope final : public scenedata::CompileScope {
 public:
  explicit ThemeScope(std::string prefix) : prefix_(std::move(prefix)) {}
  const std::string& prefix() const override { return prefix_; }
  const Project& project() const override { return Project::Active(); }
  int Resolve(std::string_view, std::string& error) const override {
    error = "a theme cannot refer to scene objects";
    return -1;
  }
  GameObject* Scratch(int) const override { return nullptr; }

 private:
  std::string prefix_;
};

// The shortest text that reads back as the same float, so a rewritten file keeps "0.1", not
// "0.10000000149011612".
Json Number(float f) {
  double d = std::stod(fmt::format("{}", f));
  // Whole values are written as integers, so 1.0f becomes 1 and not 1.0. The bound keeps the cast
  // well inside the range of int64_t.
  if (d == std::floor(d) && std::fabs(d) < 1e9) return Json(static_cast<int64_t>(d));
  return Json(d);
}
Json ColorJson(Color c) { return Json::array({Number(c.r), Number(c.g), Number(c.b), Number(c.a)}); }

// Looks through nested arrays too: [[0, 1], [1, 0]] is flat, while a single object at any depth
// makes the whole array not flat.
bool IsFlatArray(const Json& j) {
  if (!j.is_array()) return false;
  for (const Json& e : j)
    if (e.is_object() || (e.is_array() && !IsFlatArray(e))) return false;
  return true;
}

// Objects one member a line; arrays without objects inside on one line ([1, 0, 0, 1]).
void Format(const Json& j, int indent, std::string& out) {
  // Empty objects and arrays fail both tests and reach dump() below, which writes them as {} or []
  // without line breaks.
  if (j.is_object() && !j.empty()) {
    out += "{\n";
    size_t i = 0;
    for (auto it = j.begin(); it != j.end(); ++it, ++i) {
      out.append(static_cast<size_t>(indent + 2), ' ');
      // Dumping the key as a JSON string adds the quotes and escapes special characters.
      out += Json(it.key()).dump() + ": ";
      Format(*it, indent + 2, out);
      out += i + 1 < j.size() ? ",\n" : "\n";
    }
    out.append(static_cast<size_t>(indent), ' ');
    out += "}";
  } else if (j.is_array() && !j.empty()) {
    if (IsFlatArray(j)) {
      out += "[";
      for (size_t i = 0; i < j.size(); ++i) {
        if (i) out += ", ";
        Format(j[i], indent, out);
      }
      out += "]";
      return;
    }
    out += "[\n";
    for (size_t i = 0; i < j.size(); ++i) {
      out.append(static_cast<size_t>(indent + 2), ' ');
      Format(j[i], indent + 2, out);
      out += i + 1 < j.size() ? ",\n" : "\n";
    }
    out.append(static_cast<size_t>(indent), ' ');
    out += "]";
  } else {
    out += j.dump();
  }
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    // write may take fewer bytes than offered, so the next round starts after those already
    // written. If 4096 of 10000 bytes went out, 5904 remain.
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      // A signal interrupted the call before anything was written; trying again loses nothing.
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Replaces `file` with `text` so that a crash leaves the old file or the new one: a temp file
// beside it is written, flushed and renamed over it, then the folder is flushed.
void WriteAtomically(const fs::path& file, const std::string& text) {
  auto fail = [&](const char* what) {
    throw SceneDataError(fmt::format("{}: cannot {} ({})", file.string(), what, std::strerror(errno)));
  };
  struct stat old {};
  bool hadMode = ::stat(file.c_str(), &old) == 0;
  // A bare file name has an empty parent, which stands for the current folder. The temp file goes
  // into the target's own folder because rename cannot move a file between file systems.
  fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  std::string tmp = (dir / ("." + file.filename().string() + ".tmp-XXXXXX")).string();
  // mkstemp replaces the six X characters inside tmp itself, so from here on tmp holds the real
  // name that unlink and rename need.
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) fail("create a temp file beside it");
  auto drop = [&](const char* what) {
    // close and unlink may overwrite errno, so it is kept for the message. fail throws, so nothing
    // after a call to drop runs.
    int saved = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    errno = saved;
    fail(what);
  };
  // mkstemp creates a file that just its owner can read and write; without this step the rewritten
  // theme would lose its former permissions. A new file keeps the mkstemp mode.
  if (hadMode && ::fchmod(fd, old.st_mode & 07777) != 0) drop("keep its permissions");
  // The data must be on disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  if (!WriteAll(fd, text) || ::fsync(fd) != 0) drop("write the temp file");
  // The descriptor must not be closed again after a failed close, so this branch removes the temp
  // file itself instead of calling drop.
  if (::close(fd) != 0) {
    int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    fail("close the temp file");
  }
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    fail("rename the temp file over it");
  }
  // Flushing the folder makes the rename itself last through a crash. Failure is ignored here, as
  // the new file is already in place.
  if (int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

std::map<std::string, std::shared_ptr<ThemeScriptable>, std::less<>>& Cache() {
  // Being local to the function, the map is built on first use and does not depend on the order in
  // which source files are initialised.
  static std::map<std::string, std::shared_ptr<ThemeScriptable>, std::less<>> cache;
  return cache;
}

std::shared_ptr<void> Resolve(const Json& value) {
  if (!value.is_string() || value.get<std::string>().empty())
    throw SceneDataError("expected a theme name (its path under themes/ without .json), got " + value.dump());
  const std::string& name = value.get_ref<const std::string&>();
  auto& cache = Cache();
  // Scene entries naming the same theme get the same object, so a change made through one is seen
  // by the others.
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  auto theme = ThemeFile::Read(fs::path("themes") / (name + ".json"));
  // Read names the theme by its file stem, which would be "Dawn" for "Downtown/Dawn"; the full
  // name is put back here. The theme is cached after a successful read, so a failed one is tried
  // again next time.
  theme->name = name;
  cache.emplace(name, theme);
  return theme;
}

// Initialising this constant registers the asset kind during static initialisation; its value is
// not used. Clearing the cache drops its own references, and themes still held elsewhere stay
// alive.
[[maybe_unused]] const bool kThemeKind = [] {
  Assets::RegisterKind(ThemeScriptable::kAssetKind, &Resolve);
  Assets::OnClear([] { Cache().clear(); });
  return true;
}();

}  // namespace

void ThemeFile::FromJson(const Json& j, const std::string& where, ThemeScriptable& theme) {
  if (!j.is_object()) throw SceneDataError(where + ": a theme is a JSON object of its fields, " + scenedata::Got(j));
  ThemeScope scope(where);
  scenedata::RecordValue compiled;
  scenedata::FieldCompiler fields(scope, j, "", compiled);
  theme.Reflect(fields);
  fields.Finish();
  // The map is a list of pairs, so nothing in its type rules out duplicates. If entries 0 and 3
  // are both Car1, the error names index 3.
  const auto& map = theme.newGroupColors;
  for (size_t i = 0; i < map.size(); ++i)
    for (size_t k = 0; k < i; ++k)
      if (map[k].first == map[i].first)
        throw SceneDataError(fmt::format("{}.newGroupColors[{}]: group {} is given twice", where, i, ToString(map[i].first)));
}

std::shared_ptr<ThemeScriptable> ThemeFile::Read(const fs::path& file) {
  // ReadJson puts a relative path under the assets root itself (which may be relative too).
  fs::path full = file.is_absolute() ? file : Assets::root() / file;
  auto theme = std::make_shared<ThemeScriptable>();
  FromJson(Assets::ReadJson(file), full.string(), *theme);
  theme->name = full.stem().string();
  return theme;
}

void ThemeFile::WriteDerived(const ThemeScriptable& theme, Json& j) {
  // Built from nothing and then assigned whole, so groups the theme no longer holds do not linger
  // in the file.
  Json map = Json::object();
  for (const auto& [group, color] : theme.newGroupColors) map[ToString(group)] = ColorJson(color);
  j["newGroupColors"] = std::move(map);
  Json colorKeys = Json::array();
  // Each colour key is a row of red, green, blue and time. Alpha has its own keys and times, so
  // the colour's alpha is left out.
  for (const GradientColorKey& k : theme.skyBoxGradient.colorKeys())
    colorKeys.push_back(Json::array({Number(k.color.r), Number(k.color.g), Number(k.color.b), Number(k.time)}));
  Json alphaKeys = Json::array();
  for (const GradientAlphaKey& k : theme.skyBoxGradient.alphaKeys())
    alphaKeys.push_back(Json::array({Number(k.alpha), Number(k.time)}));
  j["skyBoxGradient"] = Json{{"colorKeys", std::move(colorKeys)}, {"alphaKeys", std::move(alphaKeys)}};
  j["fogColor"] = ColorJson(theme.fogColor);
  j["zeroKey"] = Json{{"color", ColorJson(theme.zeroKey.color)}, {"time", Number(theme.zeroKey.time)}};
  j["oneKey"] = Json{{"color", ColorJson(theme.oneKey.color)}, {"time", Number(theme.oneKey.time)}};
}

void ThemeFile::Sync(const fs::path& file) {
  // With an error code the file checks do not throw, so a path that cannot be examined still ends
  // in a SceneDataError.
  std::error_code ec;
  if (!fs::is_regular_file(file, ec))
    throw SceneDataError(file.string() + ": " + (fs::exists(file, ec) ? "is not a regular file" : "no such file"));
  // ReadJson would look for a relative path under the assets root, but this one is relative to the
  // working directory.
  fs::path full = fs::absolute(file);
  Json j = Assets::ReadJson(full);
  ThemeScriptable theme;
  FromJson(j, file.string(), theme);
  // The derived values must be rebuilt before WriteDerived copies them. Parsing and formatting
  // finish in memory, so an error there comes before any write.
  theme.OnGradientColorsChanged();
  WriteDerived(theme, j);
  std::string text;
  Format(j, 0, text);
  text += "\n";
  WriteAtomically(full, text);
}

}  // namespace cr
