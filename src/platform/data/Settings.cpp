#include "platform/data/Settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <system_error>

#include "platform/base/Log.h"
#include "platform/data/JsonReader.h"
#include "platform/data/SceneDataError.h"
#include "platform/scene/Scene.h"

namespace cr {
namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "settings.json";

// Room for the stored text; a store that outgrows it takes more once and keeps it.
constexpr size_t kTextRoom = 4096;

struct Store {
  fs::path dir;
  fs::path file;  // empty: memory only
  std::map<std::string, int, std::less<>> ints;
  // Made once when the file is opened, so that a save in play touches no heap.
  std::string tmpName, fileName, dirName, text;
};
// Built on first use, so it is ready even for a call made during static initialization.
Store& S() {
  static Store s;
  return s;
}

// The temp file sits in the same folder, and so on the same file system, which rename needs to
// replace the old file in one step.
fs::path TempPath() { return fs::path(S().file.string() + ".tmp"); }

// The JSON library's quoting of a key (non-ASCII bytes kept as they are).
void AppendQuoted(std::string& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// The stored form, {"ints": {...}} indented by two as the JSON library writes it, into `out`
// (its room is kept).
void Render(const std::map<std::string, int, std::less<>>& ints, std::string& out) {
  out.clear();
  out += "{\n  \"ints\": {";
  bool first = true;
  for (const auto& [k, v] : ints) {
    out += first ? "\n    " : ",\n    ";
    first = false;
    AppendQuoted(out, k);
    out += ": ";
    char num[16];
    const auto r = std::to_chars(num, num + sizeof num, v);
    out.append(num, r.ptr);
  }
  out += first ? "}\n}\n" : "\n  }\n}\n";
}

// Reads the whole file; false with the reason when it cannot be read as a file.
bool ReadFile(const fs::path& path, std::string& out, std::string& why) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    why = fs::is_directory(path, ec) ? "a folder stands in its place" : "not a regular file";
    return false;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = std::string("cannot be opened: ") + std::strerror(errno);
    return false;
  }
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      // A signal interrupted the read before any data arrived, so it is tried again.
      if (errno == EINTR) continue;
      why = std::string("cannot be read: ") + std::strerror(errno);
      ::close(fd);
      return false;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

// Parses the stored form; false with the reason when anything in it is not as written.
bool Parse(const std::string& text, std::map<std::string, int, std::less<>>& out, std::string& why) {
  Json json;
  try {
    json = JsonReader::Parse(text, "settings");
  } catch (const SceneDataError& e) {
    // Cuts the "settings: " label, 10 characters, because the log line adds its own.
    why = std::string(e.what()).substr(std::string("settings: ").size());
    return false;
  }
  if (!json.is_object()) {
    why = "expected an object, found " + std::string(json.type_name());
    return false;
  }
  auto ints = json.find("ints");
  // An object without "ints" is valid and simply holds no values.
  if (ints == json.end()) return true;
  if (!ints->is_object()) {
    why = "\"ints\" is " + std::string(ints->type_name()) + ", not an object";
    return false;
  }
  for (const auto& [key, v] : ints->items()) {
    // The JSON library holds parsed non-negative integers as unsigned and negative ones as signed,
    // so each form has its own range check. 2147483647 passes; 2147483648 and 3.0 are refused.
    bool isInt = v.is_number_integer();
    if (isInt && v.is_number_unsigned()) isInt = v.get<uint64_t>() <= uint64_t{std::numeric_limits<int>::max()};
    else if (isInt) {
      auto i = v.get<int64_t>();
      isInt = i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max();
    }
    if (!isInt) {
      why = "\"" + key + "\" is not a stored integer: " + v.dump();
      return false;
    }
    // Entries are stored as they pass, so after a false result out may hold some of them and the
    // caller must discard it.
    out[key] = v.get<int>();
  }
  return true;
}

// The first free name for a damaged file: settings.json.bad, then .bad.1, .bad.2, ...
fs::path FreeBadPath(const fs::path& file) {
  fs::path bad = file.string() + ".bad";
  std::error_code ec;
  // symlink_status looks at the link itself, so a dangling link also counts as a taken name. With
  // .bad and .bad.1 present, the result ends in .bad.2.
  for (int i = 1; fs::exists(fs::symlink_status(bad, ec)); ++i) bad = file.string() + ".bad." + std::to_string(i);
  return bad;
}

// One write may take only part of the data, so the loop goes on from the first byte not yet taken.
// On false, errno still holds the cause for the caller.
bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Initializing this constant registers the reset; its value is not used. A store backed by a file
// keeps its values across scenes.
[[maybe_unused]] const bool kReset = (Scene::AddStaticReset([] {
                                        if (S().file.empty()) S().ints.clear();
                                      }),
                                      true);

}  // namespace

