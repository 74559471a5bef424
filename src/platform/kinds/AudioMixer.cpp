/*
 * Plays clips from a fixed table of voice slots, where id 0 marks a free one. Play fills a slot,
 * Mix adds the sounding voices into a buffer and moves them on, and a voice that runs out is reset
 * to a free slot. One mutex guards the slots, the master volume and the mute; Find and MixVoice
 * take no lock themselves, so their callers must already hold it.
 */
#include "platform/kinds/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace cr {
namespace {

std::shared_ptr<AudioMixer>& Installed() {
  static std::shared_ptr<AudioMixer> mixer;
  return mixer;
}

// The finite test comes first because std::clamp would let NaN through into the mix.
float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
// A pitch of 0 would never move the voice on, and a negative one would drive its position below
// frame 0.
float ValidPitch(float p) { return std::isfinite(p) && p > 0.0f ? p : 1.0f; }

}  // namespace

AudioMixer::AudioMixer(int outputRate) : outputRate_(outputRate) {
  if (outputRate <= 0) throw std::invalid_argument("mixer output rate must be above 0, got " + std::to_string(outputRate));
}

AudioMixer* AudioMixer::Current() { return Installed().get(); }
void AudioMixer::Install(std::shared_ptr<AudioMixer> mixer) { Installed() = std::move(mixer); }

AudioMixer::Voice* AudioMixer::Find(VoiceId id) {
  // Free slots carry id 0, so a search for 0 would match one of them.
  if (id == 0) return nullptr;
  for (Voice& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}
const AudioMixer::Voice* AudioMixer::Find(VoiceId id) const { return const_cast<AudioMixer*>(this)->Find(id); }

AudioMixer::VoiceId AudioMixer::Play(std::shared_ptr<const AudioSamples> samples, float volume, float pitch, bool loop) {
  if (!samples || samples->frames() == 0) return 0;
  std::lock_guard lock(mutex_);
  volume = Clamp01(volume);
  pitch = ValidPitch(pitch);
  for (Voice& v : voices_) {
    // Both callers get the same id here, so a Stop from either ends the shared voice. Pitch is
    // compared after ValidPitch, the form in which it is stored.
    if (v.id && !v.heard && v.samples == samples && v.pitch == pitch && v.loop == loop) {
      v.volume = std::max(v.volume, volume);
      return v.id;
    }
  }
  Voice* slot = nullptr;
  for (Voice& v : voices_)
    if (!v.id) {
      slot = &v;
      break;
    }
  if (!slot) {
    // Ids grow with time: the smallest id is the oldest.
    for (Voice& v : voices_)
      if (!v.loop && (!slot || v.id < slot->id)) slot = &v;
    // The id of a voice that gives way is no longer found, so a later Stop or SetVoice with it
    // does nothing.
    if (!slot) return 0;
  }
  *slot = Voice{nextId_++, std::move(samples), 0.0, volume, pitch, loop, false};
  return slot->id;
}

void AudioMixer::Stop(VoiceId id) {
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(id)) *v = Voice{};
}

void AudioMixer::SetVoice(VoiceId id, float volume, float pitch) {
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(id)) {
    v->volume = Clamp01(volume);
    v->pitch = ValidPitch(pitch);
  }
}

bool AudioMixer::IsPlaying(VoiceId id) const {
  std::lock_guard lock(mutex_);
  return Find(id) != nullptr;
}

int AudioMixer::voiceCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.id != 0; }));
}

void AudioMixer::StopAll() {
  std::lock_guard lock(mutex_);
  voices_.fill(Voice{});
}

void AudioMixer::SetMasterVolume(float volume) {
  std::lock_guard lock(mutex_);
  master_ = Clamp01(volume);
}
float AudioMixer::masterVolume() const {
  std::lock_guard lock(mutex_);
  return master_;
}
void AudioMixer::SetMuted(bool muted) {
  std::lock_guard lock(mutex_);
  muted_ = muted;
}
bool AudioMixer::muted() const {
  std::lock_guard lock(mutex_);
  return muted_;
}

// Adds one voice into the buffer, reading the clip at its own rate times the pitch, with linear
// interpolation between neighbouring frames.
void AudioMixer::MixVoice(Voice& v, float* stereo, int frames) {
  const AudioSamples& s = *v.samples;
  const auto count = static_cast<double>(s.frames());
  // Clip frames per output frame: a 22050 Hz clip at pitch 1 into 44100 Hz output steps by 0.5.
  const double step = static_cast<double>(v.pitch) * s.sampleRate / outputRate_;
  const float gain = v.volume * (muted_ ? 0.0f : master_);
  const bool mono = s.channels == 1;
  for (int i = 0; i < frames; ++i) {
    if (v.position >= count) {
      if (!v.loop) {
        v = Voice{};
        return;
      }
      // Keeps the fraction, so the loop stays in time: position 100.5 in a 100-frame clip becomes
      // 0.5. It also copes with a step longer than the clip.
      v.position = std::fmod(v.position, count);
    }
    const auto a = static_cast<size_t>(v.position);
    size_t b = a + 1;
    // The last frame has no successor: a loop blends towards frame 0, a one-shot holds its last
    // value.
    if (b >= s.frames()) b = v.loop ? 0 : a;
    const auto t = static_cast<float>(v.position - static_cast<double>(a));
    float left, right;
    if (mono) {
      left = right = s.data[a] + (s.data[b] - s.data[a]) * t;
    } else {
      left = s.data[2 * a] + (s.data[2 * b] - s.data[2 * a]) * t;
      right = s.data[2 * a + 1] + (s.data[2 * b + 1] - s.data[2 * a + 1]) * t;
    }
    stereo[2 * i] += left * gain;
    stereo[2 * i + 1] += right * gain;
    v.position += step;
  }
  // Frees a one-shot that ended exactly with this buffer now, not at the next Mix.
  if (!v.loop && v.position >= count) v = Voice{};
}

void AudioMixer::Mix(float* stereo, int frames) {
  if (frames <= 0) return;
  std::fill(stereo, stereo + 2 * static_cast<size_t>(frames), 0.0f);
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    if (!v.id) continue;
    // From here on, starting the same clip again takes a voice of its own. This is set even while
    // muted.
    v.heard = true;
    MixVoice(v, stereo, frames);
  }
  // Clamped only after all voices are summed, so loud voices can still cancel each other.
  for (int i = 0; i < 2 * frames; ++i) stereo[i] = std::clamp(stereo[i], -1.0f, 1.0f);
}

// Works through a small stack buffer: 600 frames become blocks of 256, 256 and 88. The lock is
// taken anew for each block, so a voice may start or stop between two of them.
void AudioMixer::Mix(int16_t* stereo, int frames) {
  constexpr int kChunk = 256;
  float buffer[2 * kChunk];
  for (int done = 0; done < frames; done += kChunk) {
    const int n = std::min(kChunk, frames - done);
    Mix(buffer, n);
    for (int i = 0; i < 2 * n; ++i) stereo[2 * done + i] = static_cast<int16_t>(std::lround(buffer[i] * 32767.0f));
  }
}

}  // namespace cr
