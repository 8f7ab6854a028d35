#pragma once
// What a crew bot needs of the world above the object core: the body list, the mission's crew
// services and the camera system. The simulation thread implements it; the bot finds it by a cast
// of its world and does without it when the world has none (a bare test world).
#include "base/QuickVector.h"

#include <cstdint>

namespace SimulationSystem
{
class CPhysicsBody;
class CBatchFactory;

class ICrewWorld
{
public:
  // Every physics body of the world, in world order.
  virtual const CQuickVector<CPhysicsBody*>& getBodies() = 0;
  // The mission's local craft status, sent after the bodies' step (bots die on the workers).
  virtual void queueLocalCraftStatus() = 0;
  // Mission-log event 16 of a bot leaving the world, with its id and position.
  virtual void logBotRemoved(CPhysicsBody* bot) = 0;
  // Mission-log event 18 of a bot bailing out, with its id, its vehicle's and its position.
  virtual void logBotExit(CPhysicsBody* bot) = 0;
  // Whether the current camera is an interior view; false without a camera system.
  virtual bool isCameraInteriorView() const = 0;
  // A bot taken over by the local player: the camera system's mode word 0 and refresh flag 1.
  virtual void refreshCameraMode() = 0;
  // The kind of the current view; 14 looks through a gun sight.
  virtual std::int32_t getViewCameraKind() const = 0;
  // The camera system's mode word, which the local character sets; nothing without a camera system.
  virtual void setCameraModeWord(std::uint32_t mode) = 0;
  // A difficulty switch of the mission ("simplePhysiology", …); false for an unknown key.
  virtual bool getDifficultySwitch(const char* key) const = 0;
  // A value for the client's control indicators.
  virtual void postControlValue(std::int32_t controlId, float value, float secondValue) = 0;
  // Whether the local player has a hand weapon in view: the camera system's limits follow.
  virtual void setHandWeaponDrawn(bool drawn) = 0;
  // A structured message of the mission to this peer's controller (and its track).
  virtual void postMissionStructMessage(std::int32_t type, const void* data, std::int32_t size) = 0;
  // The nearest body the segment meets among those whose contact mask meets the filter (static
  // arrays included), skipping one id; its point and surface normal. Simulation thread only.
  virtual CPhysicsBody* intersectSegment(const double start[3], const double end[3], double* outPoint,
                                         float* outNormal, std::uint32_t filter, std::int32_t excludedGid) = 0;
  // The world's batch factory; null until one has joined the world.
  virtual CBatchFactory* getBatchFactory() const = 0;

protected:
  ~ICrewWorld() = default;
};
} // namespace SimulationSystem
