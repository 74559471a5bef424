/*
 * Checks the WAV reader by writing files into a temporary folder and reading them back. A struct
 * assembles the bytes from separate fields, so a test can change one of them and keep the rest of
 * the file as it was. Good files are compared by channel count, rate and decoded values between -1
 * and 1, while faulty ones must raise an error naming the file and the fault. The last test cuts a
 * real clip at many lengths and expects each piece to be refused.
 */
#include <gtest/gtest.h>

#include "TempDir.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/data/SceneDataError.h"
#include "platform/kinds/AudioSamples.h"

namespace cr::test {
namespace {
namespace fs = std::filesystem;

// Writes the low byte first, as WAV requires, whatever the byte order of the host: 8000 (0x1F40)
// becomes 40 1F 00 00.
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}

// A WAV file put together from its parts, so each case can damage one of them.
struct WavParts {
  // The defaults describe mono 16-bit PCM, which is format 1; format 3 is floating point.
  uint16_t format = 1, channels = 1, bits = 16;
  uint32_t rate = 8000;
  int blockAlign = -1;  // -1: channels * bits / 8
  // The size the fmt chunk claims. Above 16 the chunk is filled up with zero bytes; below 16 only
  // the claim changes, because the 16 bytes of fields are written anyway.
  uint32_t fmtSize = 16;
  std::string samples;
  int dataSize = -1;  // -1: the samples' size
  bool fmtFirst = true;
  std::string extra;  // a chunk before the data

