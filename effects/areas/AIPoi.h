#pragma once
// An invisible static of a mission's AI point of interest: the flags, priority, radius and type
// that the aircraft AI reads when it chooses where to go and what to attack.
#include "collision/blocks/StaticBlock.h"

#include <cstdint>

namespace MissionManagerSpace
{
class MCU_TR_AI_Poi;
}

namespace SimulationSystem
{
class CAIPoi : public CStaticBlock
{
public:
  static constexpr std::int32_t COMMAND_COUNTRY = 59;

  CAIPoi(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  // The mission's placement: the point's settings and country.
  void takeMissionObject(const MissionManagerSpace::MCU_TR_AI_Poi& source);
  // The position as given, height included, turned by the heading alone.
  bool setPosition(double x, double y, double z) override;
  void onMissionCommand(std::int32_t code, const SMissionCommand* record) override;
  void writePlacement(CNetPacket* packet) override;
  void readPlacement(CNetPacket* packet) override;
  void setCountry(std::int16_t country);

  bool getAttractVehicles() const { return m_bAttractVehicles; }
  bool getAttractPlanes() const { return m_bAttractPlanes; }
  bool getAttackGround() const { return m_bAttackGround; }
  bool getAttackAir() const { return m_bAttackAir; }
  bool getAttackGroundTargets() const { return m_bAttackGroundTargets; }
  std::uint32_t getPriority() const { return m_uPriority; }
  double getRadius() const { return m_dRadius; }
  std::int32_t getPoiType() const { return m_iPoiType; }

private:
  bool m_bAttractVehicles = false;
  bool m_bAttractPlanes = false;
  bool m_bAttackGround = false;
  bool m_bAttackAir = false;
  bool m_bAttackGroundTargets = false;
  std::uint32_t m_uPriority = 0;
  double m_dRadius = 0.0;
  std::int32_t m_iPoiType = 0;
};
} // namespace SimulationSystem
