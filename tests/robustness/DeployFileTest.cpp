// deploy.json in the data folder: a damaged file counts as absent and is one error line naming the
// file and what is wrong, never a key's value; a clean file gives its keys as written.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "TempDir.h"
#include "platform/base/Log.h"
#include "platform/data/Settings.h"
#include "platform/services/DeployKeys.h"

namespace cr::test {
namespace {
namespace fs = std::filesystem;

constexpr const char* kEnv = "CR_TEST_DEPLOY_KEY_UNSET";

TEST(DeployFileTest, ADamagedFileIsOneLineNamingTheFileAndNeverItsContent) {
  struct Case {
    const char* what;
    std::string text;
    std::optional<std::string> found;  // attributionDevKey
    const char* reason;                // in the log line; nullptr: no line
  } cases[] = {
      {"clean", R"({"attributionDevKey": "SECRETabc123", "other": [1, 2]})", "SECRETabc123", nullptr},
      {"key absent", R"({"androidAnalyticsApiKey": "SECRETabc123"})", std::nullopt, nullptr},
      {"empty", "", std::nullopt, "(not valid JSON)"},
      {"cut short", R"({"attributionDevKey": "SECRETab)", std::nullopt, "(not valid JSON)"},
      {"not an object", R"(["SECRETabc123"])", std::nullopt, "(expected an object)"},
      {"a number for the key", R"({"attributionDevKey": 1234567})", std::nullopt,
       "(attributionDevKey: expected a string)"},
      // Which of two values would be meant is anyone's guess: neither is used.
      {"the key given twice", R"({"attributionDevKey": "SECRETfirst1", "attributionDevKey": "SECRETsecond"})",
       std::nullopt, "(duplicate key \"attributionDevKey\" at the top level)"},
      {"a number past the double range", R"({"attributionDevKey": "SECRETabc123", "n": 1e99999999})", std::nullopt,
       "(not valid JSON)"},
  };
  ::unsetenv(kEnv);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir data("cr_deploy");
    ASSERT_TRUE(Settings::Open(data.path()));
    const fs::path file = data.path() / "deploy.json";
    std::ofstream(file, std::ios::binary) << c.text;
    LogCapture log;
    EXPECT_EQ(DeployKeys::Find("attributionDevKey", kEnv), c.found);
    if (c.reason) {
      ASSERT_EQ(log.lines().size(), 1u);
      const LogLine& line = log.lines()[0];
      EXPECT_EQ(line.level, LogLevel::Error);
      EXPECT_EQ(line.text, file.string() + ": cannot read the deployment keys " + c.reason);
      EXPECT_EQ(line.text.find("SECRET"), std::string::npos);
      EXPECT_EQ(line.text.find("99999999"), std::string::npos);
    } else {
      EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
    }
    Settings::Close();
  }
}

TEST(DeployFileTest, TheEnvironmentComesFirstAndNoFileMeansNoKey) {
  TempDir data("cr_deploy");
  ASSERT_TRUE(Settings::Open(data.path()));
  LogCapture log;
  ::unsetenv(kEnv);
  EXPECT_EQ(DeployKeys::Find("attributionDevKey", kEnv), std::nullopt);
  std::ofstream(data.path() / "deploy.json") << "{broken";
  ::setenv(kEnv, "FROMENV", 1);
  EXPECT_EQ(DeployKeys::Find("attributionDevKey", kEnv), "FROMENV");
  ::unsetenv(kEnv);
  EXPECT_TRUE(log.lines().empty());  // the broken file is never read while the environment has the key
  Settings::Close();
}

}  // namespace
}  // namespace cr::test
