#pragma once
// Keeps the coalitions of a dogfight even: once a simulated second it weighs the player craft of
// each coalition and closes the spawn airfields of a coalition that has grown too strong. One
// balancer watches aircraft and their airfields, another vehicles and their fields.
#include "objects/InfoFlags.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

class CFGREADER;

namespace SimulationSystem
{
class CAirfield;
class CGameMission;
class IMissionHost;

class CBalancer
{
public:
  static constexpr const char* CONFIG_PATH = "Luascripts/CBalancer.cfg";
  static constexpr std::int32_t PERIOD = 50;
  static constexpr std::int32_t COALITIONS = 5;
  static constexpr std::int32_t SPAWN_VEHICLES = 2;
  static constexpr std::int32_t SPAWN_AIRCRAFT = 3;

  explicit CBalancer(CGameMission* mission);

  // Which kind this balancer watches, then its weights and limits from the configuration.
  void readConfig(bool aircraft, bool vehicles);
  // Works on every PERIOD-th call.
  void update();

  std::int32_t getMinActivePlayers() const { return m_iMinActivePlayers; }
  float getPowerDiff() const { return m_fPowerDiff; }
  float getPowerRatio() const { return m_fPowerRatio; }
  // 0 for a type without a weight.
  float getWeight(std::uint32_t typeId) const;
  const std::map<std::uint32_t, float>& getWeights() const { return m_Weights; }
  // The ids of the airfields it watches; one that leaves the world is dropped at the next update.
  const std::vector<std::int32_t>& getAirfields() const { return m_Airfields; }
  // What the last working update counted.
  std::uint8_t getPlayerCount(std::int32_t coalition) const { return m_Counts[std::size_t(coalition)]; }
  float getPower(std::int32_t coalition) const { return m_Powers[std::size_t(coalition)]; }
  bool isTooStrong(std::int32_t coalition) const { return m_TooStrong[std::size_t(coalition)]; }

private:
  void readBlock(const CFGREADER& block);
  bool watchesSpawnKind(std::int32_t kind) const;
  bool watchesBody(std::int32_t objectType) const;
  void collectAirfields();
  void weighCoalitions();
  // The coalitions (1 to 4) that own a spawn place of the watched kind.
  std::array<bool, COALITIONS> joinableCoalitions() const;
  void judgeCoalitions();
  void closeAirfields();
  std::int32_t coalitionOf(std::int32_t country) const;

  CGameMission* m_pMission;
  IMissionHost* m_pHost = nullptr;
  std::int32_t m_iCalls = 0;
  std::int32_t m_iMinActivePlayers = 2;
  float m_fPowerDiff = 2.0f;
  float m_fPowerRatio = 1.25f;
  bool m_bAircraft = true;
  bool m_bVehicles = true;
  std::map<std::uint32_t, float> m_Weights;
  // By id, not by pointer: a script may delete an airfield during the mission.
  std::vector<std::int32_t> m_Airfields;
  std::array<std::uint8_t, COALITIONS> m_Counts{};
  std::array<float, COALITIONS> m_Powers{};
  std::array<bool, COALITIONS> m_TooStrong{};
};
} // namespace SimulationSystem
