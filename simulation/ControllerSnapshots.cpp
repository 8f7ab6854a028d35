// What the controller reads and sets in the running world under the one-step pause, and the
// time and tool keys that the frame runs on the simulation thread.
#include "simulation/SimulationThread.h"

#include "cameras/CameraSystem.h"
#include "effects/batch/BatchFactory.h"
#include "simulation/BatchLock.h"
#include "objects/BatchObject.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionCraft.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/net/ServerThread.h"
#include "mission/GameMission.h"
#include "simulation/LibraryCalls.h"

#include <OpenThreads/ScopedLock>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace SimulationSystem
{
namespace
{
constexpr const char* TEST_EXPLOSION_SCRIPT = "LuaScripts/WorldObjects/Explosions/Bomb/Ground.txt";
constexpr std::int32_t TEST_EXPLOSION_SIZE = SBatchExplosionRecord::SIZE;
constexpr double TEST_EXPLOSION_RANGE = 2000.0;
constexpr unsigned TEST_EXPLOSION_GROUND_DETAIL = 6;

// Height callback for findGroundPoint; the untyped pointer must be a non-null DBLandscape, which
// spawnTestExplosion checks before passing it.
double landscapeHeight(double x, double z, void* landscape)
{
  return static_cast<const MissionManagerSpace::DBLandscape*>(landscape)->getHeight(x, z, nullptr,
                                                                                     TEST_EXPLOSION_GROUND_DETAIL);
}
// The time and pause keys wait until the world has settled after its start.
constexpr std::int32_t TIME_KEY_FRAMES = 125;

// At most size - 1 characters, always terminated.
template <std::size_t N>
void copyText(char (&field)[N], const std::string& text)
{
  const std::size_t length = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

// Only the lowest bit of the control's value counts as pressed; an unbound (null) control reads as
// released.
bool isPressed(const SCharControl* control)
{
  return control && (readCharControl(*control) & 1) != 0;
}

// The slot object's script, its configuration's object name and, for a plane or vehicle, its
// country, coalition and mission name.
void fillSlotStatus(const MissionManagerSpace::MissionManager& manager, SMissionStatus& status, int slot)
{
  // Emptied first, so a slot whose object is gone shows blank texts. Country and coalition are
  // written only for planes and vehicles.
  status.m_ObjectName[slot][0] = status.m_Script[slot][0] = status.m_Name[slot][0] = '\0';
  const MissionManagerSpace::MissionObject* object = manager.getObjectByID(status.m_Slots[slot].m_iObjectId);
  if (!object)
    return;
  copyText(status.m_Script[slot], object->getScript());
  CFGHandle config = CCFGPool::inst()->getConfig(object->getScript());
  if (config && config->GetVar("object_name"))
    copyText(status.m_ObjectName[slot], config->GetVarString("object_name"));
  if (!dynamic_cast<const MissionManagerSpace::MPlane*>(object) &&
      !dynamic_cast<const MissionManagerSpace::MVehicle*>(object))
    return;
  status.m_Country[slot] = object->getCountry();
  const MissionManagerSpace::Mission* mission = manager.getMission();
  status.m_Coalition[slot] = mission ? mission->getMissionCountryCoalition(object->getCountry()) : 0;
  // A name too long for the field is left blank, whereas the script and object name above are cut
  // to fit.
  if (object->getName().size() < SMissionStatus::TEXT_SIZE)
    copyText(status.m_Name[slot], object->getName());
}
} // namespace

// Without a mission the caller gets the default status. Otherwise the fields are gathered under
// one pause, so they describe the same moment; the value from beginPause must go back to endPause.
void CSimulationThread::getServerStatus(SServerStatus& status)
{
  status = SServerStatus();
  if (!m_Mission)
    return;
  int saved = beginPause();
  status.m_sServerName = m_ServerName;
  if (m_Server)
  {
    status.m_sAddress = m_Server->getMyIp();
    status.m_iPort = m_Server->getNetInfo().m_iPort;
    status.m_iClients = m_Server->getNumActivClients();
  }
  // The length is bounded because the path may fill its whole field without a terminator.
  std::string mission(m_MissionRecord.m_sMissionPath,
                      strnlen(m_MissionRecord.m_sMissionPath, sizeof(m_MissionRecord.m_sMissionPath)));
  // Drops the extension from the last dot on: "Missions/a.b.msn" becomes "Missions/a.b".
  std::size_t dot = mission.rfind('.');
  status.m_sMission = dot == std::string::npos ? mission : mission.substr(0, dot);
  status.m_iMissionType = m_Mission->getMissionType();
  status.m_iState = statusStateOf(m_Mission->getState());
  // countSides only adds to the counters, so it relies on the reset at the top.
  countSides(status);
  status.m_bPasswordSet = m_Password.empty() ? 0 : 1;
  endPause(saved);
}

// Either pointer may be null to skip that part. When the mission is not in play the result is
// false and both outputs keep their old contents.
bool CSimulationThread::copyMissionState(SMissionStatus* status, std::vector<SPlayerRecord>* players)
{
  int saved = beginPause();
  bool inPlay = m_Mission && m_Mission->isInPlay();
  if (inPlay)
  {
    if (status)
      fillMissionStatus(*status);
    if (players)
      *players = m_Mission->getPlayers();
  }
  endPause(saved);
  return inPlay;
}

// Resets the whole status, so the fields other than the side counters come back with their
// defaults.
void CSimulationThread::fillSideCounts(SServerStatus& status)
{
  status = SServerStatus();
  int saved = beginPause();
  countSides(status);
  endPause(saved);
}

// Unlike getServerStatus, this does not reset the status: only the name, address, port and first
// two flags are overwritten. Without a server the address is empty and the port is the default
// one.
void CSimulationThread::getServerAddress(SServerStatus& status)
{
  int saved = beginPause();
  status.m_sServerName = m_ServerName;
  status.m_sAddress = m_Server ? m_Server->getMyIp() : std::string();
  status.m_iPort = m_Server ? m_Server->getNetInfo().m_iPort : SServerStatus().m_iPort;
  status.m_Flags[0] = 0;
  status.m_Flags[1] = 0;
  endPause(saved);
}

void CSimulationThread::addRefusedPersonage(const char* personageId)
{
  if (!m_Mission)
    return;
  // The first test avoids a pointless pause; the mission is tested again once the simulation is
  // held, since it may have ended in between.
  int saved = beginPause();
  if (m_Mission)
    m_Mission->addRefusedPersonage(personageId);
  endPause(saved);
}

void CSimulationThread::setLobbyTime(std::int32_t milliseconds)
{
  if (!m_Mission)
    return;
  int saved = beginPause();
  // Negative times count as zero, and milliseconds become seconds: 1500 gives 1.5.
  if (m_Mission)
    m_Mission->setLobbyTime(float(std::max(0, milliseconds)) * 0.001f);
  endPause(saved);
}

// Expects the caller to hold the pause and to pass zeroed counters. It builds a full mission
// status of its own, because a slot's coalition is found through its object there.
void CSimulationThread::countSides(SServerStatus& status) const
{
  if (!m_Mission || !m_Mission->isInPlay())
    return;
  auto mission = std::make_unique<SMissionStatus>();
  fillMissionStatus(*mission);
  for (int i = 0; i < mission->m_iSlotCount; ++i)
  {
    // The side indexes the counter arrays, so a coalition outside 0 to SIDE_COUNT - 1 is skipped.
    // An occupant of 0 or more also marks the slot as taken; a negative one leaves it free.
    std::int32_t side = mission->m_Coalition[i];
    if (side < 0 || side >= SIDE_COUNT)
      continue;
    ++status.m_SlotsPerSide[side];
    if (mission->m_Slots[i].m_iOccupant >= 0)
      ++status.m_TakenPerSide[side];
  }
}

// Call it under the pause, as its callers here do. The slot count is zeroed first, so a mission
// that is not in play yields an empty list rather than the caller's old one.
void CSimulationThread::fillMissionStatus(SMissionStatus& status) const
{
  status.m_iSlotCount = 0;
  if (!m_Mission || !m_Mission->isInPlay())
    return;
  status.m_iState = m_Mission->getState();
  status.m_bCountdown = m_Mission->isCountdownRunning() ? 1 : 0;
  // Copies the full array, not just the used slots, so getSlots must point to at least that many
  // records.
  std::memcpy(status.m_Slots, m_Mission->getSlots(), sizeof(status.m_Slots));
  status.m_iSlotCount = m_Mission->getSlotCount();
  if (!m_MissionManager)
    return;
  for (int i = 0; i < status.m_iSlotCount; ++i)
    fillSlotStatus(*m_MissionManager, status, i);
}


std::string CSimulationThread::getMyIp() const
{
  return m_Server ? m_Server->getMyIp() : std::string();
}

// The argument is true to unlock, despite the method's name. Locking also restores the normal
// step; otherwise a changed speed would stay while the time keys no longer respond.
void CSimulationThread::lockTimeScale(bool unlocked)
{
  if (unlocked)
  {
    m_TimeScaleUnlocked = 1;
    return;
  }
  setTimeStep(FRAME_STEP, true);
  m_TimeScaleUnlocked = 0;
}

// A null or unknown key gives false, the same answer as a switch that is off.
bool CSimulationThread::getDifficultySwitch(const char* key) const
{
  for (int i = 0; key && i < SDifficultySettings::kSwitchCount; ++i)
    if (std::strcmp(SDifficultySettings::keyOf(i), key) == 0)
      return m_Difficulty.m_Switches[i] != 0;
  return false;
}

// Returns the thread's single setup object, so references obtained earlier see the change. A null,
// empty or unchanged path keeps the current choices; a different craft discards them and starts
// from the defaults below, with fuel at 1.0 and country at -1.
SCraftSetup& CSimulationThread::getCraftSetup(const char* craftScriptPath)
{
  SCraftSetup& setup = m_CraftSetup;
  if (!craftScriptPath || !craftScriptPath[0] || std::strcmp(craftScriptPath, setup.m_sScriptPath) == 0)
    return setup;
  setup.m_iSkinSet.store(0, std::memory_order_release);
  std::size_t length = strnlen(craftScriptPath, sizeof(setup.m_sScriptPath) - 1);
  std::memcpy(setup.m_sScriptPath, craftScriptPath, length);
  setup.m_sScriptPath[length] = 0;
  setup.m_iAmmunition = 0;
  setup.m_fFuel = 1.0f;
  std::fill(std::begin(setup.m_Content), std::end(setup.m_Content), 0);
  setup.m_Content[4] = -2;
  setup.m_Content[5] = 1;
  setup.m_sTacticalCode[0] = 0;
  setup.m_sTacticalColours[0] = 0;
  setup.m_iCountry = -1;
  return setup;
}

// Does nothing outside network play or before a tool input source exists.
void CSimulationThread::pushVoiceAddresses()
{
  if ((m_NetMode != SNM_SERVER && m_NetMode != SNM_CLIENT) || !hasToolInputSource())
    return;
  setToolInputText(10, m_ConnectRecord.m_sServerAddress);
  setToolInputText(11, m_ConnectRecord.m_sServerName);
  setToolInputText(12, m_ServerRules.m_sVoiceServer.c_str());
}

// Stores the pointer itself, so the control must outlive its binding. Null unbinds the key, and an
// index out of range is ignored.
void CSimulationThread::setToolKey(int key, const SCharControl* control)
{
  if (key >= 0 && key < TK_COUNT)
    m_ToolKeys[key] = control;
}

void CSimulationThread::processToolKeys()
{
  const bool single = m_NetMode == SNM_SINGLE;
  const SCharControl* slower = m_ToolKeys[TK_TIME_SLOWER];
  // The slower key doubles the step length and the faster key halves it: 0.02 would become 0.04 or
  // 0.01. Both need single play, an unlocked time scale and more than 125 frames.
  if (slower && single && m_TimeScaleUnlocked && isPressed(slower) && m_FrameCount > TIME_KEY_FRAMES)
    setTimeStep(m_StepLength * 2.0, true);
  const SCharControl* faster = m_ToolKeys[TK_TIME_FASTER];
  if (faster && single && m_TimeScaleUnlocked && isPressed(faster) && m_FrameCount > TIME_KEY_FRAMES)
    setTimeStep(m_StepLength * 0.5, true);
  const SCharControl* pause = m_ToolKeys[TK_TIME_PAUSE];
  // A paused world can be resumed even while the time scale is locked; without the isPaused test,
  // locking during a pause would leave this key dead.
  if (pause && single && isPressed(pause) && (m_TimeScaleUnlocked || isPaused()) &&
      m_FrameCount >= TIME_KEY_FRAMES)
    setPause(!isPaused());
  const SCharControl* explosion = m_ToolKeys[TK_EXPLOSION];
  if (explosion && m_DebugMode && isPressed(explosion))
    spawnTestExplosion();
  const SCharControl* record = m_ToolKeys[TK_RECORD];
  // Recording can be toggled only in a played mission (mode 1), not during track playback.
  if (record && m_MissionRecord.m_iMode == 1 && m_ToolKeysEnabled && m_RecordingAllowed && isPressed(record))
    toggleTrackRecording();
}

// Places the explosion at the camera's target or, failing that, where the line of sight meets the
// ground within 2000 units.
void CSimulationThread::spawnTestExplosion()
{
  double point[3] = {};
  if (!m_Cameras || !m_Cameras->getTargetPosition(point))
  {
    const double* start = m_View.m_Position;
    double end[3];
    // The first three matrix elements serve as the view direction: (1, 0, 0) puts the end 2000
    // further along x.
    for (int i = 0; i < 3; ++i)
      end[i] = start[i] + m_View.m_Matrix[i] * TEST_EXPLOSION_RANGE;
    if (MissionManagerSpace::DBLandscape* land = m_MissionManager ? m_MissionManager->getDBLandscape() : nullptr)
      findGroundPoint(start, end, &landscapeHeight, land, point);
  }
  // The point starts as all zeros, so exact zeros mean that no place was found, for instance
  // without a landscape.
  if ((point[0] == 0.0 && point[1] == 0.0 && point[2] == 0.0) || !m_BatchFactory)
    return;
  // Both locks stay held until the record is filled in, so other holders cannot meet a half-built
  // explosion. Code that needs both must take them in this order to avoid a deadlock.
  OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_WorldMutex);
  std::lock_guard batchLocked(batchLock());
  auto* explosion = static_cast<SBatchExplosionRecord*>(m_BatchFactory->spawnObject(TEST_EXPLOSION_SCRIPT, TEST_EXPLOSION_SIZE));
  const float up[3] = {0.0f, 1.0f, 0.0f};
  setupExplosionObject(explosion, nullptr, point, 0.0f, up);
}
} // namespace SimulationSystem
