/*
 * Compares the summed weights of the player craft in each coalition and closes or reopens the
 * airfields accordingly. readConfig() has to run first, because it finds the host without which
 * update() does nothing. A working update then counts, judges and applies in that order, each step
 * reading what the one before left in m_Counts, m_Powers and m_TooStrong. Airfields are looked up
 * by id through the mission on each pass. Coalition 0 collects unknown countries and is never
 * judged too strong.
 */
#include "mission/Balancer.h"

#include "interfaces/common/CfgPool.h"
#include "interfaces/common/TextHelpers.h"
#include "interfaces/mission/MissionManager.h"
#include "mission/Airfield.h"
#include "mission/GameMission.h"
#include "mission/MissionHost.h"
#include "objects/CountryCoalition.h"
#include "objects/GameObjectFactory.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"

#include <algorithm>
#include <cstring>

namespace SimulationSystem
{
namespace
{
constexpr std::size_t MAX_PATH_TEXT = 255;
} // namespace

CBalancer::CBalancer(CGameMission* mission)
  : m_pMission(mission)
{
}

// If both flags are set, only the "Planes" blocks are read. With several matching blocks the
// limits of the last one win, while their weights add up in one map. Without a configuration the
// default limits stay and no type has a weight.
void CBalancer::readConfig(bool aircraft, bool vehicles)
{
  m_bAircraft = aircraft;
  m_bVehicles = vehicles;
  m_pHost = m_pMission ? dynamic_cast<IMissionHost*>(m_pMission->getWorld()) : nullptr;
  CFGHandle config = CCFGPool::inst()->getConfig(CONFIG_PATH);
  if (!config)
    return;
  const char* kind = aircraft ? "Planes" : "Tanks";
  for (int i = 0; i < config->GetAllBlocks(); ++i)
    if (CFGREADER* block = config->GetBlock(i); block && config->GetBlockID(i, kind) == 0)
      readBlock(*block);
}

void CBalancer::readBlock(const CFGREADER& block)
{
  m_iMinActivePlayers = block.GetVarInt("MinActivePlayers", 2);
  m_fPowerDiff = block.GetVarFloat("PowerDiff", 2.0f);
  m_fPowerRatio = block.GetVarFloat("PowerRatio", 1.25f);
  for (int i = 0; i < block.GetAllVars(); ++i)
  {
    const CFGVARIABLE* var = block.GetVar(i);
    // A weight line needs exactly two values, path and weight; others are skipped.
    if (block.GetVarID(i, "script") != 0 || var->valueCount() != 2)
      continue;
    const std::string path = correctFileName(std::string(var->text(0)).substr(0, MAX_PATH_TEXT));
    // weighCoalitions() looks weights up by a body's hash code, so the key made from the path has
    // to match it.
    m_Weights[CGameObjectFactory::getTypeId(path.c_str())] = var->getFloat(1);
  }
}

float CBalancer::getWeight(std::uint32_t typeId) const
{
  auto found = m_Weights.find(typeId);
  return found == m_Weights.end() ? 0.0f : found->second;
}

void CBalancer::update()
{
  // The counter rises before the test, so the first working call is the 50th, not the first.
  if (++m_iCalls % PERIOD != 0 || !m_pHost)
    return;
  // The world is searched only while the list is empty.
  if (m_Airfields.empty())
    collectAirfields();
  weighCoalitions();
  judgeCoalitions();
  closeAirfields();
}

bool CBalancer::watchesSpawnKind(std::int32_t kind) const
{
  return (kind == SPAWN_AIRCRAFT && m_bAircraft) || (kind == SPAWN_VEHICLES && m_bVehicles);
}

bool CBalancer::watchesBody(std::int32_t objectType) const
{
  return (objectType == GOT_PLANE && m_bAircraft) || (objectType == GOT_PHYS_PLATFORM && m_bVehicles);
}

// Anything outside 0 to 4 becomes 0, which keeps the result valid as an index into the arrays.
std::int32_t CBalancer::coalitionOf(std::int32_t country) const
{
  const std::int32_t coalition = countryCoalition(m_pMission->getMissionManager(), country);
  return coalition >= 0 && coalition < COALITIONS ? coalition : 0;
}

void CBalancer::weighCoalitions()
{
  m_Counts.fill(0);
  m_Powers.fill(0.0f);
  for (CPhysicsBody* body : m_pHost->getBodies())
  {
    if (!body || !watchesBody(body->getObjectType()) || (body->getInfoFlags() & BIF_PLAYER) == 0)
      continue;
    const std::size_t c = std::size_t(coalitionOf(body->getAttr().m_CountryID));
    // A craft without a weight still counts as a player but adds no power.
    ++m_Counts[c];
    m_Powers[c] += getWeight(body->getHashCode());
  }
}

// A closed airfield counts as well, so closing a side's fields does not drop it from the
// comparison.
std::array<bool, CBalancer::COALITIONS> CBalancer::joinableCoalitions() const
{
  std::array<bool, COALITIONS> joinable{};
  SAirfieldSnapshot snapshot;
  for (std::int32_t id : m_Airfields)
    if (auto* airfield = dynamic_cast<CAirfield*>(m_pMission->findObject(id));
        airfield && watchesSpawnKind(airfield->fillSnapshot(snapshot).m_iSpawnKind))
      joinable[std::size_t(coalitionOf(airfield->getAttr().m_CountryID))] = true;
  return joinable;
}

void CBalancer::judgeCoalitions()
{
  // The weakest side is one a player can join: a coalition without a spawn place of this kind
  // would hold the others down to a power of 0 and close every field at once.
  const std::array<bool, COALITIONS> joinable = joinableCoalitions();
  float pmin = -1.0f;
  for (std::size_t c = 1; c < COALITIONS; ++c)
    if (joinable[c] && (pmin < 0.0f || m_Powers[c] < pmin))
      pmin = m_Powers[c];
  // No watched airfield was found for coalitions 1 to 4, so the lowest power among them serves
  // instead.
  if (pmin < 0.0f)
    pmin = *std::min_element(m_Powers.begin() + 1, m_Powers.end());
  m_TooStrong[0] = false;
  // With the default limits a side needs at least 3 players and one of two excesses. Powers 13 and
  // 10 differ by 3, above 2, though 13 / 11 is only 1.18. Powers 2 and 0.5 differ by just 1.5, but
  // 2 / 1.5 is 1.33, above 1.25. The added 1 prevents a division by zero when the weakest side has
  // no power.
  for (std::size_t c = 1; c < COALITIONS; ++c)
    m_TooStrong[c] = m_Counts[c] > m_iMinActivePlayers &&
                     (m_Powers[c] - pmin > m_fPowerDiff || m_Powers[c] / (pmin + 1.0f) > m_fPowerRatio);
}

void CBalancer::collectAirfields()
{
  for (CPhysicsBody* body : m_pHost->getBodies())
    if (body && body->getObjectType() == GOT_AIRFIELD)
      if (auto* airfield = dynamic_cast<CAirfield*>(body); airfield && watchesSpawnKind(airfield->getSpawnKind()))
        m_Airfields.push_back(airfield->getId());
}

void CBalancer::closeAirfields()
{
  SAirfieldSnapshot snapshot;
  // The predicate does the work as well as the clean-up: an id whose airfield is gone is dropped,
  // the others are set open or closed. Setting both states reopens a field once its side is no
  // longer too strong.
  std::erase_if(m_Airfields, [&](std::int32_t id) {
    auto* airfield = dynamic_cast<CAirfield*>(m_pMission->findObject(id));
    if (!airfield)
      return true;
    const std::int32_t c = coalitionOf(airfield->getAttr().m_CountryID);
    if (watchesSpawnKind(airfield->fillSnapshot(snapshot).m_iSpawnKind))
      airfield->setClosed(m_TooStrong[std::size_t(c)]);
    return false;
  });
}
} // namespace SimulationSystem
