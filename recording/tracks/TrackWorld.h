#pragma once
// What track recording needs of the world it records or replays. The simulation thread implements
// it; the recorders reach the world only through it, so they sit below the simulation.
#include "base/QuickVector.h"
#include "effects/batch/BatchAllocator.h"

#include <cstdint>

class CFGREADER;

namespace MissionManagerSpace
{
class MissionManager;
}

namespace SimulationSystem
{
class CGameObject;
class CGameMission;
class CPhysicsBody;
class CGameObjectFactory;
struct SObjectAttr;

// The viewpoint a camera track records.
struct STrackView
{
  double m_Position[3] = {};
  // Row-major rotation.
  double m_Rotation[9] = {};
  // Radians.
  float m_fFov = 0.0f;
  // Whether the active camera is an inside view.
  bool m_bInside = false;
};

class ITrackWorld : public IBatchAllocator
{
public:
  // Every physics body of the world, in world order.
  virtual const CQuickVector<CPhysicsBody*>& getBodies() = 0;
  virtual CGameObject* getObject(std::int32_t gid) = 0;
  // A local object of a configuration path, added to the world and initialised; null on failure.
  virtual CGameObject* createObject(const char* path, std::int32_t unused, const SObjectAttr* attr) = 0;
  virtual bool removeObject(CGameObject* object) = 0;
  // Null until a mission object has registered with the world.
  virtual CGameMission* getMission() const = 0;
  virtual CGameObjectFactory* getFactory() const = 0;
  // Null while no mission is loaded.
  virtual MissionManagerSpace::MissionManager* getMissionManager() const = 0;
  // Whether the current camera is a turret camera; such a view forces absolute positions.
  virtual bool isTurretCameraCurrent() const = 0;
  // The running server's TacviewRecord switch: whether recordings may export flight data.
  virtual bool isFlightDataExportAllowed() const = 0;
  // The simulation's view record as it stands after the world frame.
  virtual STrackView getTrackView() const = 0;
  // The coalition the cameras show as the local one.
  virtual void setLocalCoalition(std::int32_t coalition) {}
  // The camera objects a vehicle configuration attaches to the body.
  virtual void createAttachedCameras(CPhysicsBody* body, CFGREADER* config) {}

protected:
  ~ITrackWorld() = default;
};
} // namespace SimulationSystem
