/*
 * Checks sound output in three settings: with a driver name SDL does not know, with SDL's disk
 * driver, and in a headless game scene. The shared state is AudioMixer::Current(), which points at
 * the device's mixer while an open SoundDevice lives and is null otherwise. Sources reach the
 * mixer through that pointer, so the tests look at it both during and after a device's life. The
 * headless case counts plays in AudioLog instead.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "core/GameSceneFixture.h"
#include "platform/audio/SoundDevice.h"
#include "platform/kinds/AudioSource.h"

namespace cr::test {
namespace {

using audio::SoundDevice;

TEST(SoundDeviceTest, WithoutAnyDeviceItLogsOnceAndTheKeysStillWork) {
  LogCapture log;
  auto sound = SoundDevice::Open("no_such_driver");
  ASSERT_NE(sound, nullptr);
  EXPECT_FALSE(sound->open());
  EXPECT_EQ(AudioMixer::Current(), nullptr);  // sources play silent
  EXPECT_EQ(log.Count("plays without sound"), 1u);

  // The rows build on each other: each expects the volume and mute left by the rows before it.
  // Muting leaves the volume alone, a step up while muted does not unmute, and the second
  // SDLK_PLUS stays at the 1.0 ceiling.
  struct Step {
    SDL_Keycode key;
    bool handled;
    float volume;
    bool muted;
  } steps[] = {
      {SDLK_MINUS, true, 0.9f, false}, {SDLK_MINUS, true, 0.8f, false}, {SDLK_EQUALS, true, 0.9f, false},
      {SDLK_m, true, 0.9f, true},      {SDLK_a, false, 0.9f, true},     {SDLK_PLUS, true, 1.0f, true},
      {SDLK_PLUS, true, 1.0f, true},   {SDLK_m, true, 1.0f, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(SDL_GetKeyName(s.key));
    EXPECT_EQ(sound->HandleKey(s.key), s.handled);
    EXPECT_FLOAT_EQ(sound->mixer().masterVolume(), s.volume);
    EXPECT_EQ(sound->mixer().muted(), s.muted);
  }
  // Ten steps down reach silence exactly, and no further.
  for (int i = 0; i < 12; ++i) sound->HandleKey(SDLK_KP_MINUS);
  // Compared exactly, since a rounding residue from repeated 0.1 steps would still be audible
  // signal rather than silence.
  EXPECT_EQ(sound->mixer().masterVolume(), 0.0f);
  EXPECT_EQ(log.Count("plays without sound"), 1u);
}

// SDL's file-writing driver stands in for a sound card: what it writes is what a speaker would get.
TEST(SoundDeviceTest, AnOpenDeviceGetsTheMixFromTheAudioThread) {
  TempDir dir("cr_sound_device");
  const auto file = dir.path() / "out.raw";
  ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  const int clipFrames = 4410;
  {
    // The inner scope destroys the device before the file is read back, so the output is closed
    // and complete by then.
    auto sound = SoundDevice::Open("disk");
    ASSERT_TRUE(sound->open());
    ASSERT_EQ(AudioMixer::Current(), &sound->mixer());
    ASSERT_EQ(sound->mixer().outputRate(), SoundDevice::kRate);
    auto tone = std::make_shared<AudioSamples>();
    tone->sampleRate = SoundDevice::kRate;
    tone->channels = 1;
    tone->data.assign(clipFrames, 0.5f);
    sound->mixer().SetMasterVolume(0.5f);
    const auto id = AudioMixer::Current()->Play(tone, 1.0f, 1.0f, false);
    // The clip advances on the audio thread, so this polls for at most about 2 seconds instead of
    // assuming how long playback takes.
    for (int i = 0; i < 200 && sound->mixer().IsPlaying(id); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(sound->mixer().IsPlaying(id));
  }
  EXPECT_EQ(AudioMixer::Current(), nullptr);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  ::unsetenv("SDL_DISKAUDIOFILE");

  std::ifstream in(file, std::ios::binary);
  std::vector<float> samples;
  for (float f; in.read(reinterpret_cast<char*>(&f), sizeof f);) samples.push_back(f);
  int loud = 0, other = 0;
  for (float s : samples) {
    // 0.5 sample times 0.5 master volume gives 0.25. Zeros are the silence around the clip and are
    // not counted.
    if (std::fabs(s - 0.25f) < 1e-6f) ++loud;
    else if (s != 0.0f) ++other;
  }
  EXPECT_EQ(loud, 2 * clipFrames);  // every frame of the clip, on both sides, at half volume
  EXPECT_EQ(other, 0);
}

class HeadlessGameTest : public GameSceneFixture {};

TEST_F(HeadlessGameTest, PlaysItsSoundsWithoutOpeningADevice) {
  ASSERT_TRUE(loaded_);
  Tick(2);
  ASSERT_NE(Tap("BeforeGame/StartButton"), nullptr);
  RunSeconds(3.0f);
  EXPECT_GT(AudioLog::plays(), 0);
  EXPECT_EQ(AudioMixer::Current(), nullptr);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

}  // namespace
}  // namespace cr::test
