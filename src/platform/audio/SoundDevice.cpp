/*
 * Connects an SDL output device to an AudioMixer, whose frames the device pulls through Fill. Open
 * returns an object with a mixer even when SDL fails, so HandleKey works without a device. Fill
 * runs on SDL's audio thread, so the mixer must exist before the device is unpaused and outlive
 * its closing.
 */
#include "platform/audio/SoundDevice.h"

#include <cmath>

#include "platform/base/Log.h"

namespace cr::audio {

std::unique_ptr<SoundDevice> SoundDevice::Open(const char* driver) {
  std::unique_ptr<SoundDevice> out(new SoundDevice());
  // This path does not install the mixer, so AudioMixer::Current() stays as it was.
  auto silent = [&](const char* what) {
    Log::Warning("sound: {} ({}); the game plays without sound", what, SDL_GetError());
    out->mixer_ = std::make_shared<AudioMixer>(kRate);
    return std::move(out);
  };
  if (driver) SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return silent("no audio driver");
  // Recorded at once, so the destructor balances the init even if opening the device fails.
  out->subsystem_ = true;

  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kBufferFrames;
  want.callback = &SoundDevice::Fill;
  // The raw pointer stays valid after the return, because moving the unique_ptr does not move the
  // object.
  want.userdata = out.get();
  SDL_AudioSpec got{};
  // Only the rate may differ: SDL converts format and channels for us.
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (id == 0) return silent("no audio output device");
  // Uses the rate the device really got: if it runs at 44100 Hz, the mixer must produce 44100
  // frames per second or the pitch shifts.
  out->mixer_ = std::make_shared<AudioMixer>(got.freq);
  out->device_ = id;
  // The device starts paused: the callback first runs below, with the mixer in place.
  AudioMixer::Install(out->mixer_);
  Log::Info("sound: {} Hz through \"{}\"", got.freq, SDL_GetCurrentAudioDriver());
  SDL_PauseAudioDevice(id, 0);
  return out;
}

SoundDevice::~SoundDevice() {
  if (device_) {
    SDL_PauseAudioDevice(device_, 1);
    SDL_CloseAudioDevice(device_);  // returns once the audio thread has stopped
  }
  // Clears the current mixer only if it is still this one, so a mixer installed later stays.
  if (AudioMixer::Current() == mixer_.get()) AudioMixer::Install(nullptr);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SoundDevice::Fill(void* self, Uint8* stream, int bytes) {
  auto* device = static_cast<SoundDevice*>(self);
  // A stereo float frame is 8 bytes, so a request for 4096 bytes mixes 512 frames.
  device->mixer_->Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

bool SoundDevice::HandleKey(SDL_Keycode key) {
  AudioMixer& m = *mixer_;
  switch (key) {
    case SDLK_m:
      m.SetMuted(!m.muted());
      Log::Info("sound: {}", m.muted() ? "muted" : "on");
      return true;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: {
      const float step = key == SDLK_MINUS || key == SDLK_KP_MINUS ? -kVolumeStep : kVolumeStep;
      // Whole steps, so ten presses down always reach silence.
      m.SetMasterVolume(std::round((m.masterVolume() + step) * 10.0f) / 10.0f);
      Log::Info("sound: volume {}%", static_cast<int>(std::lround(m.masterVolume() * 100.0f)));
      return true;
    }
    // False tells the caller that the key was not used here.
    default: return false;
  }
}

}  // namespace cr::audio
