#pragma once
// The camera track: one object, the simulation's viewpoint under id -1, whose state block holds
// the position, orientation, field of view and the inside-view flag when they change.
#include "interfaces/common/AsyncMessageQueue.h"
#include "recording/tracks/ObjectTracker.h"
#include "recording/tracks/Recorder.h"
#include "recording/tracks/TrackWorld.h"

namespace SimulationSystem
{
class CCameraRecorder : public CRecorder
{
public:
  static constexpr const char* REPLAY_SCRIPT = "LuaScripts/WorldObjects/TrackCamera.txt";
  static constexpr std::int32_t CAMERA_ID = -1;

  using CRecorder::CRecorder;

  std::int32_t countObjects() override { return 1; }
  void first() override { m_iIndex = 0; }
  void next() override { ++m_iIndex; }
  std::int32_t currentId() override { return CAMERA_ID; }
  CObjectTracker* createTracker(std::int32_t id) override;
  CObjectTracker* createReplayObject() override;
  void removeReplayObject(CObjectTracker* tracker) override;

private:
  std::int32_t m_iIndex = 0;
};

class CCameraTracker : public CObjectTracker, public CAsyncMessageQueue
{
public:
  enum : std::uint8_t
  {
    CAMERA_POSITION = 0x01,
    CAMERA_ORIENTATION = 0x02,
    CAMERA_FOV = 0x04,
    CAMERA_INSIDE = 0x08,
  };

  using CObjectTracker::CObjectTracker;

  std::int32_t writeState(CMemStream& stream) override;
  bool readState(CTrackReader& stream) override;
  STrackerInit* getInitRecord() override { return nullptr; }

  const STrackView& getViewRecord() const { return m_Replay; }
  const float* getOrientation() const { return m_Orientation; }
  bool isInsideView() const { return m_uInside != 0; }

  // A unit quaternion (x, y, z, w) of a row-major rotation matrix, by the trace method.
  static void matrixToQuaternion(const double m[9], float q[4]);
  static std::int16_t packFov(float fov);
  static float unpackFov(std::uint16_t code);

private:
  STrackView m_Replay;
  STrackView m_Written;
  float m_Orientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  std::uint32_t m_WrittenWords[2] = {};
  std::int16_t m_iWrittenFov = 0;
  std::uint8_t m_uInside = 0;
};
} // namespace SimulationSystem
