/*
 * Writes small WAV files into a temporary folder, points the asset root at it, and takes audio
 * sources through clip resolving, playback timing, logging and mixing. Make attaches the clip
 * before the source goes active, Play sends it to the audio log and to the installed mixer, and
 * the fixture's Tick and RunSeconds move time on. The asset root, time scale, audio log and
 * installed mixer are global state, so the tests restore what they change and mostly compare play
 * counts with a starting value.
 */
#include <gtest/gtest.h>

#include "TempDir.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "platform/data/Assets.h"
#include "platform/kinds/AudioSource.h"
#include "platform/base/Log.h"
#include "platform/data/SceneDataError.h"

namespace cr::test {
namespace {
namespace fs = std::filesystem;

void Put32(std::string& s, uint32_t v) {
  // Lowest byte first, as RIFF requires whatever the host's byte order: 16000 is 0x3E80 and goes
  // out as 80 3E 00 00.
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}

// A 16-bit mono WAV of `seconds` at 8000 Hz, with an extra chunk before the samples, every sample
// `level` (of 32767).
std::string Wav(float seconds, int16_t level = 0) {
  // 8000 samples a second at 2 bytes each: 0.5 s gives 8000 bytes, which is 4000 samples.
  auto dataBytes = static_cast<uint32_t>(seconds * 16000.0f);
  std::string body = "WAVE";
  body += "fmt ";
  Put32(body, 16);
  Put16(body, 1);      // PCM
  Put16(body, 1);      // mono
  Put32(body, 8000);   // sample rate
  Put32(body, 16000);  // byte rate
  Put16(body, 2);      // block align
  Put16(body, 16);     // bits
  body += "LIST";
  Put32(body, 3);  // odd size: padded to 4
  // The explicit length keeps the NUL as the pad byte. A reader that skips only the declared 3
  // bytes would look for the next chunk's name one byte too early.
  body += std::string("abc\0", 4);
  body += "data";
  Put32(body, dataBytes);
  for (uint32_t i = 0; i < dataBytes / 2; ++i) Put16(body, static_cast<uint16_t>(level));
  std::string out = "RIFF";
  // The RIFF size counts what follows it, "WAVE" included: for 0.5 s that is 48 bytes of headers
  // plus 8000 of samples, 8048.
  Put32(out, static_cast<uint32_t>(body.size()));
  return out + body;
}

class AudioSourceTest : public SceneFixture {
 protected:
  AudioSourceTest() : temp_("cr_audio_test"), dir_(temp_.path()), oldRoot_(Assets::root()) {
    fs::create_directories(dir_ / "audio");
    std::ofstream(dir_ / "audio" / "crash.wav", std::ios::binary) << Wav(0.5f);
    std::ofstream(dir_ / "audio" / "tone.wav", std::ios::binary) << Wav(0.5f, 16384);
    std::ofstream(dir_ / "audio" / "notes.txt") << "just words";
    // The fmt chunk's contents start at byte 20, so a cut at 30 leaves 10 of its 16 bytes.
    std::ofstream(dir_ / "audio" / "cut.wav", std::ios::binary) << Wav(0.5f).substr(0, 30);
    // The fmt chunk ends at byte 36, so a cut at 40 keeps it whole and stops right after the name
    // "LIST", before any data chunk.
    std::ofstream(dir_ / "audio" / "nodata.wav", std::ios::binary) << Wav(0.5f).substr(0, 40);
    Assets::SetRoot(dir_);
  }
  ~AudioSourceTest() override { Assets::SetRoot(oldRoot_); }
  // Sets the source up while its object is inactive, so the clip and playOnAwake are in place
  // before activation. With playOnAwake off, activation adds no play of its own and the test
  // decides when the first one happens.
  AudioSource* Make(const Json& clip) {
    GameObject* go = Create("floor");
    go->SetActive(false);
    auto* src = go->AddComponent<AudioSource>();
    src->clip = AudioClip::Resolve(clip);
    src->playOnAwake = false;
    go->SetActive(true);
    return src;
  }

