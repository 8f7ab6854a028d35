/*
 * Passes mission events, part starts and report texts from the simulation thread to the mission
 * log object, and gathers the difficulty settings for a mission start. The log object may be
 * absent; the calls that need it then do nothing or return an empty string. An incoming report
 * runs from handleLogMessage to acknowledgeLogPart, which stores the text, reads the part's report
 * back and posts that to the out queue.
 */
#include "interfaces/common/UVarValues.h"
#include "recording/MissionLogs.h"
#include "simulation/SimulationThread.h"

#include <cstring>

namespace SimulationSystem
{
namespace
{
constexpr std::int32_t IN_LOG_PART_REPORT = 25;
constexpr std::int32_t OUT_LOG_PART_REPORT = 12;
} // namespace

void CSimulationThread::logMissionEvent(const SMissionEvent& event)
{
  if (m_MissionLogs)
    m_MissionLogs->logEvent(event);
}

void CSimulationThread::startLogPart(std::int32_t index, const char* name, bool final)
{
  if (m_MissionLogs)
    m_MissionLogs->newPart(index, name, final);
}

void CSimulationThread::retryMissionLogParts()
{
  // Retries run only on frame counts divisible by the interval, frame 0 included.
  if (m_MissionLogs && m_FrameCount % MISSION_LOG_RETRY_FRAMES == 0)
    m_MissionLogs->retryHeldParts();
}

std::string CSimulationThread::getLogPartText(std::int32_t index) const
{
  return m_MissionLogs ? m_MissionLogs->getPartReport(index) : std::string();
}

void CSimulationThread::setMissionType(std::int32_t missionType)
{
  if (m_MissionLogs)
    m_MissionLogs->newMission(missionType);
}

SMissionStartInfo CSimulationThread::getMissionStartInfo() const
{
  SMissionStartInfo info;
  info.m_bMods = getModsFlag();
  info.m_iPreset = m_Difficulty.m_Preset;
  info.m_iPointsPerRound = std::int32_t(m_Difficulty.m_PointsPerRound);
  info.m_iRoundsPerMission = m_Difficulty.m_RoundsPerMission;
  return info;
}

void CSimulationThread::acknowledgeLogPart(const std::string& text)
{
  if (!m_MissionLogs)
    return;
  std::int32_t index = SUVarValues(text).getInt("logPartId", -1);
  m_MissionLogs->storePartReport(index, text);
  std::string report = m_MissionLogs->getPartReport(index);
  // The length counts the closing NUL: a 3-character report goes out as 4 bytes, an empty one as
  // 1.
  PostOutMessage(OUT_LOG_PART_REPORT, report.c_str(), std::int32_t(report.size() + 1));
}

bool CSimulationThread::handleLogMessage(const SThreadBufferMessage& message)
{
  if (message.m_iType != IN_LOG_PART_REPORT)
    return false;
  // The text ends at its NUL or at the end of the record.
  const char* begin = reinterpret_cast<const char*>(message.m_pBegin);
  acknowledgeLogPart(std::string(begin, strnlen(begin, message.size())));
  return true;
}
} // namespace SimulationSystem
