#include "city/BuildingGenerator.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "city/BuildingScript.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"

namespace cr {

void BuildingGenerator::Reflect(FieldVisitor& v) {
  v.Field("_buildingTemplate", _buildingTemplate);
  v.Field("_endBuildingTemplate", _endBuildingTemplate);
  v.Field("_parkTemplates", _parkTemplates);
  v.Field("_endBuildingTemplates", _endBuildingTemplates);
  v.Field("buildingParent", buildingParent);
  v.Field("buildings", buildings);
  v.Field("isEndBuilding", isEndBuilding);
  v.Field("maxDistance", maxDistance);
  v.Field("buildingDistance", buildingDistance);
  v.Field("buildingDimension", buildingDimension);
  v.Field("minBuildingFloor", minBuildingFloor);
  v.Field("maxBuildingFloor", maxBuildingFloor);
  v.Field("maxACRate", maxACRate);
  v.Field("hasRandomOffset", hasRandomOffset);
  v.Field("rowCount", rowCount);
  v.Field("streetWidth", streetWidth);
  v.Field("groundLevel", groundLevel);
  v.Field("buildingZUnit", buildingZUnit);
  v.Field("maxBuildingZ", maxBuildingZ);
  v.Field("minBuildingZ", minBuildingZ);
  v.Field("startOffset", startOffset);
  v.Field("parkRatio", parkRatio);
}

void BuildingGenerator::GenerateBuildings() {
  if (buildingParent && buildingParent->childCount() > 0) StartCoroutine(DestroyBuildings());
  CreateBuildings();
}

Routine BuildingGenerator::DestroyBuildings() {
  if (Transform* parent = buildingParent.get()) {
    std::vector<Ref<GameObject>> lots;
    for (Transform* child : parent->children()) lots.emplace_back(child->gameObject());
    for (auto& lot : lots)
      if (lot) scene()->DestroyImmediate(lot.get());
  }
  co_await NextFrame{};
}

void BuildingGenerator::CreateBuildings() {
  const int half = rowCount / 2;
  for (int i = 0; i < rowCount; ++i) {
    float xPosition = streetWidth * static_cast<float>(i) - (static_cast<float>(half) - 0.5f) * streetWidth;
    StartCoroutine(GenerateBuildingRow(xPosition));
  }
}

std::string BuildingGenerator::RowNeverEndsReason() const {
  // A lot moves the row on by its depth plus the gap. The row ends once every lot that can be
  // drawn moves it on by more than 0: then the running distance grows without bound, and the last
  // building (reaching one unit past the end) carries it past maxDistance.
  const float unit = buildingZUnit, gap = buildingDistance;
  const bool parks = parkRatio > 0.0f;   // r is drawn in [0, 1]: r < parkRatio can happen
  const bool houses = parkRatio <= 1.0f;  // r >= parkRatio can happen
  if (parks && 2.0f * unit + gap <= 0.0f)
    return fmt::format("a park moves the row on by 2 x buildingZUnit + buildingDistance = {} (buildingZUnit {}, buildingDistance {})",
                       2.0f * unit + gap, unit, gap);
  if (!houses) return {};
  // The last building: depth buildingZUnit + what is left, so it ends at maxDistance + unit + gap.
  if (unit * maxBuildingZ > 0.0f && unit + gap <= 0.0f)
    return fmt::format("the last building moves the row to maxDistance + buildingZUnit + buildingDistance, not past it (buildingZUnit {}, buildingDistance {})",
                       unit, gap);
  // A building of drawn depth, possible while the room left is large enough. Its advance is spread
  // over a range: a range reaching below 0 can walk the row backwards for ever, and one that is 0 or
  // less throughout never moves it; a range from exactly 0 up still moves it on almost surely.
  if (maxDistance >= unit * maxBuildingZ && maxDistance >= gap + unit * (maxBuildingZ + minBuildingZ)) {
    const float a = unit * minBuildingZ + gap, b = unit * (maxBuildingZ + 1.0f) + gap;
    if (std::min(a, b) < 0.0f || std::max(a, b) <= 0.0f)
      return fmt::format("a building of drawn depth moves the row on by {} to {} (buildingZUnit {}, minBuildingZ {}, maxBuildingZ {}, buildingDistance {})",
                         std::min(a, b), std::max(a, b), unit, minBuildingZ, maxBuildingZ, gap);
  }
  return {};
}

Routine BuildingGenerator::GenerateBuildingRow(float xPosition) {
  if (hasRandomOffset) startOffset = buildingZUnit * static_cast<float>(Random::Range(-3, 4));
  if (maxDistance >= 0.0f) {
    if (std::string why = RowNeverEndsReason(); !why.empty()) {
      Log::Error("BuildingGenerator on \"{}\": no row placed, it could never end: {}", gameObject()->Path(), why);
    } else {
      const std::shared_ptr<Template>& houseTemplate = isEndBuilding ? _endBuildingTemplate : _buildingTemplate;
      const Vec3 g = transform()->position();
      const Quat rot = transform()->rotation();
      const Vec3 origin{g.x, 0.0f, g.z};
      float s = 0.0f;
      do {
        const bool park = Random::Range(0.0f, 1.0f) < parkRatio;
        float d = 0.0f;
        int floorCount = 0;
        std::shared_ptr<Template> lotTemplate;
        if (park) {
          d = 2.0f * buildingZUnit;
          int index = Random::Range(0, static_cast<int>(_parkTemplates.size()));
          if (_parkTemplates.empty())
            throw std::runtime_error("a park was drawn but _parkTemplates is empty");
          lotTemplate = _parkTemplates[static_cast<size_t>(index)];
        } else {
          floorCount = Random::Range(minBuildingFloor, maxBuildingFloor);
          const float u = Random::Range(minBuildingZ, maxBuildingZ + 1.0f);
          const float rem = maxDistance - s;
          if (rem < buildingZUnit * maxBuildingZ)
            d = buildingZUnit + rem;
          else if (rem < buildingDistance + buildingZUnit * (maxBuildingZ + minBuildingZ))
            d = buildingZUnit * minBuildingZ;
          else
            d = buildingZUnit * u;
          lotTemplate = houseTemplate;
        }
        const float z = s + startOffset + (d - buildingDimension) * 0.5f;
        const Vec3 position = origin + rot * Vec3{xPosition, groundLevel, z};
        GameObject* lot = Instantiate(lotTemplate, position, rot, buildingParent.get());
        buildings.emplace_back(lot);
        if (!park) {
          const bool hasAC = isEndBuilding ? false : Random::Range(0.0f, 1.0f) < 0.9f;
          const float acProb = Random::Range(0.1f, maxACRate);
          auto* building = lot->GetComponent<BuildingScript>();
          if (!building)
            throw std::runtime_error(fmt::format("building template \"{}\" has no BuildingScript on its root",
                                                 lotTemplate->path()));
          building->SetBuilding(floorCount, buildingDimension, d, hasAC, acProb);
        }
        s = s + d + buildingDistance;
      } while (s <= maxDistance);
    }
  }
  co_await NextFrame{};
}

CR_COMPONENT(BuildingGenerator) {}

}  // namespace cr
