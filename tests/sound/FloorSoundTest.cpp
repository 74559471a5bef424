// The shipped floors sound when they break without touching the game's random stream: each floor
// template names one clip, so turning the floor sounds on changes nothing in play.
#include <gtest/gtest.h>

#include <string>

#include "city/CityFixture.h"
#include "city/Destruction.h"
#include "platform/base/Random.h"
#include "platform/kinds/AudioSource.h"

namespace cr::test {
namespace {

class FloorSoundTest : public CityFixture {};

TEST_F(FloorSoundTest, ShippedFloorsTakeTheirClipWithoutADraw) {
  struct Case {
    const char* floor;
    const char* clip;
    int extraClips;  // more candidates: then the clip is drawn from the stream
  } cases[] = {
      {"Floor1", "floor_break1", 0}, {"Floor2", "floor_break2", 0},  {"Floor3", "floor_break3", 0},
      {"Roof1", "floor_break3", 0},  {"Roof2", "floor_break1", 0},   {"BalconyCrossFloor", "floor_break2", 0},
      {"BalconySideFloor", "floor_break2", 0}, {"EndFloor", "floor_break1", 0}, {"EndRoof", "floor_break3", 0},
      {"Floor1", nullptr, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.floor << " + " << c.extraClips);
    Random::InitState(41);
    const float next = Random::value();
    Random::InitState(41);
    GameObject* go = Instantiate(LoadTemplate(std::string("templates/city/") + c.floor), Vec3{0, 5, 0}, Quat::identity());
    auto* d = go->GetComponent<Destruction>();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->soundOnBreak);
    for (int i = 0; i < c.extraClips; ++i) d->clips.push_back(AudioClip::Resolve("coin"));
    Tick();  // start: the sound is set up
    ASSERT_TRUE(d->src);
    if (c.clip) {
      EXPECT_EQ(d->src->clip->name, c.clip);
    }
    EXPECT_EQ(Random::value() == next, c.extraClips == 0);
    const int64_t before = AudioLog::plays(d->src->clip->name);
    d->Break();
    EXPECT_EQ(AudioLog::plays(d->src->clip->name), before + 1);
    scene().DestroyImmediate(go);
  }
}

}  // namespace
}  // namespace cr::test
