#pragma once
// The settings store: integer values by key ("Level", "totalCoin"), kept in
// <data dir>/settings.json as {"ints": {"Level": 3, ...}}.
//
// Every change is written at once, atomically: a temp file beside it is written, flushed to
// disk and renamed over the old file, so a crash leaves the old file or the new one, never half
// of one. A damaged or unreadable file is moved aside as settings.json.bad (.bad.1, ... when
// that exists), the log says where and why, and the defaults apply; it is never overwritten.
// Until Open, or when the data folder cannot be used, values live in memory only; a memory-only
// store starts empty with every new scene, so each test starts clean.

#include <filesystem>
#include <string_view>

namespace cr {

class Settings {
 public:
  // $XDG_DATA_HOME/cityrunner, else ~/.local/share/cityrunner.
  static std::filesystem::path DefaultDataDir();
  // Uses dir/settings.json from now on: creates the folder and reads the file. False (logged)
  // when the folder cannot be made; the store then lives in memory only.
  static bool Open(const std::filesystem::path& dir);
  // Back to an empty memory-only store.
  static void Close();
  static bool isOpen();
  // The settings file in use; empty while memory-only.
  static const std::filesystem::path& file();

  static int GetInt(std::string_view key, int defaultValue = 0);
  static void SetInt(std::string_view key, int value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  // Writes the store now (changes already do); false, logged, when the file cannot be written.
  static bool Save();
};

}  // namespace cr
