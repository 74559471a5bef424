/*
 * Runs the Settings store of named integers against a real folder under the temp directory: what
 * survives a reopen, which bytes reach the JSON file, and what happens when the file, its temp
 * file or the folder is unusable. Settings is static state shared by the whole process, so the
 * fixture closes it around its tests; after Open it works on disk, after Close in memory. Outcomes
 * are checked from both sides, through the getters and by reading or damaging the files directly.
 * The environment test opens no store and looks only at how the default folder is chosen.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/Assets.h"
#include "platform/base/Log.h"
#include "platform/scene/Scene.h"
#include "platform/data/Settings.h"

namespace cr::test {
namespace {
namespace fs = std::filesystem;

// Binary mode keeps line ends and control bytes as they are, which the byte-for-byte comparisons
// need. A file that cannot be opened reads as an empty string.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Directory order is unspecified, so the names go into a set that can be compared as a whole. A
// missing folder throws.
std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// The process id and the test name in the path keep parallel runs and neighbouring tests out of
// each other's folder.
class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("cr_settings_" + std::to_string(::getpid()) + "_" + info->name()) / "data" / "cityrunner";
    // Two levels above .../cr_settings_<pid>_<test>/data/cityrunner is the folder of this test
    // alone; one level more would be the temp directory itself.
    fs::remove_all(dir_.parent_path().parent_path());
    // Drops whatever an earlier test in the same process left in the static store.
    Settings::Close();
  }
  ~SettingsTest() override {
    // Closed before the removal, so that no store is still open on a folder that is gone.
    Settings::Close();
    fs::remove_all(dir_.parent_path().parent_path());
  }
  fs::path file() const { return dir_ / "settings.json"; }

  fs::path dir_;
};

TEST_F(SettingsTest, ValuesSurviveReopening) {
  ASSERT_TRUE(Settings::Open(dir_));  // makes the nested folder
  EXPECT_TRUE(fs::is_directory(dir_));
  Settings::SetInt("Level", 3);
  Settings::SetInt("totalCoin", 120);
  Settings::SetInt("totalCoin", -7);
  Settings::Close();
  EXPECT_EQ(Settings::GetInt("Level"), 0);  // closed: nothing in memory

  ASSERT_TRUE(Settings::Open(dir_));
  EXPECT_EQ(Settings::GetInt("Level"), 3);
  EXPECT_EQ(Settings::GetInt("totalCoin"), -7);
  EXPECT_EQ(Settings::file(), file());
}

TEST_F(SettingsTest, MissingKeysAndFilesGiveTheDefault) {
  ASSERT_TRUE(Settings::Open(dir_));
  EXPECT_FALSE(fs::exists(file()));  // nothing written until something is stored
  EXPECT_EQ(Settings::GetInt("Level"), 0);
  EXPECT_EQ(Settings::GetInt("totalCoin", 42), 42);
  EXPECT_FALSE(Settings::HasKey("Level"));
  // Storing a value equal to the default still counts as stored: HasKey turns true and the
  // fallback 5 is not used.
  Settings::SetInt("Level", 0);
  EXPECT_TRUE(Settings::HasKey("Level"));
  EXPECT_EQ(Settings::GetInt("Level", 5), 0);
  Settings::DeleteKey("Level");
  Settings::Close();
  // Opened again so that the deletion is read from the disk and not just from memory.
  ASSERT_TRUE(Settings::Open(dir_));
  EXPECT_FALSE(Settings::HasKey("Level"));
}

TEST_F(SettingsTest, WritesLeaveOnlyTheFinishedFile) {
  ASSERT_TRUE(Settings::Open(dir_));
  for (int i = 0; i < 20; ++i) Settings::SetInt("totalCoin", i);
  EXPECT_EQ(Listing(dir_), (std::set<std::string>{"settings.json"}));
  // Neither Save nor Close has run yet, so SetInt itself must have brought the file up to date.
  EXPECT_EQ(Json::parse(ReadText(file()))["ints"]["totalCoin"], 19);

  // A temp file from a write that died half way is dropped; the finished file is what counts.
  Settings::Close();
  std::ofstream(dir_ / "settings.json.tmp") << R"({"ints": {"totalCo)";
  ASSERT_TRUE(Settings::Open(dir_));
  EXPECT_EQ(Settings::GetInt("totalCoin"), 19);
  EXPECT_EQ(Listing(dir_), (std::set<std::string>{"settings.json"}));
}

// The file is written without the JSON library (a save in play touches no heap): it stays the
// library's own text, byte for byte, whatever the keys and values.
TEST_F(SettingsTest, TheStoredTextIsWhatTheJsonLibraryWrites) {
  // Each case is a way for the two texts to drift apart: no keys, key order, the ends of the int
  // range, and escaping. Bytes below 0x20, quotes and backslashes are escaped in JSON, while 0x7f
  // and the two-byte letters stay as they are in the library's default output.
  const std::vector<std::pair<std::string, int>> cases[] = {
      {},
      {{"Level", 3}, {"totalCoin", -7}},
      {{"zeta", 1}, {"Alpha", 2}, {"alpha", 0}},  // byte order
      {{"min", std::numeric_limits<int>::min()}, {"max", std::numeric_limits<int>::max()}},
      {{"quote\"back\\slash", 1}, {"ctl\x01\x1f\b\f\n\r\t", 2}, {"\xc3\xa9t\xc3\xa9 \x7f", 3}},
  };
  for (const auto& values : cases) {
    SCOPED_TRACE(testing::Message() << values.size() << " keys, first " << (values.empty() ? "" : values[0].first));
    ASSERT_TRUE(Settings::Open(dir_));
    // The folder is kept from case to case, so Open has just read the previous case's keys back
    // in.
    Settings::DeleteAll();
    nlohmann::json ints = nlohmann::json::object();  // the library's sorted object, as once written
    for (const auto& [k, v] : values) {
      Settings::SetInt(k, v);
      ints[k] = v;
    }
    // The empty case never calls SetInt, so its file depends on DeleteAll and this Save.
    ASSERT_TRUE(Settings::Save());
    const nlohmann::json stored = {{"ints", ints}};
    // dump(2) indents by two spaces and ends without a newline, hence the one added here.
    EXPECT_EQ(ReadText(file()), stored.dump(2) + "\n");
    Settings::Close();
    ASSERT_TRUE(Settings::Open(dir_));  // and it reads back
    // 99 is not among the stored values, so a lost key cannot pass for a stored one.
    for (const auto& [k, v] : values) EXPECT_EQ(Settings::GetInt(k, 99), v) << k;
    Settings::Close();
  }
}

// Whatever stands in the file's place, the handling is the same: Open succeeds, one warning tells
// the file, the reason and the name it was kept under, and the store starts out empty.
TEST_F(SettingsTest, DamagedFilesAreKeptAsideAndDefaultsApply) {
  // The number cases of 4000000000 either way lie outside a 32-bit int, which ends at 2147483647
  // and -2147483648. The binary case passes its length because its first byte is zero, where a C
  // string would already end.
  struct Case {
    const char* what;
    std::optional<std::string> content;  // none: a folder stands in the file's place
    const char* reason;
  } cases[] = {
      {"not JSON", "Level=3\n", "not valid JSON"},
      {"empty", "", "not valid JSON"},
      {"truncated", R"({"ints": {"Level": 3, "totalC)", "not valid JSON"},
      {"binary", std::string("\x00\xff\x13\x37", 4), "not valid JSON"},
      {"top level array", "[1, 2]", "expected an object"},
      {"ints not an object", R"({"ints": [3]})", "\"ints\" is array"},
      {"string value", R"({"ints": {"Level": "three"}})", "\"Level\" is not a stored integer"},
      {"fraction", R"({"ints": {"totalCoin": 2.5}})", "\"totalCoin\" is not a stored integer"},
      {"too big", R"({"ints": {"totalCoin": 4000000000}})", "\"totalCoin\" is not a stored integer"},
      {"too small", R"({"ints": {"totalCoin": -4000000000}})", "\"totalCoin\" is not a stored integer"},
      {"a key twice", R"({"ints": {"Level": 3, "Level": 5}})", "duplicate key \"Level\" in ints"},
      {"folder in its place", std::nullopt, "a folder stands in its place"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A kept file from the previous case would push this one's on to settings.json.bad.1.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    if (c.content) std::ofstream(file(), std::ios::binary) << *c.content;
    else fs::create_directories(file() / "inner");

    // Made anew for each case and before Open, so the count of one line below covers this case
    // alone.
    LogCapture log;
    ASSERT_TRUE(Settings::Open(dir_));
    // Nothing is salvaged: the truncated text and the one with a key twice both contain a readable
    // Level of 3, yet the default comes back.
    EXPECT_EQ(Settings::GetInt("Level"), 0);
    EXPECT_EQ(Settings::GetInt("totalCoin", 9), 9);
    // An assert, because the next line indexes the list.
    ASSERT_EQ(log.lines().size(), 1u);
    const LogLine& line = log.lines()[0];
    EXPECT_EQ(line.level, LogLevel::Warning);
    EXPECT_NE(line.text.find(file().string()), std::string::npos) << line.text;
    EXPECT_NE(line.text.find(c.reason), std::string::npos) << line.text;
    EXPECT_NE(line.text.find("settings.json.bad"), std::string::npos) << line.text;

    // The damaged bytes are kept as they were.
    fs::path bad = dir_ / "settings.json.bad";
    if (c.content) EXPECT_EQ(ReadText(bad), *c.content);
    else EXPECT_TRUE(fs::is_directory(bad / "inner"));

    // The next save writes a good file beside the kept one.
    Settings::SetInt("Level", 4);
    Settings::Close();
    EXPECT_TRUE(fs::exists(bad));
    ASSERT_TRUE(Settings::Open(dir_));
    EXPECT_EQ(Settings::GetInt("Level"), 4);
    Settings::Close();
  }
}

// Names for kept files are used in turn, .bad and then .bad.1, so the oldest evidence survives
// later damage.
TEST_F(SettingsTest, ASecondDamagedFileDoesNotReplaceTheFirst) {
  fs::create_directories(dir_);
  std::ofstream(file()) << "first";
  LogCapture log;
  Settings::Open(dir_);
  Settings::Close();
  std::ofstream(file()) << "second";
  Settings::Open(dir_);
  EXPECT_EQ(ReadText(dir_ / "settings.json.bad"), "first");
  EXPECT_EQ(ReadText(dir_ / "settings.json.bad.1"), "second");
}

TEST_F(SettingsTest, AFailedWriteIsLoggedAndKeepsTheOldFile) {
  ASSERT_TRUE(Settings::Open(dir_));
  Settings::SetInt("Level", 1);
  // The folder has something in it, so a plain remove cannot clear it out of the way either.
  fs::create_directories(dir_ / "settings.json.tmp" / "blocker");  // the temp file cannot be made
  LogCapture log;
  Settings::SetInt("Level", 2);
  EXPECT_FALSE(Settings::Save());
  EXPECT_TRUE(log.Contains("cannot write " + file().string(), LogLevel::Error));
  EXPECT_EQ(Settings::GetInt("Level"), 2);  // still right for this run
  // The old value is still on disk because the write fails at the temp file, before the finished
  // one is touched.
  EXPECT_EQ(Json::parse(ReadText(file()))["ints"]["Level"], 1);

  fs::remove_all(dir_ / "settings.json.tmp");
  // No value has changed since the failed write, so Save has to write out what memory still holds.
  EXPECT_TRUE(Settings::Save());
  EXPECT_EQ(Json::parse(ReadText(file()))["ints"]["Level"], 2);
}

TEST_F(SettingsTest, AnUnusableDataFolderKeepsValuesInMemory) {
  // Only the parent is made, which leaves the last path element free to be an ordinary file.
  fs::create_directories(dir_.parent_path());
  std::ofstream(dir_) << "a file, not a folder";
  LogCapture log;
  EXPECT_FALSE(Settings::Open(dir_));
  EXPECT_TRUE(log.Contains("cannot use the data folder", LogLevel::Error));
  EXPECT_FALSE(Settings::isOpen());
  // After the failed Open the store goes on in memory, so callers can keep setting and reading
  // values without checking isOpen.
  Settings::SetInt("Level", 5);
  EXPECT_EQ(Settings::GetInt("Level"), 5);
  EXPECT_EQ(ReadText(dir_), "a file, not a folder");
}

TEST_F(SettingsTest, AMemoryStoreStartsEmptyWithEachScene) {
  // The fixture has closed the store, so this value lives in memory only.
  Settings::SetInt("totalCoin", 10);
  { Scene scene; }
  EXPECT_FALSE(Settings::HasKey("totalCoin"));

  // A store on disk is not touched by scenes.
  ASSERT_TRUE(Settings::Open(dir_));
  Settings::SetInt("totalCoin", 10);
  { Scene scene; }
  EXPECT_EQ(Settings::GetInt("totalCoin"), 10);
}

TEST(SettingsDataDir, FollowsTheEnvironment) {
  // An empty optional means the variable was unset, which differs from set but empty. The value is
  // copied because setenv may invalidate the pointer getenv returned.
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  } saved[] = {{"XDG_DATA_HOME", std::nullopt}, {"HOME", std::nullopt}};
  for (Saved& s : saved)
    if (const char* v = std::getenv(s.name)) s.value = v;

  // XDG_DATA_HOME counts only when it holds an absolute path; unset, empty or relative, it gives
  // way to .local/share under HOME.
  struct Case {
    const char* xdg;  // null: unset
    const char* home;
    const char* expected;
  } cases[] = {
      {"/xdg/data", "/home/ann", "/xdg/data/cityrunner"},
      {nullptr, "/home/ann", "/home/ann/.local/share/cityrunner"},
      {"", "/home/ann", "/home/ann/.local/share/cityrunner"},
      {"relative/data", "/home/ann", "/home/ann/.local/share/cityrunner"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    if (c.xdg) setenv("XDG_DATA_HOME", c.xdg, 1);
    else unsetenv("XDG_DATA_HOME");
    setenv("HOME", c.home, 1);
    // A non-fatal check, so a failing case still reaches the loop that puts the environment back.
    EXPECT_EQ(Settings::DefaultDataDir(), fs::path(c.expected));
  }
  for (const Saved& s : saved) {
    if (s.value) setenv(s.name, s.value->c_str(), 1);
    else unsetenv(s.name);
  }
}

}  // namespace
}  // namespace cr::test
