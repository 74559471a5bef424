/*
 * Starts an AnalyticsManager in a scene over a temporary data folder, sends level events through
 * its static calls and reads back the JSON lines that each service leaves in its own file under
 * analytics/. The fixture opens Settings on that folder first, because both the event files and
 * deploy.json live there. Keys come from the environment or from deploy.json, so a test puts them
 * in place before it starts the manager. The log is captured from before the start, since missing
 * or malformed keys are reported there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "TempDir.h"
#include "platform/base/Log.h"
#include "platform/data/Assets.h"
#include "platform/data/Settings.h"
#include "services/AnalyticsManager.h"

namespace cr::test {
namespace {

constexpr const char* kAttributionKey = "aB3dE5gH7jK9mN1pQ3sT5v";  // 22 letters and digits
constexpr const char* kUsageKey = "ABCDEFGHIJ0123456789";         // 20 capitals and digits

class AnalyticsTest : public SceneFixture {
 protected:
  AnalyticsTest() : data_("cr_analytics") { Settings::Open(data_.path()); }
  // The environment belongs to the whole process, so keys left set would reach the next test.
  // Settings closes here while the folder still exists: data_ is destroyed only after this body.
  ~AnalyticsTest() override {
    ::unsetenv("CITYRUNNER_ATTRIBUTION_KEY");
    ::unsetenv("CITYRUNNER_USAGE_KEY");
    Settings::Close();
  }
  void SetKeys() {
    ::setenv("CITYRUNNER_ATTRIBUTION_KEY", kAttributionKey, 1);
    ::setenv("CITYRUNNER_USAGE_KEY", kUsageKey, 1);
  }
  void StartManager() {
    Create("Analytics")->AddComponent<AnalyticsManager>();
    Tick();
  }
  // A service that wrote nothing has no file, which gives an empty list rather than an error. A
  // line that is not whole JSON makes parse throw and fails the test.
  std::vector<Json> Lines(const char* service) const {
    std::vector<Json> out;
    std::ifstream in(data_.path() / "analytics" / (std::string(service) + ".jsonl"));
    for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
    return out;
  }
  std::string Raw(const char* service) const {
    std::ifstream in(data_.path() / "analytics" / (std::string(service) + ".jsonl"));
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The event lines of one service: (event name or progression status, level sent).
  std::vector<std::pair<std::string, std::string>> Events(const char* service) const {
    std::vector<std::pair<std::string, std::string>> out;
    // Lines with neither field are skipped, such as the "Start" call that opens the usage file, so
    // the result holds level events only.
    for (const Json& l : Lines(service)) {
      if (l.contains("progression")) {
        EXPECT_EQ(l["progression"][0], "main");
        out.emplace_back(l["status"], l["progression"][1]);
      } else if (l.contains("event")) {
        out.emplace_back(l["event"], l["parameters"]["Level"]);
      }
    }
    return out;
  }

  TempDir data_;
};

TEST_F(AnalyticsTest, EveryServiceGetsTheSameLevelNumberForStartWinAndLose) {
  SetKeys();
  LogCapture log;
  StartManager();
  // The first level: start, lose, start again, win (the counter is 1 after the win).
  AnalyticsManager::StartEvent(0);
  AnalyticsManager::LoseEvent(0);
  AnalyticsManager::StartEvent(0);
  AnalyticsManager::WinEvent(1);
  AnalyticsManager::StartEvent(1);
  using E = std::vector<std::pair<std::string, std::string>>;
  // Start and lose take the counter before the level is won and send it plus one: 0 gives "1". A
  // win takes the counter already raised and sends it unchanged: 1 gives "1". The last start, with
  // 1, gives "2".
  const E named{{"Start", "1"}, {"Lose", "1"}, {"Start", "1"}, {"Win", "1"}, {"Start", "2"}};
  EXPECT_EQ(Events("usage"), named);
  EXPECT_EQ(Events("attribution"), named);
  EXPECT_EQ(Events("social"), named);
  EXPECT_EQ(Events("progression"),
            (E{{"Start", "1"}, {"Fail", "1"}, {"Start", "1"}, {"Complete", "1"}, {"Start", "2"}}));
  // The keys reach the services but never a file or the log.
  for (const char* service : {"usage", "attribution", "social", "progression"}) {
    // The raw text is searched, not the parsed events, so a key in any field or in the opening
    // call would be found.
    EXPECT_EQ(Raw(service).find(kAttributionKey), std::string::npos) << service;
    EXPECT_EQ(Raw(service).find(kUsageKey), std::string::npos) << service;
  }
  for (const LogLine& l : log.lines()) {
    EXPECT_EQ(l.text.find(kAttributionKey), std::string::npos);
    EXPECT_EQ(l.text.find(kUsageKey), std::string::npos);
  }
  const Json start = Lines("usage").front();
  EXPECT_EQ(start["call"], "Start");
  EXPECT_EQ(start["config"]["logLevel"], "verbose");
}

TEST_F(AnalyticsTest, AMissingKeyTurnsItsServiceOffAndIsLoggedByName) {
  ::setenv("CITYRUNNER_USAGE_KEY", kUsageKey, 1);
  LogCapture log;
  StartManager();
  AnalyticsManager::StartEvent(2);
  EXPECT_EQ(log.Count("attributionDevKey is not set"), 1u);
  EXPECT_EQ(log.Count("androidAnalyticsApiKey"), 0u);
  EXPECT_TRUE(Events("attribution").empty());
  EXPECT_EQ(Events("usage"), (std::vector<std::pair<std::string, std::string>>{{"Start", "3"}}));
  // Progression has no key in this test and still gets the event.
  EXPECT_EQ(Events("progression").size(), 1u);
}

TEST_F(AnalyticsTest, KeysComeFromTheDeploymentFileWhenTheEnvironmentHasNone) {
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // manager reads it.
  std::ofstream(data_.path() / "deploy.json")
      << R"({"attributionDevKey": ")" << kAttributionKey << R"(", "androidAnalyticsApiKey": "too-short"})";
  LogCapture log;
  StartManager();
  AnalyticsManager::WinEvent(4);
  EXPECT_EQ(Events("attribution"), (std::vector<std::pair<std::string, std::string>>{{"Win", "4"}}));
  EXPECT_TRUE(Events("usage").empty());  // a malformed key counts as missing...
  EXPECT_TRUE(log.Contains("androidAnalyticsApiKey is not 20 capital letters and digits"));
  for (const LogLine& l : log.lines()) EXPECT_EQ(l.text.find("too-short"), std::string::npos);  // ...unnamed

  std::ofstream(data_.path() / "deploy.json") << "{broken";
  // Without the clear, lines from the first manager would still be in the capture when the second
  // one is checked.
  log.Clear();
  Create("Second")->AddComponent<AnalyticsManager>();
  EXPECT_TRUE(log.Contains("deploy.json: cannot read the deployment keys (not valid JSON)", LogLevel::Error));
}

TEST_F(AnalyticsTest, AFailedSocialStartIsLoggedAndEventsStillFlow) {
  SetKeys();
  Settings::Close();  // no data folder: the local social backend cannot start
  LogCapture log;
  StartManager();
  EXPECT_TRUE(log.Contains("initialising the social SDK failed", LogLevel::Error));
  EXPECT_NO_THROW(AnalyticsManager::StartEvent(0));
  Tick();
}

}  // namespace
}  // namespace cr::test
