#pragma once
// An invisible static of a mission area: it holds the area's boundary, counts the live aircraft
// inside it per coalition every five seconds and reports its state (13) and boundary (14) to the
// mission log. Replicated after the static block's own state.
#include "collision/blocks/StaticBlock.h"
#include "effects/areas/AreaRecord.h"

#include <array>
#include <cstdint>
#include <vector>

namespace MissionManagerSpace
{
class MCU_TR_InfluenceArea;
}

namespace SimulationSystem
{
class CInfluenceArea : public CStaticBlock
{
public:
  static constexpr double RECOUNT_PERIOD = 5.0;
  // Records of this size and above do not fit the 2080-byte log event.
  static constexpr std::size_t LOGGED_RECORD_LIMIT = 2048;
  static constexpr std::size_t EVENT_RECORD_OFFSET = 32;
  static constexpr std::int32_t MISSION_MESSAGE_EVENT = 15;
  static constexpr std::int32_t EVENT_STATE = 13;
  static constexpr std::int32_t EVENT_BOUNDARY = 14;
  static constexpr std::int32_t COMMAND_COUNTRY = 59;
  static constexpr int NET_POINT_SIZE = 24;

  CInfluenceArea(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  // The mission's placement: boundary (order kept) and country of the area's mission object.
  void takeMissionObject(const MissionManagerSpace::MCU_TR_InfluenceArea& source);
  void setEnabled(bool enabled) override;
  void simulate(float step) override;
  void onMissionCommand(std::int32_t code, const SMissionCommand* record) override;
  void writePlacement(CNetPacket* packet) override;
  void readPlacement(CNetPacket* packet) override;

  void recountAircraft();
  void sendAreaEvent(std::int32_t type);
  void setCountry(std::int16_t country);
  void fillAreaRecord(SInfluenceAreaRecord& record) const;

  const std::vector<std::array<double, 3>>& getWorldBoundary() const { return m_WorldBoundary; }
  const std::uint8_t* getCounts() const { return m_Counts; }

private:
  void buildWorldBoundary();

  std::vector<std::array<double, 2>> m_MissionBoundary;
  std::vector<std::array<double, 3>> m_WorldBoundary;
  std::uint8_t m_Counts[SInfluenceAreaRecord::COALITIONS] = {};
  double m_dElapsed = 0.0;
  double m_dLastCount = 0.0;
  // Set once the world boundary is made, so an area without points does not rebuild every step.
  bool m_bBoundaryBuilt = false;
};
} // namespace SimulationSystem
