#pragma once
// The world track's recorders: every physics body, the mission object, and the batch handlers.
#include "recording/tracks/Recorder.h"

#include <map>
#include <utility>

namespace SimulationSystem
{
class CPhysicsBody;

class CPhysicsRecorder : public CRecorder
{
public:
  static constexpr const char* REPLAY_SCRIPT = "LuaScripts/WorldObjects/Track.txt";

  using CRecorder::CRecorder;

  std::int32_t countObjects() override;
  void first() override;
  void next() override;
  std::int32_t currentId() override;
  CObjectTracker* createTracker(std::int32_t id) override;
  CObjectTracker* createReplayObject() override;
  void removeReplayObject(CObjectTracker* tracker) override;
  bool readTick() override;

  // Sets or replaces the body's pending attachment; parent -1 asks for a detachment.
  void queueAttach(CPhysicsBody* body, std::int32_t parentId, std::int32_t siteId);
  const std::map<CPhysicsBody*, std::pair<std::int32_t, std::int32_t>>& getPendingAttachments() const
  {
    return m_Pending;
  }

private:
  bool skipsBody(const CPhysicsBody* body) const;
  void resolveAttachments();

  // Bodies whose id is read this far ahead of the iteration are fetched first.
  static constexpr std::int32_t PREFETCH_AHEAD = 16;

  std::int32_t m_iIndex = -1;
  // Taken from the factory when an iteration starts.
  bool m_bEveryBody = true;
  std::map<CPhysicsBody*, std::pair<std::int32_t, std::int32_t>> m_Pending;
};

class CMissionRecorder : public CRecorder
{
public:
  static constexpr const char* REPLAY_SCRIPT = "LuaScripts/WorldObjects/TrackMission.txt";

  using CRecorder::CRecorder;

  std::int32_t countObjects() override;
  void first() override { m_iIndex = 0; }
  void next() override { ++m_iIndex; }
  std::int32_t currentId() override;
  CObjectTracker* createTracker(std::int32_t id) override;
  CObjectTracker* createReplayObject() override;
  void removeReplayObject(CObjectTracker* tracker) override;

private:
  std::int32_t m_iIndex = 0;
};

class CHandlerRecorder : public CRecorder
{
public:
  static constexpr const char* REPLAY_SCRIPT = "LuaScripts/WorldObjects/TrackHandler.txt";
  // Handler i is named (i + ID_BASE) << ID_SHIFT in the chunks.
  static constexpr std::int32_t ID_BASE = 40000;
  static constexpr int ID_SHIFT = 10;

  using CRecorder::CRecorder;

  std::int32_t countObjects() override;
  void first() override { m_iIndex = 0; }
  void next() override { ++m_iIndex; }
  std::int32_t currentId() override { return (m_iIndex + ID_BASE) << ID_SHIFT; }
  CObjectTracker* createTracker(std::int32_t id) override;
  CObjectTracker* createReplayObject() override;
  void removeReplayObject(CObjectTracker* tracker) override;

private:
  std::int32_t m_iIndex = 0;
};
} // namespace SimulationSystem
