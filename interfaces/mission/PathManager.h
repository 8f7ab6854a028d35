#pragma once
// The path manager of an open mission: its rail and road networks and the agents registered on
// them. Agents register and unregister on the simulation thread; the networks are read-only.
#include "interfaces/mission/PathGraph.h"

#include <vector>

namespace MissionManagerSpace
{
class CPathAgent;
struct SLandscapeDesc;

class CPathManager
{
public:
  // Road types of registerAgent.
  enum ERoadType
  {
    ROAD_RAIL = 0,
    ROAD_ROAD = 1,
  };

  explicit CPathManager(const SLandscapeDesc& desc);
  // Unregisters every agent still registered.
  ~CPathManager();
  CPathManager(const CPathManager&) = delete;
  CPathManager& operator=(const CPathManager&) = delete;

  // false for a null agent or an unknown road type; an agent registered elsewhere moves here.
  bool registerAgent(CPathAgent* agent, int roadType);
  void unregisterAgent(CPathAgent* agent);
  std::size_t getAgentCount() const { return m_Agents.size(); }

  const CPathGraph& getRailGraph() const { return m_Rail; }
  const CPathGraph& getRoadGraph() const { return m_Road; }
  // The rail edge of an id, or null.
  const SPathEdge* getRailEdge(int id) const;

private:
  CPathGraph m_Rail;
  CPathGraph m_Road;
  std::vector<CPathAgent*> m_Agents;
};
} // namespace MissionManagerSpace