fs::path Settings::DefaultDataDir() {
  // Only an absolute XDG_DATA_HOME counts; a relative one is to be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return fs::path(xdg) / "cityrunner";
  const char* home = std::getenv("HOME");
  // Without HOME the user database is asked, and the current folder is the last resort.
  if (!home || !*home) {
    if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
  }
  if (home && *home) return fs::path(home) / ".local" / "share" / "cityrunner";
  return fs::current_path() / ".cityrunner";
}

bool Settings::Open(const fs::path& dir) {
  Close();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir)) {
    Log::Error("settings: cannot use the data folder {}: {}; values are kept in memory only", dir.string(),
               ec ? ec.message() : "not a folder");
    return false;
  }
  S().dir = dir;
  S().file = dir / kFileName;
  S().fileName = S().file.string();
  S().tmpName = TempPath().string();
  S().dirName = dir.string();
  S().text.reserve(kTextRoom);

  // A temp file left by a write that never finished: the real file is whole, the temp is not.
  if (fs::is_regular_file(TempPath(), ec)) fs::remove(TempPath(), ec);

  const fs::path& file = S().file;
  if (!fs::exists(fs::symlink_status(file, ec))) return true;
  std::string text, why;
  std::map<std::string, int, std::less<>> values;
  if (ReadFile(file, text, why) && Parse(text, values, why)) {
    S().ints = std::move(values);
    return true;
  }
  fs::path bad = FreeBadPath(file);
  fs::rename(file, bad, ec);
  if (ec) {
    // Writing now would overwrite the damaged file: keep to memory.
    Log::Error("settings: {} is damaged ({}) and cannot be moved aside ({}); defaults apply, nothing is stored",
               file.string(), why, ec.message());
    S().file.clear();
    S().fileName.clear();
    return false;
  }
  Log::Warning("settings: {} is damaged ({}); kept as {}, defaults apply", file.string(), why, bad.string());
  return true;
}

void Settings::Close() {
  S() = Store{};
}

bool Settings::isOpen() { return !S().file.empty(); }

const fs::path& Settings::file() { return S().file; }

int Settings::GetInt(std::string_view key, int defaultValue) {
  auto it = S().ints.find(key);
  return it == S().ints.end() ? defaultValue : it->second;
}

void Settings::SetInt(std::string_view key, int value) {
  auto it = S().ints.find(key);
  if (it == S().ints.end()) S().ints.emplace(std::string(key), value);
  else it->second = value;
  // A failed write is logged but not reported to the caller; the new value stays in memory.
  Save();
}

bool Settings::HasKey(std::string_view key) { return S().ints.find(key) != S().ints.end(); }

void Settings::DeleteKey(std::string_view key) {
  auto it = S().ints.find(key);
  // Nothing changed, so the file is not rewritten.
  if (it == S().ints.end()) return;
  S().ints.erase(it);
  Save();
}

void Settings::DeleteAll() {
  S().ints.clear();
  Save();
}

bool Settings::Save() {
  Store& st = S();
  if (st.file.empty()) return true;
  Render(st.ints, st.text);

  const char* tmp = st.tmpName.c_str();
  auto fail = [&](const char* step) {
    Log::Error("settings: cannot write {} ({}: {}); the values live on in memory", st.fileName, step,
               std::strerror(errno));
    return false;
  };
  int fd = ::open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("create temp file");
  if (!WriteAll(fd, st.text) || ::fsync(fd) != 0) {
    int saved = errno;
    ::close(fd);
    ::unlink(tmp);
    errno = saved;
    return fail("write temp file");
  }
  if (::close(fd) != 0) {
    ::unlink(tmp);
    return fail("close temp file");
  }
  if (::rename(tmp, st.fileName.c_str()) != 0) {
    int saved = errno;
    ::unlink(tmp);
    errno = saved;
    return fail("rename over the old file");
  }
  // The rename itself reaches the disk with the folder.
  if (int dfd = ::open(st.dirName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace cr
