#pragma once
// The window's sound output: an SDL audio device fed by an AudioMixer from SDL's audio thread.
// Only the window opens one; headless runs and tests of the game never do, so they stay silent.

#include <memory>

#include <SDL.h>

#include "platform/kinds/AudioMixer.h"

namespace cr::audio {

class SoundDevice {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kBufferFrames = 1024;  // about 23 ms at 44.1 kHz
  static constexpr float kVolumeStep = 0.1f;

  // Opens the default output (or the named SDL audio driver) and installs its mixer for the game's
  // sound sources. With no device it logs one line and stays silent: the game plays on without sound.
  static std::unique_ptr<SoundDevice> Open(const char* driver = nullptr);
  // Stops the output, waits for the audio thread and uninstalls the mixer.
  ~SoundDevice();
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  bool open() const { return device_ != 0; }
  AudioMixer& mixer() { return *mixer_; }

  // The window's sound keys: M mutes and unmutes, minus and plus (or equals) step the master
  // volume. True when the key was one of them.
  bool HandleKey(SDL_Keycode key);

 private:
  SoundDevice() = default;
  static void Fill(void* self, Uint8* stream, int bytes);

  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
  std::shared_ptr<AudioMixer> mixer_;
};

}  // namespace cr::audio
