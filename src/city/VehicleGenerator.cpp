#include "city/VehicleGenerator.h"

#include <fmt/format.h>

#include <cmath>
#include <stdexcept>

#include "city/VehicleScript.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"

namespace cr {

void VehicleGenerator::Reflect(FieldVisitor& v) {
  v.Field("vehicles", vehicles);
  v.Field("isHuman", isHuman);
  v.Field("laneWidth", laneWidth);
  v.Field("maxCarDistance", maxCarDistance);
  v.Field("minCarDistance", minCarDistance);
  v.Field("groundLevel", groundLevel);
  v.Field("roadStartZ", roadStartZ);
  v.Field("roadEndZ", roadEndZ);
  v.Field("vehicleSpeed", vehicleSpeed);
  v.Field("vehicleXOffset", vehicleXOffset);
}

void VehicleGenerator::GenerateVehicles() {
  if (transform()->childCount() > 0) DestroyVehicles();
  CreateVehicles();
}

void VehicleGenerator::DestroyVehicles() {
  std::vector<Ref<GameObject>> old;
  for (Transform* child : transform()->children()) old.emplace_back(child->gameObject());
  for (auto& vehicle : old)
    if (vehicle) scene()->DestroyImmediate(vehicle.get());
}

void VehicleGenerator::CreateVehicles() {
  StartCoroutine(CreateVehicleRow(vehicleSpeed, laneWidth * 0.5f, vehicleXOffset));
  StartCoroutine(CreateVehicleRow(-vehicleSpeed, laneWidth * -0.5f, vehicleXOffset));
}

std::string VehicleGenerator::LaneNeverEndsReason() const {
  // Every gap is drawn between the two: when neither is positive, z never grows.
  if (minCarDistance <= 0.0f && maxCarDistance <= 0.0f)
    return fmt::format("minCarDistance {} and maxCarDistance {} are both 0 or less, so the gaps never move the lane on",
                       minCarDistance, maxCarDistance);
  return {};
}

Routine VehicleGenerator::CreateVehicleRow(float speed, float xPos, float maxXOffset) {
  if (std::string why = LaneNeverEndsReason(); !why.empty()) {
    Log::Error("VehicleGenerator on \"{}\": no vehicle placed on the lane at x = {}: {}", gameObject()->Path(), xPos,
               why);
  } else {
    const Vec3 direction = (Vec3{0, 0, 1} * speed).normalized();
    float z = roadStartZ + Random::Range(minCarDistance, maxCarDistance);
    while (z < roadEndZ) {
      const int index = Random::Range(0, static_cast<int>(vehicles.size()));
      const float shift = Random::Range(-maxXOffset, maxXOffset);
      if (vehicles.empty()) throw std::runtime_error("a vehicle was due but vehicles is empty");
      const std::shared_ptr<Template>& chosen = vehicles[static_cast<size_t>(index)];
      GameObject* vehicle = Instantiate(chosen, Vec3{xPos + shift, groundLevel, z}, Quat::identity(), transform());
      if (!isHuman) {
        auto* script = vehicle->GetComponent<VehicleScript>();
        if (!script)
          throw std::runtime_error(
              fmt::format("vehicle template \"{}\" has no VehicleScript on its root", chosen->path()));
        script->SetDirection(direction, std::fabs(speed));
      }
      z += Random::Range(minCarDistance, maxCarDistance);
    }
  }
  co_await NextFrame{};
}

CR_COMPONENT(VehicleGenerator) {}

}  // namespace cr
