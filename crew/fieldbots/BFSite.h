#pragma once
// The bots of one damageable static: spawned now and then while there are fewer than its graph's
// area allows, each given a route; sent running from explosions near the static, after which no
// bot spawns for a while.
#include "crew/fieldbots/BFGraph.h"

#include <cstdint>
#include <vector>

namespace SimulationSystem
{
class CBFManager;
class IObjectWorld;

class CBFSite
{
public:
  static constexpr int MAX_BOTS = 8;
  static constexpr float ALARM_TIME = 30.0f;
  // Bots flee explosions to this distance and lie down.
  static constexpr float FLEE_DISTANCE = -80.0f;
  static constexpr float SPAWN_PERIOD = 1.0f;
  static constexpr double AMBIENT_REACH_SQUARED = 40000.0;

  CBFSite(CBFManager* manager, std::int32_t missionObject, const CBFGraph* graph);

  void update(float elapsed, std::uint32_t tick);
  // The mean point of the explosions new since the last look that came near; false without one.
  bool findExplosionCentre(double centre[3]);
  void spawnBot();
  std::uint8_t buildRoute(std::vector<SBFWaypoint>& route);

  std::int32_t getMissionObject() const { return m_iMissionObject; }
  std::int16_t getMaxBots() const { return m_iMaxBots; }
  const std::vector<std::int32_t>& getBots() const { return m_Bots; }
  std::uint32_t getLastTick() const { return m_uLastTick; }
  float getAlarm() const { return m_fAlarm; }
  std::int32_t getCountry() const { return m_iCountry; }

private:
  IObjectWorld* world() const;
  // Whether half the graph's parts or more are destroyed.
  bool isDamaged() const;
  void alarmBots(const double centre[3]);

  CBFManager* m_pManager;
  double m_Position[3] = {};
  std::int32_t m_iMissionObject;
  std::int16_t m_iMaxBots = 0;
  std::int16_t m_iExplosionCount = 0;
  std::int32_t m_iCountry = 0;
  const CBFGraph* m_pGraph;
  std::vector<std::int32_t> m_Bots;
  float m_fClock = 0.0f;
  float m_fLastCheck = 0.0f;
  float m_fSpawnProbability = 0.5f;
  float m_fAlarm = 0.0f;
  std::uint32_t m_uLastTick = 0;
};
} // namespace SimulationSystem
