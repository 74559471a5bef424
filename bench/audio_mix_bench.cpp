// Cost of the sound output's audio-thread work: mixing one device buffer (1024 stereo frames at
// 44.1 kHz, 23 ms of sound) with N voices of the shipped clips, and the heap allocations of a mix
// (there should be none: the audio thread must not wait on the allocator).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "platform/kinds/AudioMixer.h"
#include "platform/kinds/AudioSamples.h"

namespace cr::bench {
namespace {

constexpr int kFrames = 1024;

std::vector<std::shared_ptr<const AudioSamples>> ShippedClips() {
  std::vector<std::shared_ptr<const AudioSamples>> clips;
  for (const char* name : {"floor_break1", "floor_break2", "floor_break3", "crash", "hit", "punch", "laser", "coin"})
    clips.push_back(AudioSamples::ReadWav(std::filesystem::path(CR_SOURCE_DIR) / "assets" / "audio" / (std::string(name) + ".wav")));
  return clips;
}

// Mixes one buffer with `voices` looping voices (so none ends mid-run), at the given pitch.
void BM_MixBuffer(benchmark::State& state) {
  const auto clips = ShippedClips();
  const int voices = static_cast<int>(state.range(0));
  const float pitch = static_cast<float>(state.range(1)) / 100.0f;
  AudioMixer mixer(44100);
  for (int i = 0; i < voices; ++i) mixer.Play(clips[static_cast<size_t>(i) % clips.size()], 0.5f, pitch + 0.01f * float(i), true);
  std::vector<float> out(2 * kFrames);
  mixer.Mix(out.data(), kFrames);
  long long allocs = 0;
  for (auto _ : state) {
    AllocScope scope;
    mixer.Mix(out.data(), kFrames);
    allocs += scope.count();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["allocs_per_mix"] = benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
  // Seconds of mixing per second of sound: the share of one core the audio thread takes.
  state.counters["cpu_per_audio_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / 44100.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixBuffer)->Args({1, 100})->Args({8, 100})->Args({32, 100})->Args({32, 130})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cr::bench

BENCHMARK_MAIN();
