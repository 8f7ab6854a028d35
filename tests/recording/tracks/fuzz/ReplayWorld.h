#pragma once
// A world of replay bodies for the track recorders: every replay object it is asked for is a plain
// body, and the view it reports is the one the caller set.
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "recording/tracks/TrackWorld.h"

#include <map>
#include <memory>

namespace SimulationSystem
{
class CReplayWorld : public ITrackWorld
{
public:
  const CQuickVector<CPhysicsBody*>& getBodies() override { return m_NoBodies; }
  CGameObject* getObject(std::int32_t gid) override
  {
    auto found = m_Objects.find(gid);
    return found == m_Objects.end() ? nullptr : found->second.get();
  }
  CGameObject* createObject(const char*, std::int32_t, const SObjectAttr*) override
  {
    const std::int32_t gid = ++m_iLastGid;
    return (m_Objects[gid] = std::make_unique<CPhysicsBody>(gid, 0, nullptr, GOT_TRASH)).get();
  }
  bool removeObject(CGameObject* object) override { return m_Objects.erase(object->getId()) != 0; }
  CGameMission* getMission() const override { return nullptr; }
  CBatchFactory* getBatchFactory() const override { return nullptr; }
  SBatchObject* allocateBatchObject(CBatchHandler*) override { return nullptr; }
  CGameObjectFactory* getFactory() const override { return nullptr; }
  MissionManagerSpace::MissionManager* getMissionManager() const override { return nullptr; }
  bool isTurretCameraCurrent() const override { return false; }
  bool isFlightDataExportAllowed() const override { return false; }
  STrackView getTrackView() const override { return m_View; }

  // The view a camera track records.
  STrackView m_View;

private:
  CQuickVector<CPhysicsBody*> m_NoBodies;
  std::map<std::int32_t, std::unique_ptr<CPhysicsBody>> m_Objects;
  std::int32_t m_iLastGid = 0x1000;
};
} // namespace SimulationSystem
