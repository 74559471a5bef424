/*
 * Resolves clip values from scene JSON into cached clips and plays them through the mixer. Each
 * source keeps its own playback clock, advanced by scaled frame time, while the mixer renders the
 * sound separately; the voice id links the two. Starts are logged before the mixer is asked for,
 * so a run without a mixer still records sounds and tracks their time.
 */
#include "platform/kinds/AudioSource.h"

#include <cmath>
#include <map>
#include <stdexcept>

#include "platform/scene/GameObject.h"
#include "platform/base/Log.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/data/SceneDataError.h"
#include "platform/time/Time.h"

namespace cr {
namespace {

// A function-local static is built on first use, so it does not depend on the initialisation order
// of other globals.
std::map<std::string, std::shared_ptr<AudioClip>, std::less<>>& ClipCache() {
  static std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> cache;
  return cache;
}

// The initialiser does the work: it registers the clip kind before any JSON is resolved, and the
// constant exists only to run it.
[[maybe_unused]] const bool kClipKind = [] {
  Assets::RegisterKind(AudioClip::kAssetKind, [](const Json& v) -> std::shared_ptr<void> { return AudioClip::Resolve(v); });
  Assets::OnClear([] { ClipCache().clear(); });
  Scene::AddStaticReset([] { AudioLog::Reset(); });
  return true;
}();

}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromWav(const std::filesystem::path& file) {
  auto clip = std::make_shared<AudioClip>();
  clip->samples = AudioSamples::ReadWav(file);
  clip->name = file.stem().string();
  clip->length = static_cast<float>(clip->samples->seconds());
  clip->file = file;
  AudioLog::Known(clip->name);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Resolve(const Json& value) {
  // The JSON text is the key, so two spellings of one file give two separate clips. Failed values
  // throw before the insert and are tried again next time.
  std::string key = value.dump();
  auto& cache = ClipCache();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::shared_ptr<AudioClip> clip;
  if (value.is_object()) {
    auto name = value.find("name");
    auto length = value.find("length");
    if (name == value.end() || !name->is_string() || name->get<std::string>().empty())
      throw SceneDataError("clip " + key + ": needs a \"name\" string");
    if (length == value.end() || !length->is_number() || !std::isfinite(length->get<double>()) ||
        length->get<double>() < 0)
      throw SceneDataError("clip " + key + ": needs a \"length\" of at least 0 seconds");
    clip = std::make_shared<AudioClip>();
    clip->name = name->get<std::string>();
    clip->length = length->get<float>();
    AudioLog::Known(clip->name);
  } else if (value.is_string() && !value.get<std::string>().empty()) {
    std::filesystem::path p = value.get<std::string>();
    if (!p.has_extension()) {
      // A bare name such as "doors/open" becomes audio/doors/open.wav under the asset root.
      // Anything with an extension is taken from the root itself, so "step.2" is not looked up
      // under audio.
      std::filesystem::path file = Assets::root() / "audio" / (p.string() + ".wav");
      if (!std::filesystem::exists(file))
        throw SceneDataError("clip \"" + p.string() + "\": no file " + file.string() +
                             " (a clip without a file is written {\"name\": ..., \"length\": seconds})");
      p = file;
    } else if (p.is_relative()) {
      p = Assets::root() / p;
    }
    clip = FromWav(p);
  } else {
    throw SceneDataError("expected a clip name, a WAV path or {\"name\", \"length\"}, got " + key);
  }
  cache.emplace(key, clip);
  return clip;
}

void AudioSource::Validate() const {
  // NaN passes both range comparisons, so it needs the finite test.
  if (!std::isfinite(volume) || volume < 0.0f || volume > 1.0f)
    throw std::invalid_argument("volume: must lie in 0..1, got " + std::to_string(volume));
  if (!std::isfinite(pitch) || pitch <= 0.0f)
    throw std::invalid_argument("pitch: must be above 0, got " + std::to_string(pitch));
}

void AudioSource::Play() {
  if (!clip) {
    if (!warnedNoClip_) {
      warnedNoClip_ = true;
      Log::Warning("AudioSource on \"{}\" has no clip to play", gameObject() ? gameObject()->Path() : "?");
    }
    return;
  }
  playing_ = true;
  time_ = 0.0f;
  AudioLog::Played(*clip);
  if (AudioMixer* mixer = AudioMixer::Current()) {
    // A restart ends the sound it replaces.
    mixer->Stop(voice_);
    sentVolume_ = volume;
    sentPitch_ = pitch;
    voice_ = mixer->Play(clip->samples, volume, pitch, loop);
  }
}

void AudioSource::PlayOneShot() {
  if (!clip) {
    if (!warnedNoClip_) {
      warnedNoClip_ = true;
      Log::Warning("AudioSource on \"{}\" has no clip to play", gameObject() ? gameObject()->Path() : "?");
    }
    return;
  }
  AudioLog::Played(*clip);
  // The voice id is dropped, so Stop and later volume or pitch changes do not reach a one-shot.
  if (AudioMixer* mixer = AudioMixer::Current()) mixer->Play(clip->samples, volume, pitch, false);
}

void AudioSource::Stop() {
  playing_ = false;
  time_ = 0.0f;
  if (AudioMixer* mixer = AudioMixer::Current()) mixer->Stop(voice_);
  voice_ = 0;
}

void AudioSource::OnEnable() {
  // Checking the clip here keeps an empty source from warning when enabled.
  if (playOnAwake && clip) Play();
}

void AudioSource::Update() {
  if (!playing_ || !clip) return;
  if (voice_ && (volume != sentVolume_ || pitch != sentPitch_)) {
    sentVolume_ = volume;
    sentPitch_ = pitch;
    if (AudioMixer* mixer = AudioMixer::Current()) mixer->SetVoice(voice_, volume, pitch);
  }
  // Pitch scales the clock as well: at pitch 2 a 3 second clip ends after 1.5 seconds.
  time_ += Time::deltaTime * pitch;
  if (time_ < clip->length) return;
  // The remainder carries over, so 2.3 in a 2 second clip continues at 0.3. A zero length must end
  // instead, since fmod by zero gives NaN.
  if (loop && clip->length > 0.0f) {
    time_ = std::fmod(time_, clip->length);
  } else {
    // The mixer plays the rest out at its own pace (scaled time may have run ahead or behind).
    playing_ = false;
    time_ = 0.0f;
    // Forgetting the id without stopping the voice lets the tail finish; a later Stop or Play no
    // longer cuts it.
    voice_ = 0;
  }
}

CR_COMPONENT(AudioSource) {
  r.Method("Play", &AudioSource::Play);
  r.Method("Stop", &AudioSource::Stop);
}

}  // namespace cr
