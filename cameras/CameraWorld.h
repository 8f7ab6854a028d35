#pragma once
// What the cameras need of the world above them: object lookups, the view-target searches, the
// frame step and pause, the out-queue and the mission's landscape and coalitions. The simulation
// thread implements it.
#include "base/QuickVector.h"

#include <cstdint>

namespace MissionManagerSpace
{
class DBLandscape;
}

namespace SimulationSystem
{
class CGameObject;
class CPhysicsBody;

class ICameraWorld
{
public:
  // The object of a global id; null for -1 or an unknown id.
  virtual CGameObject* getObject(std::int32_t gid) = 0;
  // Every physics body of the world, in world order.
  virtual const CQuickVector<CPhysicsBody*>& getBodies() = 0;
  // Relations against the viewer's coalition: -1 the own object, 0 same, 1 other, -2 any. A
  // negative maximum distance is unlimited; the search starts after the object of startGid.
  virtual CPhysicsBody* findViewTarget(std::int32_t startGid, std::int32_t kind, int relation, float maxDistance,
                                       bool sight, const double* position) = 0;
  virtual CPhysicsBody* findViewTargetOfKinds(std::int32_t startGid, const std::int32_t* kinds, int count,
                                              int relation, float maxDistance, bool sight,
                                              const double* position) = 0;
  // Distances from the reference object (or the point).
  virtual CPhysicsBody* findNextViewTargetNear(CPhysicsBody* reference, const double* position,
                                               std::int32_t currentGid, std::int32_t kind, int relation,
                                               float maxDistance, bool sight) = 0;
  // The candidate nearest to the ray from a to b.
  virtual CPhysicsBody* findViewTargetAlongRay(const double a[3], const double b[3], CPhysicsBody* reference,
                                               const double* position, std::int32_t kind, int relation,
                                               float maxDistance, bool sight) = 0;
  virtual CPhysicsBody* findMostThreatening(CPhysicsBody* protectedBody, std::int32_t kind, int relation,
                                            float maxDistance, bool sight) = 0;
  virtual CPhysicsBody* findNearestBody(CPhysicsBody* body, const std::int32_t* kinds, int count, int relation,
                                        float maxDistance, bool sight, const double* position) = 0;
  // The first active body of the object type after current (from the start for null).
  virtual CPhysicsBody* findBodyByType(std::int32_t type, CPhysicsBody* current) = 0;
  virtual CPhysicsBody* findBombSightAim(std::uint8_t sightFlag) = 0;
  // An object's visible range is its radius divided by this.
  virtual float getViewDistanceFactor() const = 0;
  // True without map limits.
  virtual bool isInsideMapLimits(CPhysicsBody* body) const = 0;
  virtual bool isPaused() const = 0;
  // The simulation's frame step in seconds.
  virtual double getFrameStep() const = 0;
  // Simulated seconds of the world clock.
  virtual double getSimTime() const = 0;
  // A record for the thread's out-queue; the data is copied.
  virtual void sendOutMessage(std::int32_t type, const void* data, std::int32_t size, std::int32_t param1,
                              std::int32_t param2) = 0;
  virtual void setCockpitView(CPhysicsBody* body, CGameObject* seat) = 0;
  // The mission's coalition of a country; 0 without a mission.
  virtual std::int32_t getCountryCoalition(std::int32_t country) const = 0;
  // Null without a mission or landscape.
  virtual MissionManagerSpace::DBLandscape* getLandscape() const = 0;

protected:
  ~ICameraWorld() = default;
};
} // namespace SimulationSystem
