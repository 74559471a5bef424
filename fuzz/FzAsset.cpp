/*
 * Binds the asset's fields to named keys, checks the percentage and registers the type.
 */
#include "fuzz/FzAsset.h"

#include <stdexcept>

namespace cr::fuzz {

void FzAsset::Reflect(FieldVisitor& v) {
  v.Field("title", title);
  v.Field("hours", hours);
  v.Field("percent", percent);
  v.Field("color", color);
  v.Field("colors", colors);
  v.Field("sky", sky);
  v.Field("curve", curve);
  v.Field("mask", mask);
  v.Field("base", base);
  v.Field("more", more);
}

void FzAsset::Validate() const {
  // The negated form also refuses NaN, for which both comparisons are false.
  if (!(percent >= 0.0f && percent <= 100.0f)) throw std::invalid_argument("percent: must lie in 0..100");
}

}  // namespace cr::fuzz

namespace cr::fuzz {
CR_DATA_ASSET(FzAsset);
}