  // With the defaults the RIFF header takes bytes 0 to 11, the fmt chunk 12 to 35 and the data
  // header 36 to 43, with samples from 44. The cuts in the damage test rely on these offsets. The
  // extra chunk is left out when the data comes first.
  std::string Bytes() const {
    std::string fmt = "fmt ";
    Put32(fmt, fmtSize);
    Put16(fmt, format);
    Put16(fmt, channels);
    Put32(fmt, rate);
    const uint16_t align = blockAlign >= 0 ? static_cast<uint16_t>(blockAlign) : static_cast<uint16_t>(channels * bits / 8);
    Put32(fmt, rate * align);
    Put16(fmt, align);
    Put16(fmt, bits);
    fmt += std::string(fmtSize > 16 ? fmtSize - 16 : 0, '\0');
    std::string data = "data";
    Put32(data, dataSize >= 0 ? static_cast<uint32_t>(dataSize) : static_cast<uint32_t>(samples.size()));
    data += samples;
    std::string body = "WAVE" + (fmtFirst ? fmt + extra + data : data + fmt);
    std::string out = "RIFF";
    Put32(out, static_cast<uint32_t>(body.size()));
    return out + body;
  }
};

std::string Pcm16(std::initializer_list<int16_t> values) {
  std::string s;
  for (int16_t v : values) Put16(s, static_cast<uint16_t>(v));
  return s;
}

class AudioSamplesTest : public ::testing::Test {
 protected:
  AudioSamplesTest() : temp_("cr_wav_test") {}
  fs::path Write(const std::string& name, const std::string& bytes) {
    fs::path p = temp_.path() / name;
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read. Binary mode keeps the bytes unchanged, and a reused name replaces the earlier file.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  TempDir temp_;
};

TEST_F(AudioSamplesTest, ReadsEverySupportedSampleForm) {
  auto withSamples = [](uint16_t format, uint16_t bits, uint16_t channels, std::string samples) {
    WavParts w;
    w.format = format;
    w.bits = bits;
    w.channels = channels;
    w.samples = std::move(samples);
    return w;
  };
  std::string f32;
  for (float f : {0.5f, -0.25f, 7.0f}) {
    uint32_t u;
    // Copies the bit pattern; a plain conversion would turn 0.5 into 0.
    std::memcpy(&u, &f, 4);
    Put32(f32, u);
  }
  std::string i32;
  Put32(i32, 0x40000000u);
  Put32(i32, 0xC0000000u);
  // Signed samples are divided by half their range: 16384 / 32768 = 0.5. 8-bit samples are
  // unsigned around 128, so 0xC0 is (192 - 128) / 128 = 0.5 and 0 is -1. Strings with zero bytes
  // need an explicit length, or they would end at the first one.
  struct Case {
    const char* name;
    WavParts wav;
    int channels;
    std::vector<float> expected;
  } cases[] = {
      {"16-bit", withSamples(1, 16, 1, Pcm16({16384, -32768, 0})), 1, {0.5f, -1.0f, 0.0f}},
      {"8-bit", withSamples(1, 8, 1, std::string("\x80\xC0\x00", 3)), 1, {0.0f, 0.5f, -1.0f}},
      {"24-bit", withSamples(1, 24, 1, std::string("\x00\x00\x40\x00\x00\xC0", 6)), 1, {0.5f, -0.5f}},
      {"32-bit", withSamples(1, 32, 1, i32), 1, {0.5f, -0.5f}},
      {"float, out of range held to 1", withSamples(3, 32, 1, f32), 1, {0.5f, -0.25f, 1.0f}},
      {"stereo", withSamples(1, 16, 2, Pcm16({16384, -16384})), 2, {0.5f, -0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = AudioSamples::ReadWav(Write("ok.wav", c.wav.Bytes()));
    EXPECT_EQ(s->channels, c.channels);
    EXPECT_EQ(s->sampleRate, 8000);
    // This must stop the test on a mismatch, because the loop below indexes the data by the
    // expected size.
    ASSERT_EQ(s->data.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(s->data[i], c.expected[i], 1e-6f) << i;
  }
  WavParts padded;
  // The chunk states a size of 3, and the pad byte after "abc" is not counted in it. A reader that
  // forgot the pad would look for the next chunk one byte too early.
  padded.extra = std::string("LIST\x03\0\0\0abc\0", 12);  // an odd-sized chunk, padded, is skipped
  padded.samples = Pcm16({1000, 2000, 3000, 4000});
  auto s = AudioSamples::ReadWav(Write("padded.wav", padded.Bytes()));
  EXPECT_EQ(s->frames(), 4u);
  EXPECT_DOUBLE_EQ(s->seconds(), 4.0 / 8000.0);
}

TEST_F(AudioSamplesTest, DamagedFilesNameTheFileAndTheFault) {
  const std::string good = [] {
    WavParts w;
    w.samples = Pcm16({1, 2, 3, 4});
    return w.Bytes();
  }();
  auto parts = [](const std::function<void(WavParts&)>& damage) {
    WavParts w;
    w.samples = Pcm16({1, 2, 3, 4});
    damage(w);
    return w.Bytes();
  };
  // The good file is 52 bytes long, 8 of them samples. Cutting at 12 keeps just the RIFF header,
  // 30 leaves 10 of the 16 fmt bytes, 36 ends right after the fmt chunk, and dropping the last 3
  // leaves 5 bytes of data.
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"empty", "", "not a WAV file"},
      {"text", "just some words, not sound", "not a WAV file"},
      {"another RIFF kind", "RIFF\x04\0\0\0AVI ", "not a WAV file"},
      {"header only", good.substr(0, 12), "no fmt chunk"},
      {"fmt cut", good.substr(0, 30), "fmt chunk is cut short"},
      {"fmt too small", parts([](WavParts& w) { w.fmtSize = 12; }), "fmt chunk is cut short"},
      {"no data", good.substr(0, 36), "no data chunk"},
      {"data first", parts([](WavParts& w) { w.fmtFirst = false; }), "data chunk before the fmt chunk"},
      {"compressed", parts([](WavParts& w) { w.format = 2; }), "sample format 2 is not supported"},
      {"no channels", parts([](WavParts& w) { w.channels = 0; }), "0 channels"},
      {"six channels", parts([](WavParts& w) { w.channels = 6; }), "6 channels"},
      {"rate 0", parts([](WavParts& w) { w.rate = 0; }), "sample rate 0 outside"},
      {"rate huge", parts([](WavParts& w) { w.rate = 4000000; }), "sample rate 4000000 outside"},
      {"12 bits", parts([](WavParts& w) { w.bits = 12; }), "12 bits per sample is not supported"},
      {"16-bit float", parts([](WavParts& w) { w.format = 3; }), "16 bits per sample is not supported"},
      {"block align lies", parts([](WavParts& w) { w.blockAlign = 3; }), "block align 3 does not match"},
      {"data cut short", good.substr(0, good.size() - 3), "data chunk holds 8 bytes but the file ends after 5"},
      {"data size huge", parts([](WavParts& w) { w.dataSize = 0x7FFFFFFF; }), "but the file ends after 8"},
      {"half a frame", parts([](WavParts& w) { w.samples += "x"; }), "9 bytes is not a whole number of 2-byte frames"},
      {"too long", parts([](WavParts& w) {
         // 1000 frames per second for 121 s at 2 bytes each; the low rate keeps a long clip small.
         w.rate = 1000;
         w.samples = std::string(2 * 1000 * 121, '\0');
       }),
       "121.0 s long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = Write("bad.wav", c.bytes);
    try {
      AudioSamples::ReadWav(file);
      ADD_FAILURE() << "accepted";
    } catch (const SceneDataError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(file.string() + ": "), std::string::npos) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
  }
  // One path does not exist and the other is a folder. Both must be reported as unreadable, not as
  // a file with the wrong content.
  for (const fs::path& missing : {temp_.path() / "none.wav", temp_.path()}) {
    try {
      AudioSamples::ReadWav(missing);
      ADD_FAILURE() << "accepted " << missing;
    } catch (const SceneDataError& e) {
      EXPECT_NE(std::string(e.what()).find(missing.string() + ": cannot be read"), std::string::npos) << e.what();
    }
  }
}

TEST_F(AudioSamplesTest, EveryCutOfAShippedClipIsRefusedCleanly) {
  // Cutting a real clip anywhere must give an error, never a crash or a clip read past its end.
  std::ifstream in(fs::path(CR_SOURCE_DIR) / "assets" / "audio" / "hit.wav", std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // If the clip could not be opened, the string would be empty and the loop below would check
  // nothing.
  ASSERT_GT(whole.size(), 100u);
  EXPECT_GT(AudioSamples::ReadWav(Write("whole.wav", whole))->frames(), 0u);
  // The step grows with the position, 0, 1, 2, 3, 4, 6, 8, 11 and so on, so the header is cut
  // densely and the long run of samples only here and there.
  for (size_t cut = 0; cut < whole.size(); cut += 1 + cut / 4) {
    SCOPED_TRACE(cut);
    EXPECT_THROW(AudioSamples::ReadWav(Write("cut.wav", whole.substr(0, cut))), SceneDataError);
  }
}

}  // namespace
}  // namespace cr::test
