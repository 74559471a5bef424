#pragma once
// Sound sources: a source plays a clip for the clip's length in scaled time, loops or stops, and
// every play is counted in the audio log, so the game's sound cues can be checked headless. When a
// mixer is installed (the window) each play is also heard through it, with the source's volume and
// pitch; headless runs install none and stay silent.
//
// Clip asset (kind "clip") forms in scene data:
//   "Sounds/crash.wav"                 a WAV file under the assets folder (its length is read)
//   "crash"                            the same as "audio/crash.wav"
//   {"name": "crash", "length": 0.6}   a clip without a file

#include <cstdint>
#include <filesystem>
#include <memory>
#include <map>
#include <string>

#include "platform/data/Assets.h"
#include "platform/kinds/AudioMixer.h"
#include "platform/kinds/AudioSamples.h"
#include "platform/scene/Component.h"
#include "platform/data/Reflect.h"

namespace cr {

struct AudioClip {
  static constexpr const char* kAssetKind = "clip";
  std::string name;
  float length = 0.0f;  // seconds
  std::filesystem::path file;  // empty for a clip without a file
  std::shared_ptr<const AudioSamples> samples;  // null for a clip without a file

  // The clip named by scene data (see the forms above), cached; SceneDataError when it is bad.
  static std::shared_ptr<AudioClip> Resolve(const Json& value);
  // Reads a WAV file; SceneDataError naming the file when it is not a readable WAV.
  static std::shared_ptr<AudioClip> FromWav(const std::filesystem::path& file);
};

// What has been played since the scene was made.
class AudioLog {
 public:
  static int64_t plays() { return plays_; }
  static const std::string& lastClip() { return lastClip_; }
  // Plays of the clip named `name`.
  static int64_t plays(const std::string& name) {
    auto it = byClip_.find(name);
    return it == byClip_.end() ? 0 : it->second;
  }
  // Counts back to 0; the clips stay known.
  static void Reset() {
    plays_ = 0;
    lastClip_.clear();
    for (auto& entry : byClip_) entry.second = 0;
  }
  // A clip loaded: its entry and room for its name are made now, so playing it takes no memory.
  static void Known(const std::string& name) {
    byClip_.try_emplace(name, 0);
    if (lastClip_.capacity() < name.size()) lastClip_.reserve(name.size());
  }
  static void Played(const AudioClip& clip) {
    ++plays_;
    lastClip_ = clip.name;
    ++byClip_[clip.name];
  }

 private:
  static inline int64_t plays_ = 0;
  static inline std::string lastClip_;
  static inline std::map<std::string, int64_t, std::less<>> byClip_;
};

class AudioSource : public Component {
 public:
  // Scene data.
  std::shared_ptr<AudioClip> clip;
  float volume = 1.0f;  // 0..1
  float pitch = 1.0f;  // playback speed
  bool loop = false;
  bool playOnAwake = true;  // plays whenever the object becomes active

  void Reflect(FieldVisitor& v) override {
    v.Field("clip", clip);
    v.Field("volume", volume);
    v.Field("pitch", pitch);
    v.Field("loop", loop);
    v.Field("playOnAwake", playOnAwake);
  }
  void Validate() const override;

  // Plays the clip from its start (also when already playing).
  void Play();
  // Plays the clip once more on top of whatever this source plays: a sound of its own that runs to
  // its end (`isPlaying`, `Stop` and switching off leave it alone).
  void PlayOneShot();
  void Stop();
  bool isPlaying() const { return playing_; }
  // Seconds into the clip.
  float time() const { return time_; }

  void OnEnable() override;
  void OnDisable() override { Stop(); }
  void Update() override;

 private:
  bool playing_ = false;
  float time_ = 0.0f;
  bool warnedNoClip_ = false;
  AudioMixer::VoiceId voice_ = 0;  // what the mixer plays for this source, 0 for none
  float sentVolume_ = 1.0f, sentPitch_ = 1.0f;  // as last given to the mixer
};

}  // namespace cr
