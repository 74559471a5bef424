#pragma once
// Mixes the playing sounds into one stereo stream: several voices at once, each with its own volume
// and pitch, under a master volume and a mute. It owns no device: the window's sound output asks it
// for frames from its own thread, tests ask for them on buffers. Headless runs install none.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/kinds/AudioSamples.h"

namespace cr {

class AudioMixer {
 public:
  using VoiceId = uint64_t;  // 0 is no voice; ids are never reused
  static constexpr int kMaxVoices = 32;

  // A mixer producing `outputRate` frames per second.
  explicit AudioMixer(int outputRate);

  // Starts a voice; volume 0..1, pitch > 0 (2 plays an octave up, in half the time). A clip started
  // again before its first start has been heard joins that voice (the louder volume wins), so a
  // building breaking all its floors in one frame is one sound, not a pile-up that clips. With every
  // voice busy the oldest voice that does not loop gives way; 0 when all of them loop.
  VoiceId Play(std::shared_ptr<const AudioSamples> samples, float volume, float pitch, bool loop);
  // Ends a voice at once (nothing for an ended or unknown one).
  void Stop(VoiceId id);
  // Changes a playing voice's volume and pitch.
  void SetVoice(VoiceId id, float volume, float pitch);
  bool IsPlaying(VoiceId id) const;
  int voiceCount() const;
  void StopAll();

  // Scales everything, 0..1 (clamped).
  void SetMasterVolume(float volume);
  float masterVolume() const;
  // Silences the output; voices go on playing unheard, so unmuting does not replay old sounds.
  void SetMuted(bool muted);
  bool muted() const;

  int outputRate() const { return outputRate_; }

  // Writes the next `frames` stereo frames (left, right) and moves every voice on by them; the sum
  // is held to -1..1.
  void Mix(float* stereo, int frames);
  // The same as 16-bit samples.
  void Mix(int16_t* stereo, int frames);

  // The mixer the game's sound sources play through, or null (headless: silent).
  static AudioMixer* Current();
  static void Install(std::shared_ptr<AudioMixer> mixer);

 private:
  struct Voice {
    VoiceId id = 0;
    std::shared_ptr<const AudioSamples> samples;
    double position = 0.0;  // in the clip's frames
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool heard = false;  // mixed at least once
  };
  Voice* Find(VoiceId id);
  const Voice* Find(VoiceId id) const;
  void MixVoice(Voice& v, float* stereo, int frames);

  const int outputRate_;
  mutable std::mutex mutex_;
  std::array<Voice, kMaxVoices> voices_{};
  VoiceId nextId_ = 1;
  float master_ = 1.0f;
  bool muted_ = false;
};

}  // namespace cr
