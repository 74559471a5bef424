/*
 * Binds the probe's fields to named keys, refuses a negative speed, and uses some of the loaded
 * values in each Update. Two methods with empty bodies are registered by name as call targets.
 */
#include "fuzz/FzProbe.h"

#include <stdexcept>

#include "platform/scene/Registry.h"

namespace cr::fuzz {

void FzProbe::Reflect(FieldVisitor& v) {
  v.Field("flag", flag);
  v.Field("count", count);
  v.Field("speed", speed);
  v.Field("label", label);
  v.Field("offset2", offset2);
  v.Field("offset", offset);
  v.Field("tint", tint);
  v.Field("mood", mood);
  v.Field("weights", weights);
  v.Field("pair", pair);
  v.Field("entry", entry);
  v.Field("entries", entries);
  v.Field("table", table);
  v.Field("curve", curve);
  v.Field("gradient", gradient);
  v.Field("mask", mask);
  v.Field("other", other);
  v.Field("otherTransform", otherTransform);
  v.Field("probe", probe);
  v.Field("spawn", spawn);
  v.Field("material", material);
  v.Field("physicMaterial", physicMaterial);
  v.Field("controller", controller);
  v.Field("clip", clip);
  v.Field("asset", asset);
  v.Field("hit", hit);
}

void FzProbe::Validate() const {
  if (speed < 0.0f) throw std::invalid_argument("speed must be at least 0");
}

void FzProbe::Update() {
  // speed doubles as the position on both curves: at 0.5 the result is the curve's value at 0.5
  // plus the gradient's red there. Storing it in a member keeps the evaluations from being
  // discarded.
  sampled = curve.Evaluate(speed) + gradient.Evaluate(speed).r;
  hit.Invoke(count);
}

CR_COMPONENT(FzProbe) {
  r.Method("Ping", &FzProbe::Ping);
  r.Method("Hit", &FzProbe::Hit);
}

}  // namespace cr::fuzz
