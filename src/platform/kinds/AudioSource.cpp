#include "platform/kinds/AudioSource.h"

#include <cmath>
#include <cstring>
#include <fstream>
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

std::map<std::string, std::shared_ptr<AudioClip>, std::less<>>& ClipCache() {
  static std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> cache;
  return cache;
}

uint32_t U32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

[[maybe_unused]] const bool kClipKind = [] {
  Assets::RegisterKind(AudioClip::kAssetKind, [](const Json& v) -> std::shared_ptr<void> { return AudioClip::Resolve(v); });
  Assets::OnClear([] { ClipCache().clear(); });
  Scene::AddStaticReset([] { AudioLog::Reset(); });
  return true;
}();

}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromWav(const std::filesystem::path& file) {
  auto fail = [&](const std::string& why) -> SceneDataError { return SceneDataError(file.string() + ": " + why); };
  std::ifstream in(file, std::ios::binary);
  if (!in || std::filesystem::is_directory(file)) throw fail("cannot be read");
  unsigned char riff[12];
  if (!in.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0)
    throw fail("not a WAV file");
  uint32_t byteRate = 0;
  // Walk the chunks: "fmt " gives the byte rate, "data" the size of the samples.
  for (;;) {
    unsigned char head[8];
    if (!in.read(reinterpret_cast<char*>(head), 8)) throw fail(byteRate ? "no data chunk" : "no fmt chunk");
    uint32_t size = U32(head + 4);
    if (std::memcmp(head, "fmt ", 4) == 0) {
      unsigned char fmt[16];
      if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) throw fail("fmt chunk is cut short");
      byteRate = U32(fmt + 8);
      if (byteRate == 0) throw fail("byte rate 0 in the fmt chunk");
      in.seekg(static_cast<std::streamoff>(size - 16 + (size & 1)), std::ios::cur);
    } else if (std::memcmp(head, "data", 4) == 0) {
      if (!byteRate) throw fail("data chunk before the fmt chunk");
      auto clip = std::make_shared<AudioClip>();
      clip->name = file.stem().string();
      clip->length = static_cast<float>(static_cast<double>(size) / byteRate);
      clip->file = file;
      return clip;
    } else {
      in.seekg(static_cast<std::streamoff>(size + (size & 1)), std::ios::cur);
    }
  }
}

std::shared_ptr<AudioClip> AudioClip::Resolve(const Json& value) {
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
  } else if (value.is_string() && !value.get<std::string>().empty()) {
    std::filesystem::path p = value.get<std::string>();
    if (!p.has_extension()) {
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
}

void AudioSource::Stop() {
  playing_ = false;
  time_ = 0.0f;
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::Update() {
  if (!playing_ || !clip) return;
  time_ += Time::deltaTime * pitch;
  if (time_ < clip->length) return;
  if (loop && clip->length > 0.0f) {
    time_ = std::fmod(time_, clip->length);
  } else {
    playing_ = false;
    time_ = 0.0f;
  }
}

CR_COMPONENT(AudioSource) {
  r.Method("Play", &AudioSource::Play);
  r.Method("Stop", &AudioSource::Stop);
}

}  // namespace cr