  // The order matters: dir_ is initialised from temp_. The destructor body puts the old root back
  // before the members, and with them the temporary folder, are destroyed.
  TempDir temp_;
  fs::path dir_;
  fs::path oldRoot_;
};

TEST_F(AudioSourceTest, ClipsResolveFromNamesPathsAndRecords) {
  // Goes through the general asset resolver under the kind "clip". The later comparison is of
  // pointers, so both routes have to give the same object, not just equal contents.
  auto byName = std::static_pointer_cast<AudioClip>(Assets::Resolve("clip", "crash"));
  EXPECT_EQ(byName->name, "crash");
  EXPECT_FLOAT_EQ(byName->length, 0.5f);
  EXPECT_EQ(byName, AudioClip::Resolve("crash"));  // cached: one object per name
  EXPECT_FLOAT_EQ(AudioClip::Resolve("audio/crash.wav")->length, 0.5f);
  // A record needs no file: its name and length are taken from the JSON itself.
  auto record = AudioClip::Resolve(Json::parse(R"({"name": "whoosh", "length": 1.25})"));
  EXPECT_EQ(record->name, "whoosh");
  EXPECT_FLOAT_EQ(record->length, 1.25f);
}

TEST_F(AudioSourceTest, BadClipsSayWhatIsWrong) {
  // The message is a fragment that must occur in the error's text. The list covers names, paths,
  // records and a value of the wrong type.
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {R"("missing")", "no file"},
      {R"("audio/notes.txt")", "notes.txt: not a WAV file"},
      {R"("audio/cut.wav")", "cut.wav: fmt chunk is cut short"},
      {R"("audio/nodata.wav")", "nodata.wav: no data chunk"},
      {R"("audio/none.wav")", "none.wav: cannot be read"},
      {R"({"name": "x"})", "needs a \"length\""},
      {R"({"name": "x", "length": -1})", "needs a \"length\""},
      {R"(12)", "expected a clip name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      AudioClip::Resolve(Json::parse(c.json));
      // Reached only when Resolve did not throw. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "accepted";
    } catch (const SceneDataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST_F(AudioSourceTest, PlaysForTheClipLengthInScaledTime) {
  // The clip lasts 0.5 s of scaled time, so its real duration is 0.5 / timeScale. At half speed
  // that is 1.0 s, checked on both sides at 0.95 and 1.05; the looping case runs for six clip
  // lengths and must still be playing.
  struct Case {
    float timeScale;
    bool loop;
    float stillPlayingAt;  // real seconds
    float stoppedAt;       // real seconds, or 0 when it never stops
  } cases[] = {{1.0f, false, 0.45f, 0.55f}, {0.5f, false, 0.95f, 1.05f}, {1.0f, true, 3.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.timeScale << (c.loop ? " loop" : ""));
    AudioSource* src = Make("crash");
    src->loop = c.loop;
    Time::timeScale = c.timeScale;
    src->Play();
    RunSeconds(c.stillPlayingAt, 0.01f);
    EXPECT_TRUE(src->isPlaying());
    if (c.stoppedAt > 0.0f) {
      // Time carries on from the first check, so only the difference is run.
      RunSeconds(c.stoppedAt - c.stillPlayingAt, 0.01f);
      EXPECT_FALSE(src->isPlaying());
    }
    // The time scale is global and would slow down later tests. A failed EXPECT does not leave the
    // loop, so this line still runs after one.
    Time::timeScale = 1.0f;
  }
}

TEST_F(AudioSourceTest, EveryPlayIsLoggedAndActivationPlays) {
  AudioSource* src = Make("crash");
  int64_t before = AudioLog::plays();
  src->Play();
  src->Play();  // restarts
  EXPECT_EQ(AudioLog::plays(), before + 2);
  EXPECT_EQ(AudioLog::lastClip(), "crash");
  src->Stop();
  EXPECT_FALSE(src->isPlaying());

  // Make left playOnAwake off. With it on, switching the object off and on again counts as one
  // more play, the third since `before`.
  src->playOnAwake = true;
  src->gameObject()->SetActive(false);
  src->gameObject()->SetActive(true);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_EQ(AudioLog::plays(), before + 3);
  src->gameObject()->SetActive(false);
  EXPECT_FALSE(src->isPlaying());

  LogCapture log;
  // Without a clip, Play neither starts nor counts, and two calls give a single warning.
  auto* silent = Create("silent")->AddComponent<AudioSource>();
  silent->Play();
  silent->Play();
  EXPECT_FALSE(silent->isPlaying());
  EXPECT_EQ(AudioLog::plays(), before + 3);
  EXPECT_EQ(log.Count("has no clip"), 1u);
}

// The mixer installed for the test, taken out again however the test ends.
struct InstalledMixer {
  // Built before the constructor body runs, so Install receives a finished mixer. Its rate is that
  // of the test WAV files.
  std::shared_ptr<AudioMixer> mixer = std::make_shared<AudioMixer>(8000);
  InstalledMixer() { AudioMixer::Install(mixer); }
  ~InstalledMixer() { AudioMixer::Install(nullptr); }
  // Mixes a single frame, two floats for the two channels, and returns the first.
  float Level() {
    float out[2];
    mixer->Mix(out, 1);
    return out[0];
  }
};

TEST_F(AudioSourceTest, SourcesAreHeardThroughTheInstalledMixerWithTheirVolumeAndPitch) {
  InstalledMixer out;
  AudioSource* src = Make("tone");
  src->volume = 0.5f;
  src->Play();
  EXPECT_EQ(out.mixer->voiceCount(), 1);
  // The samples are 16384 of 32767, about 0.5, and the volume halves that to 0.25.
  EXPECT_NEAR(out.Level(), 0.25f, 1e-4f);
  // Changes while playing reach the voice at the source's next update.
  src->volume = 1.0f;
  Tick(1);
  EXPECT_NEAR(out.Level(), 0.5f, 1e-4f);
  // A restart replaces the sound instead of adding a second one.
  src->Play();
  EXPECT_EQ(out.mixer->voiceCount(), 1);
  src->Stop();
  EXPECT_EQ(out.mixer->voiceCount(), 0);
  EXPECT_EQ(out.Level(), 0.0f);

  src->loop = true;
  src->Play();
  src->gameObject()->SetActive(false);  // switched off: the loop ends with it
  EXPECT_EQ(out.mixer->voiceCount(), 0);

  // One-shots overlap each other and the source's own sound, and run to their end.
  src->loop = false;
  src->gameObject()->SetActive(true);
  src->Play();
  out.Level();
  src->PlayOneShot();
  out.Level();
  src->PlayOneShot();
  // The source's own sound and two one-shots.
  EXPECT_EQ(out.mixer->voiceCount(), 3);
  EXPECT_NEAR(out.Level(), 1.0f, 1e-4f);  // three at 0.5, held to full scale
  // Switching the object off ends only the source's own voice; both one-shots remain.
  src->gameObject()->SetActive(false);
  EXPECT_EQ(out.mixer->voiceCount(), 2);
  // Clears the remaining one-shots, so the next voice count starts from zero.
  out.mixer->StopAll();

  // A clip without a file is logged as played but has nothing to hear.
  auto* record = Create("record")->AddComponent<AudioSource>();
  record->clip = AudioClip::Resolve(Json::parse(R"({"name": "whoosh", "length": 1})"));
  record->Play();
  EXPECT_EQ(out.mixer->voiceCount(), 0);
  EXPECT_EQ(AudioLog::plays("whoosh"), 1);
}

TEST_F(AudioSourceTest, ANewSceneStartsAnEmptyAudioLog) {
  Make("crash")->Play();
  EXPECT_GT(AudioLog::plays(), 0);
  // Building the scene is the only step between the two sets of checks, so construction itself
  // must empty the total, the last clip and the counts by name.
  Scene next;
  EXPECT_EQ(AudioLog::plays(), 0);
  EXPECT_EQ(AudioLog::lastClip(), "");
  EXPECT_EQ(AudioLog::plays("crash"), 0);
}

}  // namespace
}  // namespace cr::test
