/*
 * Reads a WAV file into interleaved float samples. ReadWav walks the chunks, checks the format
 * before it accepts any data, then converts each stored sample through Sample and returns at the
 * first data chunk. Every problem it detects is thrown as a SceneDataError that starts with the
 * file's path.
 */
#include "platform/kinds/AudioSamples.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "platform/data/SceneDataError.h"

namespace cr {
namespace {

// Assembled byte by byte, lowest first, so the result does not depend on the machine's byte order
// or on alignment.
uint32_t U32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr uint16_t kPcm = 1;
constexpr uint16_t kFloat = 3;

struct Format {
  uint16_t code = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t blockAlign = 0;
  uint16_t bits = 0;
};

// One sample at p in the file's format, as -1..1.
float Sample(const unsigned char* p, const Format& f) {
  switch (f.bits) {
    // 8-bit samples are unsigned with silence at 128: 0 gives -1 and 192 gives 0.5.
    case 8: return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
    case 16: return static_cast<float>(static_cast<int16_t>(U16(p))) / 32768.0f;
    case 24: {
      // The three bytes go into the top of the word so that the sample's sign bit lands in bit 31;
      // the shift back by 8 then extends the sign. Bytes FF FF FF become -1, not 16777215.
      int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                       static_cast<uint32_t>(p[2]) << 24);
      return static_cast<float>(v >> 8) / 8388608.0f;
    }
    // Only 32 bits are left here, since ReadWav refuses other depths; the format code tells float
    // from integer.
    default: {
      uint32_t bits = U32(p);
      if (f.code == kFloat) {
        float v;
        std::memcpy(&v, &bits, sizeof v);
        // Out-of-range or non-finite floats would blow up the mix: held to the valid range.
        if (std::isnan(v)) return 0.0f;
        return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
      }
      return static_cast<float>(static_cast<double>(static_cast<int32_t>(bits)) / 2147483648.0);
    }
  }
}

}  // namespace

std::shared_ptr<const AudioSamples> AudioSamples::ReadWav(const std::filesystem::path& file) {
  // Only builds the exception; each call site throws it.
  auto fail = [&](const std::string& why) { return SceneDataError(file.string() + ": " + why); };
  std::error_code ec;
  // Checked separately because some platforms let a directory be opened as a stream.
  if (std::filesystem::is_directory(file, ec)) throw fail("cannot be read");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw fail("cannot be read");
  const auto fileSize = std::filesystem::file_size(file, ec);
  if (ec) throw fail("cannot be read");
  unsigned char riff[12];
  if (!in.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0)
    throw fail("not a WAV file");

  Format f;
  bool haveFormat = false;
  // Walk the chunks: "fmt " says how the samples are stored, "data" holds them; others are skipped.
  for (;;) {
    unsigned char head[8];
    // Running out of chunks ends the walk here, and the message tells which chunk was still
    // missing.
    if (!in.read(reinterpret_cast<char*>(head), 8)) throw fail(haveFormat ? "no data chunk" : "no fmt chunk");
    const uint32_t size = U32(head + 4);
    // Offset of the chunk's body, kept in 64 bits so that adding the size below cannot wrap.
    const auto at = static_cast<uint64_t>(in.tellg());
    if (std::memcmp(head, "fmt ", 4) == 0) {
      unsigned char fmt[16];
      if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) throw fail("fmt chunk is cut short");
      // Bytes 8 to 11, the byte rate, are passed over.
      f = {U16(fmt), U16(fmt + 2), U32(fmt + 4), U16(fmt + 12), U16(fmt + 14)};
      haveFormat = true;
      if (f.code != kPcm && f.code != kFloat)
        throw fail(fmt::format("sample format {} is not supported (only PCM and 32-bit float)", f.code));
      if (f.channels != 1 && f.channels != 2) throw fail(fmt::format("{} channels (1 or 2 supported)", f.channels));
      if (f.rate < static_cast<uint32_t>(kMinRate) || f.rate > static_cast<uint32_t>(kMaxRate))
        throw fail(fmt::format("sample rate {} outside {}..{}", f.rate, kMinRate, kMaxRate));
      const bool bitsOk = f.code == kFloat ? f.bits == 32 : (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
      if (!bitsOk) throw fail(fmt::format("{} bits per sample is not supported", f.bits));
      // Ensures samples are packed without padding, which the conversion loop relies on, and that
      // the divisor below is not 0. Stereo 16-bit needs 2 * 2 = 4.
      if (f.blockAlign != f.channels * (f.bits / 8))
        throw fail(fmt::format("block align {} does not match {} channels of {} bits", f.blockAlign, f.channels, f.bits));
      // Skips any extension of the format plus the pad byte after an odd-sized chunk: size 18
      // skips 2 more bytes, and so does size 17.
      in.seekg(static_cast<std::streamoff>(size - 16 + (size & 1)), std::ios::cur);
    } else if (std::memcmp(head, "data", 4) == 0) {
      if (!haveFormat) throw fail("data chunk before the fmt chunk");
      // Tested before the buffer is allocated, so a wrong size in the header cannot ask for more
      // memory than the file has bytes.
      if (at + size > fileSize)
        throw fail(fmt::format("data chunk holds {} bytes but the file ends after {}", size, fileSize - at));
      if (size % f.blockAlign != 0)
        throw fail(fmt::format("data chunk of {} bytes is not a whole number of {}-byte frames", size, f.blockAlign));
      const uint64_t frames = size / f.blockAlign;
      if (static_cast<double>(frames) / f.rate > kMaxSeconds)
        throw fail(fmt::format("{:.1f} s long, more than the {:.0f} s a clip may last", static_cast<double>(frames) / f.rate,
                               kMaxSeconds));
      std::vector<unsigned char> bytes(size);
      // An empty data chunk is accepted and gives a clip without samples.
      if (size && !in.read(reinterpret_cast<char*>(bytes.data()), size)) throw fail("data chunk cannot be read");
      auto out = std::make_shared<AudioSamples>();
      out->sampleRate = static_cast<int>(f.rate);
      out->channels = f.channels;
      out->data.resize(static_cast<size_t>(frames) * f.channels);
      const size_t step = f.bits / 8;
      // Channels stay interleaved: in 16-bit stereo, i = 3 is the right sample of frame 1, at byte
      // 6.
      for (size_t i = 0; i < out->data.size(); ++i) out->data[i] = Sample(bytes.data() + i * step, f);
      return out;
    } else {
      // Chunks start on even offsets, so a 5-byte body is skipped as 6.
      in.seekg(static_cast<std::streamoff>(size + (size & 1)), std::ios::cur);
    }
  }
}

}  // namespace cr
