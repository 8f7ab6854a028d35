#pragma once
// Recorders and trackers of the ACMI flight-data export: each tracked body writes one full object
// line, then short lines with the fields that changed, and a removal line when it leaves; shells
// and explosions of the batch handlers write their position lines and removals the same way. The
// track chunk is written unchanged after the line.
#include "recording/tracks/HandlerTracker.h"
#include "recording/tracks/PhysicsTracker.h"
#include "recording/tracks/TrackRecorders.h"

#include <array>
#include <map>
#include <string>

namespace MissionManagerSpace
{
class DBLandscape;
}

namespace SimulationSystem
{
class CPhysicsRecorderTac : public CPhysicsRecorder
{
public:
  using CPhysicsRecorder::CPhysicsRecorder;

  CObjectTracker* createTracker(std::int32_t id) override;
};

class CPhysicsTrackerTac : public CPhysicsTracker
{
public:
  CPhysicsTrackerTac(CRecorder* recorder, std::int32_t id);

  std::int32_t writeState(CMemStream& stream) override;
  void forgetObject() override;

  // The ACMI type of a game object type; null for types without lines.
  static const char* acmiType(std::int32_t gameObjectType);

private:
  void writeLine(std::FILE* file, const CPhysicsBody& body);
  // Longitude, latitude, altitude, roll, pitch, yaw; the height above ground.
  void sample(const CPhysicsBody& body, double values[6], double& aboveGround) const;
  std::string nameOf(const CPhysicsBody& body) const;
  std::string fullLine(const CPhysicsBody& body, const double values[6], double aboveGround) const;

  const MissionManagerSpace::DBLandscape* m_pLandscape = nullptr;
  double m_Written[6] = {};
  float m_fWrittenAboveGround = 0.0f;
  bool m_bFullLinePending = true;
};

class CHandlerRecorderTac : public CHandlerRecorder
{
public:
  using CHandlerRecorder::CHandlerRecorder;

  CObjectTracker* createTracker(std::int32_t id) override;
};

class CHandlerTrackerTac : public CHandlerTracker
{
public:
  CHandlerTrackerTac(CRecorder* recorder, std::int32_t index);

  void writeItem(CMemStream& stream, int index) override;
  void onItemRemoved(int index) override;

  // The ACMI type of a handler's objects; null for handlers without lines.
  static const char* acmiType(const CBatchHandler& handler);

private:
  const MissionManagerSpace::DBLandscape* m_pLandscape = nullptr;
  // Longitude, latitude and altitude last written, by object GID.
  std::map<std::int32_t, std::array<double, 3>> m_Written;
};
} // namespace SimulationSystem
