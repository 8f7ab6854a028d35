/*
 * Adds the cooperative and dogfight behaviour on top of the dedicated controller, and picks
 * between the two by mode number. Records drained from the simulation pass through
 * processSimMessage, which keeps the newest player rows and the last switch request; the status
 * record is later filled from those rows, and the next rotation choice uses up the request. The
 * dogfight class inherits this handling but calls CQAVDedicated directly for init and settings, so
 * nothing specific to cooperative play is applied to it.
 */
#include "app/controller/CoopDedicated.h"

#include "interfaces/common/AsyncMessageQueue.h"
#include "interfaces/common/CfgReader.h"
#include "simulation/SimulationThread.h"

#include <cstring>
#include <memory>

namespace
{
std::string rowText(const std::uint8_t* row, std::size_t offset, std::size_t size)
{
  const char* text = reinterpret_cast<const char*>(row + offset);
  return std::string(text, strnlen(text, size));
}
} // namespace

CCoopDedicated::CCoopDedicated(void* window) : CQAVDedicated(window)
{
  m_sModeName = "Cooperative";
}

CCoopDedicated::~CCoopDedicated()
{
  // The controller thread calls this class's overrides and uses m_vPlayers, so it has to end
  // before either goes away.
  stopRun();
}

bool CCoopDedicated::init(const CFGREADER* reader)
{
  log("=====\tCooperative mode\t=====");
  return CQAVDedicated::init(reader);
}

void CCoopDedicated::prepareMission()
{
  // loadMission calls this before it starts the server; buildRotation has read m_Difficulty from
  // the SDS by then.
  m_pSimulation->setDifficulty(m_Difficulty);
}

void CCoopDedicated::readGameSettings(SServerSettings& settings)
{
  CQAVDedicated::readGameSettings(settings);
  addCooperativeGameSettings(*m_pSDSReader, settings);
}

bool CCoopDedicated::processSimMessage(const SStructMessage& record)
{
  switch (record.m_iType)
  {
  case 42:
  {
    m_vPlayers.clear();
    // Only whole rows inside the payload count.
    const std::size_t available = record.m_pData ? std::size_t(std::max(record.m_iSize, 0)) / PLAYER_ROW_SIZE : 0;
    // The sender's row count is trusted only up to what the payload holds: 500 bytes contain 500 /
    // 220 = 2 whole rows, so a claimed count of 3 still gives 2. Negative counts and sizes become
    // 0.
    const std::size_t count = std::min<std::size_t>(std::size_t(std::max(record.m_iParam1, 0)), available);
    for (std::size_t i = 0; i < count; ++i)
    {
      TPlayerRow row;
      // The rows are copied because update frees the records at the end of the pass.
      std::memcpy(row.data(), record.m_pData + i * PLAYER_ROW_SIZE, PLAYER_ROW_SIZE);
      m_vPlayers.push_back(row);
    }
    return true;
  }
  case 55:
    m_sSwitchRequest = record.m_pData ? std::string(reinterpret_cast<const char*>(record.m_pData),
                                                    strnlen(reinterpret_cast<const char*>(record.m_pData),
                                                            std::size_t(std::max(record.m_iSize, 0))))
                                      : std::string();
    return true;
  // Accepted without any action; returning true keeps update from logging them as unhandled.
  case 43:
  case 12:
  case 20:
    return true;
  default:
    return CQAVDedicated::processSimMessage(record);
  }
}

void CCoopDedicated::postPlayerList()
{
  CQAVDedicated::postPlayerList();
  postServerStateText();
}

const char* CCoopDedicated::stateName(std::int32_t state)
{
  static const char* const NAMES[] = {"GMS_IDLE",   "GMS_LOBBY",  "GMS_STARTED_ASSIGNS", "GMS_STARTED_GROUPSINIT",
                                      "GMS_STARTED", "GMS_REPORT", "GMS_END",             "GMS_SHUTDOWN"};
  return state >= 0 && state < 8 ? NAMES[state] : "";
}

void CCoopDedicated::postServerStateText()
{
  // The clock is judged by m_uPassMs, the time update took for this pass.
  if (!m_StateTextClock.take(m_uPassMs))
    return;
  auto status = std::make_unique<SimulationSystem::SMissionStatus>();
  // An unfilled status names no state and runs no countdown.
  const bool filled = m_pSimulation->copyMissionState(status.get(), nullptr);
  std::string text = filled ? stateName(status->m_iState) : "";
  // The prefix is added even when no state is known, so the text may be just "Rotation; ".
  if (m_iServerState == SS_ROTATION)
    text = "Rotation; " + text;
  const std::int32_t countdown = filled && status->m_bCountdown ? 1 : 0;
  PostOutMessage(SRV_STATE, text.c_str(), std::int32_t(text.size() + 1), countdown);
}

void CCoopDedicated::addStatusTables(SUVarValues& record)
{
  SimulationSystem::SServerStatus status;
  m_pSimulation->fillSideCounts(status);
  SUVarValuesTable coalitions;
  for (int i = 0; i < SimulationSystem::SIDE_COUNT; ++i)
  {
    SUVarValues& row = coalitions.addRow();
    row.set("id", i);
    row.set("total", int(status.m_SlotsPerSide[i]));
    row.set("reserved", int(status.m_TakenPerSide[i]));
  }
  record.set("coalitionList", coalitions.getString());
  SUVarValuesTable players;
  for (const TPlayerRow& player : m_vPlayers)
  {
    SUVarValues& row = players.addRow();
    float streak;
    // The row is a packed byte array: side at 8, user id from 9, name from 46, personage id from
    // 174, this float at 212 and the server flag at 216. Changing one size shifts the offsets
    // after it.
    std::memcpy(&streak, player.data() + 212, 4);
    // The side is a signed byte, so 0xFF is reported as -1 and not 255.
    row.set("countrySide", int(std::int8_t(player[8])));
    row.set("isServer", player[216] != 0);
    row.set("name", rowText(player.data(), 46, 128));
    row.set("userId", rowText(player.data(), 9, 37));
    row.set("personageId", rowText(player.data(), 174, 38));
    row.set("streak", streak);
  }
  record.set("playersTable", players.getString());
}

void CCoopDedicated::fillServerStatus(SUVarValues& record)
{
  CQAVDedicated::fillServerStatus(record);
  addStatusTables(record);
}

CDogfightDedicated::CDogfightDedicated(void* window) : CCoopDedicated(window)
{
  m_sModeName = "DeathMatch";
}

CDogfightDedicated::~CDogfightDedicated()
{
  stopRun();
}

bool CDogfightDedicated::init(const CFGREADER* reader)
{
  log("=====\tDeathMatch mode\t=====");
  // Skips CCoopDedicated::init, which would log the cooperative banner as well.
  return CQAVDedicated::init(reader);
}

void CDogfightDedicated::readGameSettings(SServerSettings& settings)
{
  // Goes past the cooperative version on purpose, so that only the dogfight settings are added to
  // the common ones.
  CQAVDedicated::readGameSettings(settings);
  addDogfightGameSettings(*m_pSDSReader, settings);
}

void CDogfightDedicated::fillServerStatus(SUVarValues& record)
{
  CQAVDedicated::fillServerStatus(record);
  addStatusTables(record);
}

CCoopDedicated* createDedicatedController(int mode, void* window)
{
  if (mode == 0)
    return new CCoopDedicated(window);
  if (mode == 1)
    return new CDogfightDedicated(window);
  return nullptr;
}
