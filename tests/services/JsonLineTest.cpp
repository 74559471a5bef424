#include <gtest/gtest.h>

#include <string>

#include "platform/services/JsonLine.h"

namespace cr::test {
namespace {

// The analytics logs were written by the JSON library before: a line built in fixed storage must
// read back the same, byte for byte where the library is exact.
TEST(JsonLineTest, WritesWhatTheJsonLibraryWrites) {
  const Json cases[] = {
      Json::parse(R"({"call":"Init"})"),
      Json::parse(R"({"event":"Start","parameters":{"Level":"12"},"timed":false})"),
      Json::parse(R"({"quote":"a \"b\" \\ c","control":"tab\there\nline\u0001","utf8":"çé"})"),
      Json::parse(R"({"nested":[1,-2,[true,null],{"k":[]}],"empty":{},"big":18446744073709551615})"),
      Json::parse(R"({"float":1.5,"whole":2.0,"small":-0.25})"),
  };
  for (const Json& c : cases) {
    JsonLine line;
    line.Clear();
    line.Fields(c);
    EXPECT_FALSE(line.overflowed());
    EXPECT_EQ(std::string(line.text()), c.dump());
  }
}

TEST(JsonLineTest, BuildsFieldsInOrderAndRefusesALineTooLong) {
  JsonLine line;
  line.Clear();
  line.Str("call", "AddProgressionEvent").StrPair("progression", "main", "3").Bool("ok", true).Null("valueToSum");
  line.Object("parameters", {{"Level", "3"}, {"Key \"q\"", "v"}});
  EXPECT_EQ(std::string(line.text()),
            R"({"call":"AddProgressionEvent","progression":["main","3"],"ok":true,"valueToSum":null,)"
            R"("parameters":{"Level":"3","Key \"q\"":"v"}})");
  EXPECT_EQ(Json::parse(line.text())["parameters"]["Key \"q\""], "v");

  line.Clear();
  line.Str("long", std::string(JsonLine::kCapacity, 'x'));
  EXPECT_TRUE(line.overflowed());
  line.Clear();  // starts over clean
  EXPECT_FALSE(line.overflowed());
  EXPECT_EQ(std::string(line.text()), "{}");
}

}  // namespace
}  // namespace cr::test
