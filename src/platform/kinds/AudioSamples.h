#pragma once
// The decoded samples of a sound clip, as the mixer reads them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace cr {

struct AudioSamples {
  // Longest clip accepted: the shipped sounds are short, and this bounds what a bad header can ask for.
  static constexpr double kMaxSeconds = 120.0;
  static constexpr int kMinRate = 1000;
  static constexpr int kMaxRate = 192000;

  int sampleRate = 0;
  int channels = 0;  // 1 or 2
  std::vector<float> data;  // interleaved frames, -1..1

  size_t frames() const { return channels ? data.size() / static_cast<size_t>(channels) : 0; }
  double seconds() const { return sampleRate ? static_cast<double>(frames()) / sampleRate : 0.0; }

  // Reads a PCM WAV file (8, 16, 24 or 32-bit integer, or 32-bit float; mono or stereo).
  // SceneDataError naming the file and what is wrong when it is not one.
  static std::shared_ptr<const AudioSamples> ReadWav(const std::filesystem::path& file);
};

}  // namespace cr
