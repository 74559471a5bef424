#pragma once
// Lines one stretch of street with rows of lots (parks and buildings). Works in its own frame:
// local z runs along the street, local x across it; every lot takes the generator's rotation.
// Generation is synchronous: GenerateBuildings returns with every lot, floor and decoration built.

#include <memory>
#include <vector>

#include "platform/data/Template.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/time/Routine.h"

namespace cr {

class BuildingGenerator : public Component {
 public:
  std::shared_ptr<Template> _buildingTemplate;
  std::shared_ptr<Template> _endBuildingTemplate;
  std::vector<std::shared_ptr<Template>> _parkTemplates;
  std::vector<std::shared_ptr<Template>> _endBuildingTemplates;  // kept with the level, unused here
  Ref<Transform> buildingParent;
  std::vector<Ref<GameObject>> buildings;
  bool isEndBuilding = false;
  float maxDistance = 0.0f;
  float buildingDistance = 0.0f;
  float buildingDimension = 0.0f;
  int minBuildingFloor = 0;
  int maxBuildingFloor = 0;
  float maxACRate = 0.3f;
  bool hasRandomOffset = false;
  int rowCount = 2;
  float streetWidth = 0.0f;
  float groundLevel = 0.0f;
  float buildingZUnit = 10.0f;
  float maxBuildingZ = 0.0f;
  float minBuildingZ = 0.0f;
  float startOffset = 0.0f;
  float parkRatio = 0.0f;

  void Reflect(FieldVisitor& v) override;

  // Removes the previous lots, then builds every row.
  void GenerateBuildings();
  // Destroys every child of buildingParent at once, then waits a frame.
  Routine DestroyBuildings();
  // Builds each row in turn.
  void CreateBuildings();
  // Fills the row whose lots stand at local x = xPosition, then waits a frame.
  Routine GenerateBuildingRow(float xPosition);

  // Why a row could never end with these settings (some lot would advance it by 0 or less);
  // empty when every lot moves the row on.
  std::string RowNeverEndsReason() const;
};

}  // namespace cr
