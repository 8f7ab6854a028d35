// Track recording of the running mission: the world track and the camera track, started and
// stopped by the "Record" key (SIGUSR1 on a server without a keyboard) and inbox 11 and 12.
#include "simulation/SimulationThread.h"

#include "cameras/CameraSystem.h"
#include "interfaces/common/DiskSpace.h"
#include "interfaces/input/RecordKey.h"
#include "mission/GameMission.h"
#include "recording/tracks/RecorderFactory.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace SimulationSystem
{
namespace
{
constexpr int RECORDING_MODE = 1;
} // namespace

std::string CSimulationThread::nextTrackPath()
{
  const SMissionRecord& record = m_MissionRecord;
  const std::string base = trackFolderOf(std::string(record.m_sTrackPath, strnlen(record.m_sTrackPath,
                                                                                  sizeof(record.m_sTrackPath))));
  // An earlier recording (of this or an earlier mission) is never overwritten.
  while (m_RecordingCount < INT16_MAX && access(trackFileName(base, m_RecordingCount).c_str(), F_OK) == 0)
    ++m_RecordingCount;
  return trackFileName(base, m_RecordingCount);
}

void CSimulationThread::toggleTrackRecording()
{
  if (m_MissionRecord.m_iMode != RECORDING_MODE || !m_TrackRecorder || !m_CameraRecorder)
    return;
  if (m_TrackRecorder->isOpen())
  {
    m_TrackRecorder->close();
  }
  else
  {
    if (m_TrackRecorder->open(nextTrackPath().c_str(), false) && m_Mission)
      m_Mission->drainTrackQueue();
    m_MissionRecord.m_iTrackSizeLimit = trackSizeLimit(m_MissionRecord.m_iTrackSizeLimit, GetFreeDiskSpace(-1));
  }
  if (m_CameraRecorder->isOpen())
  {
    m_CameraRecorder->close();
  }
  else if (m_TrackRecorder->isOpen())
  {
    m_CameraRecorder->open((trackFolderOf(m_TrackRecorder->getPath()) + "/camera.tc").c_str(), false);
    // Recording runs at most at real time.
    if (m_StepLength < STEP_LENGTH)
      setTimeStep(STEP_LENGTH, true);
  }
  if (m_TrackRecorder->isOpen() || m_CameraRecorder->isOpen())
    ++m_RecordingCount;
}

void CSimulationThread::takeRecordButton()
{
  if (inputinterface::takeRecordPress() && m_MissionManager && m_RecordingAllowed)
    toggleTrackRecording();
}

void CSimulationThread::closeTracks()
{
  for (CRecorderFactory* factory : {static_cast<CRecorderFactory*>(m_TrackRecorder),
                                    static_cast<CRecorderFactory*>(m_CameraRecorder),
                                    static_cast<CRecorderFactory*>(m_CameraPlayer)})
    if (factory)
      factory->close();
}

bool CSimulationThread::isTurretCameraCurrent() const
{
  // A dedicated server attaches no cameras, so no turret camera is ever current.
  return false;
}

STrackView CSimulationThread::getTrackView() const
{
  STrackView view;
  std::copy(m_View.m_Position, m_View.m_Position + 3, view.m_Position);
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      view.m_Rotation[row * 3 + column] = m_View.m_Matrix[row * 4 + column];
  view.m_fFov = m_View.m_fFov;
  view.m_bInside = m_Cameras && m_Cameras->isInteriorView();
  return view;
}

bool CSimulationThread::isFlightDataExportAllowed() const
{
  return m_Difficulty.m_Switches[SDifficultySettings::kTacviewSwitch] != 0;
}
} // namespace SimulationSystem
