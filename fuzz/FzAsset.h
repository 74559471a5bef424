#pragma once
// A data asset with a field of every kind a data asset may hold, including other assets of its
// own type, so fuzzed files can chain and cycle.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Curve.h"
#include "platform/data/DataAsset.h"

namespace cr::fuzz {

class FzAsset : public DataAsset {
 public:
  static constexpr const char* kAssetKind = "FzAsset";
  std::string title;
  int hours = 0;
  float percent = 0.0f;
  Color color;
  std::vector<std::pair<std::string, Color>> colors;
  Gradient sky;
  AnimationCurve curve;
  LayerMask mask;
  std::shared_ptr<FzAsset> base;
  std::vector<std::shared_ptr<FzAsset>> more;
  void Reflect(FieldVisitor& v) override;
  void Validate() const override;
};

}  // namespace cr::fuzz
