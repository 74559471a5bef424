#pragma once
// Fills the street's two opposite lanes with vehicles (or, with isHuman, pedestrians) drawn from a
// list of templates at random gaps. Lane positions are world coordinates: the generator's own
// placement does not move them. Both lanes are complete when GenerateVehicles returns.

#include <memory>
#include <string>
#include <vector>

#include "platform/data/Template.h"
#include "platform/scene/Component.h"
#include "platform/time/Routine.h"

namespace cr {

class VehicleGenerator : public Component {
 public:
  std::vector<std::shared_ptr<Template>> vehicles;
  bool isHuman = false;
  float laneWidth = 0.0f;
  float maxCarDistance = 0.0f;
  float minCarDistance = 0.0f;
  float groundLevel = 0.0f;
  float roadStartZ = 0.0f;
  float roadEndZ = 0.0f;
  float vehicleSpeed = 0.0f;
  float vehicleXOffset = 0.0f;

  void Reflect(FieldVisitor& v) override;

  // Removes the previous vehicles, then fills both lanes.
  void GenerateVehicles();
  // Destroys every child of the generator at once.
  void DestroyVehicles();
  // Starts one lane at +vehicleSpeed right of the centre line and one at -vehicleSpeed left of it.
  void CreateVehicles();
  // Places a whole lane in its first step, then waits a frame.
  Routine CreateVehicleRow(float speed, float xPos, float maxXOffset);

  // Why a lane could never reach roadEndZ with these gaps; empty when it can.
  std::string LaneNeverEndsReason() const;
};

}  // namespace cr
