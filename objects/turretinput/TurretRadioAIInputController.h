#pragma once
// A gunner's input controller that also carries the gunner's radio part, bound to the same crew
// member and stepped after the controls.
#include "ai/ground/RadioPlaneTurretAI.h"
#include "objects/turretinput/TurretInputController.h"

namespace SimulationSystem
{
class CTurretRadioAIInputController : public CTurretInputController, public AI::CRadioPlaneTurretAI
{
public:
  CTurretRadioAIInputController(std::int32_t gid, IObjectWorld* world) : CTurretInputController(gid, world) {}

  void controlStep(double dt) override;
  void setControlledBody(ICrewMember* crew) override;
};
} // namespace SimulationSystem
