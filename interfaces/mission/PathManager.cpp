/*
 * Builds a mission's rail and road networks from its landscape description and keeps the list of
 * agents registered on them. A registered agent and its manager point at each other, so
 * registerAgent() and unregisterAgent() change the list and the agent's m_pManager together.
 */
#include "interfaces/mission/PathManager.h"

#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/PathAgent.h"

#include <algorithm>

namespace MissionManagerSpace
{
namespace
{
std::vector<std::vector<SPathPoint>> roadPoints(const std::vector<CRoadDatabase::SRoad>& roads)
{
  std::vector<std::vector<SPathPoint>> out;
  out.reserve(roads.size());
  for (const CRoadDatabase::SRoad& road : roads)
  {
    std::vector<SPathPoint>& points = out.emplace_back();
    for (const auto& [x, z] : road.m_Points)
      points.push_back(SPathPoint{x, z});
  }
  return out;
}
} // namespace

CPathManager::CPathManager(const SLandscapeDesc& desc)
  : m_Rail(CPathGraph::makeRail(desc.m_Rails)), m_Road(CPathGraph::makeRoad(roadPoints(desc.m_Roads)))
{
}

CPathManager::~CPathManager()
{
  // Each call removes the agent it is given, so the loop ends, and no agent is left pointing at a
  // destroyed manager.
  while (!m_Agents.empty())
    unregisterAgent(m_Agents.back());
}

bool CPathManager::registerAgent(CPathAgent* agent, int roadType)
{
  if (!agent || (roadType != ROAD_RAIL && roadType != ROAD_ROAD))
    return false;
  // Already listed here: changing the type alone keeps the agent from being listed twice.
  if (agent->m_pManager == this)
  {
    agent->m_iRoadType = roadType;
    return true;
  }
  // The old manager must let go first, because that also drops the track, which indexes its edges.
  if (agent->m_pManager)
    agent->m_pManager->unregisterAgent(agent);
  agent->m_pManager = this;
  agent->m_iRoadType = roadType;
  m_Agents.push_back(agent);
  return true;
}

void CPathManager::unregisterAgent(CPathAgent* agent)
{
  // A pointer that is not listed, null included, is never dereferenced.
  auto it = std::find(m_Agents.begin(), m_Agents.end(), agent);
  if (it == m_Agents.end())
    return;
  m_Agents.erase(it);
  // Its place indexes this manager's network.
  agent->resetTrack();
  agent->m_pManager = nullptr;
}

const SPathEdge* CPathManager::getRailEdge(int id) const
{
  const int index = m_Rail.findEdge(id);
  return index < 0 ? nullptr : &m_Rail.getEdges()[std::size_t(index)];
}
} // namespace MissionManagerSpace
