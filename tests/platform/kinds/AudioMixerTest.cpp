/*
 * Checks the mixer by playing tiny clips built in memory and comparing the output sample by
 * sample. Play starts a clip and returns a voice id; Mix writes interleaved stereo and moves the
 * voices on, so the order of Play, Mix and control calls decides what is heard. The cases cover
 * summing and clamping, resampling, muting, looping, stale ids, repeated starts of one clip and
 * what happens when no voice is free.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/kinds/AudioMixer.h"

namespace cr::test {
namespace {

constexpr int kRate = 100;  // output frames per second; small numbers keep the cases readable

// The data is interleaved: with two channels, {L, R, L, R} is two frames. Each call makes a new
// object, which matters because the mixer joins starts of the same object, not of equal content.
std::shared_ptr<const AudioSamples> Clip(std::vector<float> data, int channels = 1, int rate = kRate) {
  auto s = std::make_shared<AudioSamples>();
  s->sampleRate = rate;
  s->channels = channels;
  s->data = std::move(data);
  return s;
}

std::shared_ptr<const AudioSamples> Constant(float value, int frames) {
  return Clip(std::vector<float>(static_cast<size_t>(frames), value));
}

// The left channel of the next `frames` frames (the right one is checked where it differs).
std::vector<float> Left(AudioMixer& m, int frames) {
  std::vector<float> stereo(2 * static_cast<size_t>(frames));
  m.Mix(stereo.data(), frames);
  std::vector<float> left;
  for (int i = 0; i < frames; ++i) left.push_back(stereo[2 * static_cast<size_t>(i)]);
  return left;
}

TEST(AudioMixerTest, VoicesAddUpUnderTheirVolumesAndTheMaster) {
  // The expected level is master * the sum of 0.25 * volume, with volume and master each held to
  // 1. Volumes 1 and 0.5 give 0.25 + 0.125 = 0.375.
  struct Case {
    const char* name;
    std::vector<float> volumes;  // one voice of 0.25 each
    float master;
    bool muted;
    float expected;
  } cases[] = {
      {"one voice", {1.0f}, 1.0f, false, 0.25f},
      {"its volume", {0.5f}, 1.0f, false, 0.125f},
      {"two voices add", {1.0f, 0.5f}, 1.0f, false, 0.375f},
      {"master scales all", {1.0f, 1.0f}, 0.5f, false, 0.25f},
      {"muted", {1.0f, 1.0f}, 1.0f, true, 0.0f},
      {"volume above 1 is held to 1", {3.0f}, 1.0f, false, 0.25f},
      {"master above 1 is held to 1", {1.0f}, 4.0f, false, 0.25f},
      {"silence", {}, 1.0f, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioMixer m(kRate);
    m.SetMasterVolume(c.master);
    m.SetMuted(c.muted);
    // Separate clips: the same clip started twice in one block would join into one voice.
    for (float v : c.volumes) m.Play(Constant(0.25f, 10), v, 1.0f, false);
    std::vector<float> stereo(8);
    m.Mix(stereo.data(), 4);
    for (float s : stereo) EXPECT_FLOAT_EQ(s, c.expected);
  }
}

TEST(AudioMixerTest, TheSumIsHeldToFullScaleNotWrapped) {
  // Two voices of 0.8 sum to 1.6 and are held to 1. The 16-bit form scales by 32767, so full
  // negative is -32767, not -32768; 0.9 gives 29490.3, stored as 29490, and -0.5 gives -16383.5,
  // which rounds to -16384.
  struct Case {
    float sample;
    int voices;
    float expected;
    int16_t expected16;
  } cases[] = {
      {0.8f, 2, 1.0f, 32767},
      {-0.8f, 2, -1.0f, -32767},
      {0.3f, 3, 0.9f, 29490},
      {-0.5f, 1, -0.5f, -16384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.voices << " x " << c.sample);
    // Each output type gets its own mixer, so both read the clips from the first frame.
    for (bool asInt : {false, true}) {
      AudioMixer m(kRate);
      for (int i = 0; i < c.voices; ++i) m.Play(Constant(c.sample, 10), 1.0f, 1.0f, false);
      if (asInt) {
        int16_t out[4];
        m.Mix(out, 2);
        for (int16_t s : out) EXPECT_EQ(s, c.expected16);
      } else {
        float out[4];
        m.Mix(out, 2);
        for (float s : out) EXPECT_FLOAT_EQ(s, c.expected);
      }
    }
  }
}

TEST(AudioMixerTest, PitchAndSampleRateSetThePaceWithInterpolation) {
  const std::vector<float> ramp = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
  // Each output frame moves pitch * clipRate / kRate frames through the clip. Pitch 2 reads frames
  // 0, 2, 4 and 6 and is past the end on the fifth. A clip at half the rate moves by 0.5, so its
  // second output lies midway between 0.0 and 0.1, at 0.05.
  struct Case {
    const char* name;
    float pitch;
    int clipRate;
    std::vector<float> expected;  // the first frames, then silence once the clip has ended
  } cases[] = {
      {"as recorded", 1.0f, kRate, {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.0f, 0.0f}},
      {"an octave up: every other frame", 2.0f, kRate, {0.0f, 0.2f, 0.4f, 0.6f, 0.0f, 0.0f}},
      {"half speed: halfway frames between", 0.5f, kRate, {0.0f, 0.05f, 0.1f, 0.15f, 0.2f}},
      {"a clip at half the output rate", 1.0f, kRate / 2, {0.0f, 0.05f, 0.1f, 0.15f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioMixer m(kRate);
    const auto id = m.Play(Clip(ramp, 1, c.clipRate), 1.0f, c.pitch, false);
    std::vector<float> got = Left(m, static_cast<int>(c.expected.size()));
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-6f) << "frame " << i;
    // The ramp is 0 only in its first frame, so a trailing 0 in the expected values means the clip
    // has run out and its voice must be gone.
    const bool ended = c.expected.back() == 0.0f;
    EXPECT_EQ(m.IsPlaying(id), !ended);
  }
}

TEST(AudioMixerTest, StereoClipsKeepTheirSidesAndMonoGoesToBoth) {
  AudioMixer m(kRate);
  m.Play(Clip({0.5f, -0.25f, 0.5f, -0.25f}, 2), 1.0f, 1.0f, false);
  m.Play(Clip({0.1f, 0.1f}, 1), 1.0f, 1.0f, false);
  float out[4];
  m.Mix(out, 2);
  EXPECT_FLOAT_EQ(out[0], 0.6f);
  EXPECT_FLOAT_EQ(out[1], -0.15f);
  EXPECT_FLOAT_EQ(out[2], 0.6f);
  EXPECT_FLOAT_EQ(out[3], -0.15f);
}

TEST(AudioMixerTest, MutedVoicesPlayOnUnheard) {
  AudioMixer m(kRate);
  const auto id = m.Play(Clip({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}), 1.0f, 1.0f, false);
  m.SetMuted(true);
  // The three muted frames are still used up, which leaves 0.4, 0.5, 0.6 and then silence.
  EXPECT_EQ(Left(m, 3), (std::vector<float>{0.0f, 0.0f, 0.0f}));
  m.SetMuted(false);
  // Unmuted, it goes on where it is by now instead of starting over.
  std::vector<float> rest = Left(m, 4);
  EXPECT_FLOAT_EQ(rest[0], 0.4f);
  EXPECT_FLOAT_EQ(rest[2], 0.6f);
  EXPECT_FLOAT_EQ(rest[3], 0.0f);
  EXPECT_FALSE(m.IsPlaying(id));
}

TEST(AudioMixerTest, LoopsWrapStopEndsAndStaleIdsDoNothing) {
  AudioMixer m(kRate);
  const auto loop = m.Play(Clip({0.1f, 0.2f, 0.3f}), 1.0f, 1.0f, true);
  std::vector<float> got = Left(m, 7);
  const std::vector<float> expected = {0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f, 0.1f};
  for (size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i], expected[i]) << i;
  EXPECT_TRUE(m.IsPlaying(loop));
  // Seven frames into a loop of three, the next sample is the second one, 0.2. The new volume
  // applies to it at once, without a fade.
  m.SetVoice(loop, 0.5f, 1.0f);
  EXPECT_FLOAT_EQ(Left(m, 1)[0], 0.1f);  // 0.2 at half volume
  m.Stop(loop);
  EXPECT_FALSE(m.IsPlaying(loop));
  EXPECT_EQ(m.voiceCount(), 0);

  // A later voice never answers to an old id.
  const auto next = m.Play(Constant(0.5f, 4), 1.0f, 1.0f, false);
  EXPECT_NE(next, loop);
  m.Stop(loop);
  // If the old id still reached a voice, volume 0 would silence the 0.5 expected next.
  m.SetVoice(loop, 0.0f, 3.0f);
  EXPECT_FLOAT_EQ(Left(m, 1)[0], 0.5f);
  // Id 0 means that no voice was started, here for a null clip and for an empty one.
  EXPECT_EQ(m.Play(nullptr, 1.0f, 1.0f, false), 0u);
  EXPECT_EQ(m.Play(Clip({}), 1.0f, 1.0f, false), 0u);
}

TEST(AudioMixerTest, AClipStartedAgainBeforeItIsHeardJoinsItsVoice) {
  AudioMixer m(kRate);
  auto breakSound = Constant(0.25f, 10);
  const auto first = m.Play(breakSound, 0.4f, 1.0f, false);
  // Nothing is mixed between these starts, so each returns the first id. The loudest comes in the
  // middle, so neither the first nor the last volume can pass for it.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(m.Play(breakSound, i == 4 ? 1.0f : 0.2f, 1.0f, false), first);
  EXPECT_EQ(m.voiceCount(), 1);
  // Added up, the ten volumes would be 0.4 + 1.0 + 8 * 0.2 = 3.0, giving 0.75.
  EXPECT_FLOAT_EQ(Left(m, 1)[0], 0.25f);  // the loudest of the starts, not ten of them
  // Once heard, a new start is a voice of its own.
  EXPECT_NE(m.Play(breakSound, 1.0f, 1.0f, false), first);
  EXPECT_EQ(m.voiceCount(), 2);
}

TEST(AudioMixerTest, WithEveryVoiceBusyTheOldestOneShotGivesWay) {
  AudioMixer m(kRate);
  const auto looping = m.Play(Constant(0.01f, 100), 1.0f, 1.0f, true);
  std::vector<AudioMixer::VoiceId> ids;
  // Counting from 1 leaves room for the loop already playing. Each voice needs its own clip
  // object, since a shared one would join and never fill the mixer.
  for (int i = 1; i < AudioMixer::kMaxVoices; ++i) ids.push_back(m.Play(Constant(0.01f, 100), 1.0f, 1.0f, false));
  EXPECT_EQ(m.voiceCount(), AudioMixer::kMaxVoices);
  const auto late = m.Play(Constant(0.01f, 100), 1.0f, 1.0f, false);
  EXPECT_NE(late, 0u);
  EXPECT_FALSE(m.IsPlaying(ids.front()));  // the oldest one-shot, not the older loop
  EXPECT_TRUE(m.IsPlaying(looping));
  EXPECT_TRUE(m.IsPlaying(ids[1]));
  EXPECT_EQ(m.voiceCount(), AudioMixer::kMaxVoices);

  // With nothing but loops there is no one-shot to give way, so the new start is refused with id
  // 0.
  AudioMixer loops(kRate);
  for (int i = 0; i < AudioMixer::kMaxVoices; ++i) loops.Play(Constant(0.01f, 100), 1.0f, 1.0f, true);
  EXPECT_EQ(loops.Play(Constant(0.01f, 100), 1.0f, 1.0f, false), 0u);
}

}  // namespace
}  // namespace cr::test
