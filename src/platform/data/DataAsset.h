#pragma once
// Data assets: stored objects described by their fields (themes, colour palettes, notification
// lists), read through the same field reflection and error messages as templates, without a scene.
//
//   class ThemeScriptable : public cr::DataAsset {
//    public:
//     static constexpr const char* kAssetKind = "ThemeScriptable";
//     std::vector<std::pair<GroupType, cr::Color>> newGroupColors;
//     void Reflect(cr::FieldVisitor& v) override { v.Field("newGroupColors", newGroupColors); }
//   };
//   CR_DATA_ASSET(ThemeScriptable);
//
// A file assets/<path>.json holds {"type": "ThemeScriptable", "fields": {...}}; fields not given
// keep their defaults. Components and records name one by its path: a field
// std::shared_ptr<ThemeScriptable> theme is written "theme": "themes/Ocean".

#include <memory>
#include <string>
#include <string_view>

#include "platform/data/JsonReader.h"
#include "platform/data/Reflect.h"

namespace cr {

class DataAsset {
 public:
  // Assets naming assets are read inside each other; a longer chain is refused, not a stack overflow.
  static constexpr int kMaxNesting = 32;

  virtual ~DataAsset() = default;
  // Lists the stored fields in declaration order (see Reflect.h).
  virtual void Reflect(FieldVisitor& /*v*/) {}
  // Throws std::invalid_argument when the loaded values break a rule of the type.
  virtual void Validate() const {}

  // "themes/Ocean" for a file, or the source of JSON read from memory.
  const std::string& assetPath() const { return path_; }
  const std::string& typeName() const { return type_; }

  using Factory = std::shared_ptr<DataAsset> (*)();
  // Makes a type known by name to files and to asset fields (CR_DATA_ASSET does this).
  static void Register(const char* typeName, Factory make);
  template <class T>
  static void Register();

  // The asset at assets/<path>.json (".json" may be given), loaded once and cached until
  // Assets::ClearCaches. Throws SceneDataError naming file, type and field.
  static std::shared_ptr<DataAsset> Load(std::string_view path);
  // The same, refusing an asset of another type (the file's "type" must be T's).
  template <class T>
  static std::shared_ptr<T> Load(std::string_view path);
  // Reads {"type": ..., "fields": {...}} held in memory (not cached); `source` names it in messages.
  static std::shared_ptr<DataAsset> FromJson(const Json& doc, const std::string& source);

 private:
  static std::shared_ptr<DataAsset> Checked(std::shared_ptr<DataAsset> asset, const char* wanted);
  static std::shared_ptr<DataAsset> Make(const Json& doc, const std::string& file, const std::string& path);
  static void RegisterKind(const char* kind);
  std::string path_;
  std::string type_;
  std::string source_;  // the file, for messages
};

template <class T>
void DataAsset::Register() {
  static_assert(std::is_base_of_v<DataAsset, T>, "data assets derive from DataAsset");
  Register(T::kAssetKind, [] { return std::shared_ptr<DataAsset>(std::make_shared<T>()); });
}

template <class T>
std::shared_ptr<T> DataAsset::Load(std::string_view path) {
  return std::static_pointer_cast<T>(Checked(Load(path), T::kAssetKind));
}

#define CR_DATA_ASSET(T) \
  [[maybe_unused]] static const bool cr_data_asset_##T = (::cr::DataAsset::Register<T>(), true)

}  // namespace cr
