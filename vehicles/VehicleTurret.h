#pragma once
// A turret mounted on a vehicle, as far as its gunner's input controller drives it: the turn, gas
// and brake inputs it keeps for its aiming step. Aiming, firing and magazines come with the full
// vehicle turret.
#include "objects/Controlled.h"

namespace SimulationSystem
{
class CVehicleTurret : public CControlled
{
public:
  CVehicleTurret(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
    : CControlled(gid, typeId, world, GOT_VEHICLE_TURRET)
  {
  }

  virtual void setTurnControl(float value) { m_fTurnControl = value; }
  virtual void setGasControl(float value) { m_fGasControl = value; }
  virtual void setBrakeControl(float value) { m_fBrakeControl = value; }

  float getTurnControl() const { return m_fTurnControl; }
  float getGasControl() const { return m_fGasControl; }
  float getBrakeControl() const { return m_fBrakeControl; }

private:
  float m_fTurnControl = 0.0f;
  float m_fGasControl = 0.0f;
  float m_fBrakeControl = 0.0f;
};
} // namespace SimulationSystem
