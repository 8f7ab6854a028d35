/*
 * Drives one mission as a state machine that moves in simulation steps: update counts the steps
 * and passes the current state to its handler, from lobby through craft creation, script start,
 * play and report to shutdown. setServerState acts only on the owner, while other nodes run the
 * same handlers and mostly leave them early. The lobby's create requests are matched against the
 * created objects in assignStep, and the final log part requested by completeEnd is what the end
 * state waits for. Messages for the controller pass through postStructMessage, which also keeps a
 * copy in this object's own queue while a track is recorded. Until attachMissionManager has run,
 * update does little more than flush the player state.
 */
#include "mission/GameMission.h"

#include "interfaces/common/CfgPool.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/core/Printf.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/net/NetIndex.h"
#include "interfaces/net/NetPacket.h"
#include "mission/MissionHost.h"
#include "mission/MissionRecords.h"
#include "mission/Radar.h"
#include "objects/ObjectAttr.h"
#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"
#include "recording/MissionEvent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace SimulationSystem
{
using namespace MissionRecords;

namespace
{
constexpr const char* CLOUD_SKY_PATH = "LuaScripts/WorldObjects/CloudSky.txt";
constexpr std::int32_t OUT_ERROR_TEXT = 72;

const char* const STATE_NAMES[] = {"GMS_IDLE",   "GMS_LOBBY",  "GMS_STARTED_ASSIGNS", "GMS_STARTED_GROUPSINIT",
                                   "GMS_STARTED", "GMS_REPORT", "GMS_END",             "GMS_SHUTDOWN"};
// A state added to the enum without a name stops the build here, since stateName indexes the table
// with the state number.
static_assert(std::size(STATE_NAMES) == GMS_SHUTDOWN + 1);
} // namespace

// The single-player-craft check of the craft creation starts again with every mission object.
void clearPlayerCraftFlag();

// The host is null when the world does not implement IMissionHost, so uses of m_pHost test it
// first.
CGameMission::CGameMission(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CNetSimulated(gid, typeId, world, GOT_MISSION)
  , m_pHost(dynamic_cast<IMissionHost*>(world))
  , m_pRadar(std::make_unique<CRadar>(*this, m_pHost))
{
  setObjName("CGameMission");
  clearPlayerCraftFlag();
}

// Track copies still waiting in this object's own queue are taken out and freed here; nobody else
// would release their data.
CGameMission::~CGameMission()
{
  SStructMessageList queued;
  PeekOutMessages(queued);
  freeMessages(queued);
}

// Null for a number outside the table; setServerState then picks a trace text that has no %s.
const char* CGameMission::stateName(std::int32_t state)
{
  return state >= 0 && state <= GMS_SHUTDOWN ? STATE_NAMES[state] : nullptr;
}

// Day count times 86400, for differences between dates. January and February count as months 13
// and 14 of the year before, so the leap day falls at the end of the counted year. 1 March 2000
// gives 92 + 1 + 730500 = 730593 days and 1 January 2000 gives 398 + 1 + 730134 = 730533, which
// are 60 days apart as they should be.
double CGameMission::dateSeconds(int day, int month, int year)
{
  const int m = month >= 3 ? month : month + 12;
  const int y = month >= 3 ? year : year - 1;
  // Single-precision products truncated toward zero, as the calendar arithmetic always did.
  const std::int32_t days = std::int32_t(float(m) * 30.6f + 0.7f) + day - std::int32_t(float(y) * -365.25f);
  return double(days) * 86400.0;
}

// Without a host the result is 0, the same as standalone play.
std::int32_t CGameMission::netMode() const
{
  return m_pHost ? m_pHost->getNetMode() : 0;
}

// Only the low ten bits of a network id are the index: 0x1405 gives 5. Client ids are masked the
// same way before they are compared or used as a target.
std::int32_t CGameMission::ownIndex() const
{
  return std::int32_t(CGNetIndex::sm_p->get()) & 0x3FF;
}

std::uint32_t CGameMission::tickCount() const
{
  return m_pHost ? m_pHost->getTickCount() : 0;
}

// The posted size includes the closing zero. Without a world or an out queue the text is dropped.
void CGameMission::logError(const char* text) const
{
  if (CAsyncMessageQueue* queue = m_pWorld ? m_pWorld->getOutQueue() : nullptr)
    queue->PostOutMessage(OUT_ERROR_TEXT, text, std::int32_t(std::strlen(text) + 1));
}

// When the base class refuses, the sound object and the sky are not made and the caller gets
// false.
bool CGameMission::init(CFGREADER* config, const SObjectAttr* attr)
{
  registerSoundArguments();
  if (!CNetSimulated::init(config, attr))
    return false;
  acquireSoundObject(config);
  // Every node makes its own cloud sky: it sends nothing, so a peer's would never reach it.
  if (m_pHost)
  {
    SObjectAttr skyAttr;
    m_pHost->createObject(CLOUD_SKY_PATH, 0, &skyAttr);
  }
  m_dDateSeconds = dateSeconds(m_Date.GetDay(), m_Date.GetMonth(), m_Date.GetYear());
  return true;
}

bool CGameMission::deinit()
{
  trace("CGameMission uninit()");
  releaseSoundObject();
  m_pRadar->clearTracks();
  return CNetSimulated::deinit();
}

void CGameMission::initNetChannels()
{
  initNetChannel(CH_PLAYER_STATE, this, &CGameMission::readPlayerState, NETMODE_STATE, true);
  initNetChannel(CH_MESSAGES, this, &CGameMission::readMissionMessage, NETMODE_MESSAGE, false);
  initNetChannel(CH_MAP_ICONS, this, &CGameMission::readMapIcons, NETMODE_STATE, false);
  // Radar packets go straight to the radar object, so it must live as long as this channel can
  // receive.
  initNetChannel(CH_RADAR, m_pRadar.get(), &CRadar::onRadarPacket, NETMODE_FREQUENT, false);
  initNetChannel(CH_OBJECT_STATES, this, &CGameMission::readObjectStates, NETMODE_STATE, false);
  initNetChannel(CH_VIEW, this, &CGameMission::ignorePacket, NETMODE_FREQUENT_ALIAS, false);
  // Every peer talks to the mission; each type checks what it names (readMissionMessage on).
  openToPeers(CH_MESSAGES);
}

// Works once: a second call, or one with a null manager, changes nothing. The manager is stored
// first because the calls below, such as the date reading and world setup, belong to an attached
// mission.
void CGameMission::attachMissionManager(MissionManagerSpace::MissionManager* manager)
{
  if (m_pMissionManager || !manager)
    return;
  m_pMissionManager = manager;
  loadDaytimeTable("daytime.cfg");
  const MissionManagerSpace::Mission* mission = manager->getMission();
  const int type = mission ? mission->getMissionType() : 0;
  if (isOwner())
  {
    m_iMissionType = type;
    if (m_pHost)
      m_pHost->setMissionType(type);
  }
  postStructMessage(MOUT_LOCAL_COALITION, nullptr, 0, m_iLocalCoalition);
  if (m_pHost)
    m_pHost->setLocalCoalition(m_iLocalCoalition);
  // Mission types 1, 2 and 4 get no height map message.
  if (type != 1 && type != 2 && type != 4)
    postHeightMap(mission);
  // The local player's join record goes to the owner (a local delivery on the host).
  SPlayerRecord join;
  join.m_iClientId = ownIndex();
  join.m_iCoalition = m_iLocalCoalition;
  join.m_bMayBan = join.m_bMayKick = 1;
  if (m_pHost)
  {
    copyField(join.m_sUserId, sizeof(join.m_sUserId), m_pHost->getUserId(), false);
    copyField(join.m_sName, sizeof(join.m_sName), m_pHost->getPersonageNick(), false);
    copyField(join.m_sPersonageId, sizeof(join.m_sPersonageId), m_pHost->getPersonageId(), false);
  }
  SMessageHolder holder{makeMessage(GMM_JOIN, 0, 0, &join, sizeof(join))};
  sendMissionMessage(ownerIndex(), holder.m_Message);
  readMissionDateAndWeather();
  if (isOwner())
    logMissionStart();
  // The net mode serves as the control command here: 0 sets up a standalone world, 1 sets up the
  // server's world and opens the lobby, 2 only makes the camera operator.
  handleControlCommand(netMode());
}

// The message goes out even when no height map is found, with an empty name of size 0.
void CGameMission::postHeightMap(const MissionManagerSpace::Mission* mission)
{
  std::string name;
  if (mission && !mission->getHeightMapFile().empty())
    if (CFGHandle config = CCFGPool::inst()->getConfig(mission->getHeightMapFile()); config.get())
      name = config->GetVarString("height_map", "");
  postStructMessage(MOUT_HEIGHT_MAP, name.data(), std::int32_t(name.size()));
}

void CGameMission::handleControlCommand(std::int32_t command)
{
  switch (command)
  {
  case 0:
    setupWorld(false);
    break;
  case 1:
    setupWorld(true);
    // The lobby opens only after the world is set up, because the next update already runs the
    // lobby step.
    setServerState(GMS_LOBBY);
    break;
  case 2:
    createMouseControlCameraOperator();
    break;
  default:
    break;
  }
}

// Standalone play skips the lobby: the craft of the first slot is requested for this node with
// flag 0, and assignStep then waits for it.
void CGameMission::onStandaloneStart()
{
  if (netMode() != 0)
    return;
  if (m_iSlotCount > 0)
    sendCreateRequest(ownIndex(), m_Slots[0].m_iObjectId, 0);
  setServerState(GMS_STARTED_ASSIGNS);
}

void CGameMission::setViewPosition(const double position[3])
{
  std::memcpy(m_ViewPosition, position, sizeof(m_ViewPosition));
}

void CGameMission::setViewMatrix(const double matrix[16])
{
  std::memcpy(m_ViewMatrix, matrix, sizeof(m_ViewMatrix));
}

// ---- per-step update ----------------------------------------------------------------------

void CGameMission::update(double dt)
{
  CNetSimulated::update(dt);
  // Done before the manager test, so player state goes out even while no mission is attached.
  flushPlayerState();
  if (!m_pMissionManager)
  {
    // A force request made before a mission is attached is dropped, not kept for later.
    m_bForce = 0;
    return;
  }
  const float step = float(dt);
  ++m_uSteps;
  if (isOwner())
    refreshAirfields();
  // The first check falls on step 30: 20 is a multiple of 10 but not above 20.
  if (m_uSteps % 10 == 0 && m_uSteps > 20)
  {
    checkLandings();
    checkTakeoffs();
  }
  m_fStep = step;
  if (m_pSoundObject)
  {
    static constexpr double IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    m_pSoundObject->setTransform(IDENTITY);
  }
  updateAmbientSoundArguments(step, m_SoundArguments);
  pushSoundArguments(step, m_SoundArguments);
  stepServerState(step);
  if (isOwner())
  {
    checkMediaWait();
    if (netMode() == 1 && m_uSteps % 50 == 0)
      checkIdlePlayers();
    if (netMode() == 1 && m_uSteps % 5 == 0)
      checkBanList();
    // The log work runs in a fixed order each step: a part may be requested, parts are updated,
    // and chunks are sent after that.
    requestLogPart(false, false);
    updateLogParts();
    relayServerMessages();
    sendLogPartChunks();
    updatePlayers(step);
  }
  updateCraftSites();
  m_pRadar->extrapolateTracks();
  if (netMode() == 1 && m_uSteps % 200 == 0)
    refreshPings();
  m_fMissionTime += step;
  // The clock advances by whatever the mission time gained since the last pass, so a change made
  // to the mission time elsewhere is followed too. With clock 100 and mission time 100.5 it
  // advances by 0.5; a zero step leaves it alone.
  if (m_fMissionTime != m_fClockTime)
  {
    if (MissionManagerSpace::DBLandscape* landscape = m_pMissionManager->getDBLandscape())
      landscape->setTime(m_fMissionTime);
    advanceClock(m_fMissionTime - m_fClockTime);
    m_fClockTime = m_fMissionTime;
  }
  // The minus one makes step 1 count, then 11, 21 and so on, so the first date is posted at once
  // instead of ten steps later.
  if ((m_uSteps - 1) % 10 == 0 || m_bForce)
    postDate();
  if ((m_uSteps - 1) % 50 == 0 || m_bForce)
    updateDaylightFactor();
  // Cleared last, because runningStep, the date and the daylight factor all read it earlier in the
  // same step.
  m_bForce = 0;
}

// Needs an attached mission manager, which update has checked. The message keeps fractions of a
// second while the scenario processor gets whole ones: 59.8 arrives there as 59.
void CGameMission::postDate()
{
  const float date[6] = {float(m_Date.GetYear()), float(m_Date.GetMonth()), float(m_Date.GetDay()),
                         float(m_iHour),             float(m_iMinute),            m_fSecond};
  postStructMessage(MOUT_DATE, date, sizeof(date));
  if (MissionManagerSpace::MissionScenarioProcessor* processor = m_pMissionManager->getMSP())
    processor->setCurrentDateTime(m_Date.GetYear(), m_Date.GetMonth(), m_Date.GetDay(), m_iHour, m_iMinute,
                                  int(m_fSecond));
}

// ---- server states ------------------------------------------------------------------------

void CGameMission::setServerState(std::int32_t state)
{
  if (!isOwner())
    return;
  m_iState = state;
  const char* name = stateName(state);
  trace(name ? "Server state changed: %s" : "Server state changed: wrong state!!!", name);
  sendPlayerState();
}

// The switch works on the state passed in, so a handler that changes the state takes effect on the
// next step, not in this one.
void CGameMission::runServerState(std::int32_t state, float dt)
{
  switch (state)
  {
  case GMS_LOBBY:
    lobbyStep();
    break;
  case GMS_STARTED_ASSIGNS:
    assignStep();
    break;
  case GMS_STARTED_GROUPSINIT:
    groupsInitStep();
    break;
  case GMS_STARTED:
    runningStep(dt);
    break;
  case GMS_REPORT:
    endMission();
    break;
  case GMS_END:
    if (isOwner())
    {
      // The report counts as written once the last log part is the final one and has text. The
      // step counter grows only while it is not, and at END_REPORT_STEPS the mission ends anyway.
      const bool written = !m_LogParts.empty() && m_LogParts.back().m_bFinal && !m_LogParts.back().m_sText.empty();
      // Without a mission log service (offline) the final report never comes: the end goes on.
      if (!written && ++m_uEndSteps >= END_REPORT_STEPS)
        logError("!!! ERROR: The final mission report was not written in time; the mission ends without it\n");
      if (written || m_uEndSteps >= END_REPORT_STEPS)
        setServerState(GMS_SHUTDOWN);
    }
    break;
  case GMS_SHUTDOWN:
    shutdownStep();
    break;
  default:
    break;
  }
}

void CGameMission::postLists()
{
  if (m_uSteps % 50 != 0)
    return;
  postPlayerRecords();
  broadcastPlayerList();
  postVoteLists();
}

void CGameMission::lobbyStep()
{
  syncLocalCoalition();
  postLists();
  if (!isOwner())
    return;
  // The unsigned subtraction stays right when the tick counter wraps: a start at 4294967000 and a
  // reading of 704 give 1000 ms, so 1.0 s.
  const double elapsed = double(std::uint32_t(tickCount() - m_uStateStart)) * 0.001;
  const double remaining = std::max(0.0, double(m_fLobbyTime) - elapsed);
  // The start needs the ready flag and at most 0.1 s left, so a 60 s lobby starts at about 59.9 s.
  // A mission without slots starts at once, ready or not.
  if (!((m_bReady && remaining <= 0.1) || m_iSlotCount == 0))
    return;
  // Both sets are emptied before the requests go out, so assignStep judges only the craft of this
  // start.
  m_CreatedObjects.clear();
  m_RequestedObjects.clear();
  for (int i = 0; i < m_iSlotCount; ++i)
  {
    SMissionSlot& slot = m_Slots[i];
    if (slot.m_iOccupant >= 0 && std::size_t(slot.m_iOccupant) < m_Players.size() &&
        m_Players[std::size_t(slot.m_iOccupant)].m_iState == 1)
    {
      const SPlayerRecord& player = m_Players[std::size_t(slot.m_iOccupant)];
      sendCreateRequest(player.m_iClientId & 0x3FF, slot.m_iObjectId, 0);
      trace("Server: sent create object request for #%i client. Mission ObjID is %i", player.m_iClientId,
            slot.m_iObjectId);
      ++m_uCreateRequests;
    }
    else
    {
      // A slot without a player in state 1 loses its holder, and the owner itself makes the craft
      // with flag 1. assignStep does not wait for such slots.
      slot.m_iOccupant = -1;
      sendCreateRequest(ownerIndex(), slot.m_iObjectId, 1);
    }
  }
  setServerState(GMS_STARTED_ASSIGNS);
  m_uStateStart = tickCount();
}

// Tells whether a sender is the one expected to make a craft: the slot holder's client, or the
// owner when nobody valid holds the slot. An object id that is in no slot gives false.
bool CGameMission::isCraftMaker(int sender, std::int32_t objectId) const
{
  for (int i = 0; i < m_iSlotCount; ++i)
    if (m_Slots[i].m_iObjectId == objectId)
    {
      const int holder = m_Slots[i].m_iOccupant;
      const bool held = holder >= 0 && std::size_t(holder) < m_Players.size();
      return (sender & 0x3FF) == (held ? m_Players[std::size_t(holder)].m_iClientId & 0x3FF : ownerIndex());
    }
  return false;
}

void CGameMission::sendCreateRequest(std::int32_t target, std::int32_t objectId, std::int32_t aiFlag)
{
  // The id is noted so that assignStep can tell a craft that failed from one that was never asked
  // for.
  m_RequestedObjects.insert(objectId);
  SMessageHolder holder{makeMessage(GMM_CREATE_OBJECT, objectId, aiFlag, nullptr, 0)};
  sendMissionMessage(target, holder.m_Message);
}

void CGameMission::assignStep()
{
  if (!isOwner())
    return;
  bool complete = true;
  for (int i = 0; i < m_iSlotCount && complete; ++i)
  {
    if (m_Slots[i].m_iOccupant < 0)
      continue;
    auto made = m_CreatedObjects.find(m_Slots[i].m_iObjectId);
    // A report of creation is not enough: the object must also be found in this world. The loop
    // stops at the first held slot that lacks it.
    complete = made != m_CreatedObjects.end() && m_pWorld && m_pWorld->getObject(made->second);
  }
  // Waits no longer than START_WAIT_MS; after that the missing craft are treated as failed and the
  // mission goes on.
  if (!complete && std::uint32_t(tickCount() - m_uStateStart) <= START_WAIT_MS)
    return;
  // Slots are walked before anybody goes: a quit renumbers the holders of later slots.
  std::vector<std::int32_t> failed;
  for (int i = 0; i < m_iSlotCount; ++i)
  {
    // Only a craft that was asked for can fail: a dogfight asks for none.
    if (m_CreatedObjects.count(m_Slots[i].m_iObjectId) || !m_RequestedObjects.count(m_Slots[i].m_iObjectId))
      continue;
    const int holder = m_Slots[i].m_iOccupant;
    char text[256];
    if (holder > 0 && std::size_t(holder) < m_Players.size())
    {
      std::snprintf(text, sizeof(text), "!!! ERROR: Mission assign reply failed for player '%s'\n",
                    m_Players[std::size_t(holder)].m_sName);
      // The client id is kept instead of the player index, because an index may name someone else
      // after the first quit.
      failed.push_back(m_Players[std::size_t(holder)].m_iClientId);
    }
    else
      std::snprintf(text, sizeof(text), "!!! ERROR: Mission assign reply failed for unknown player\n");
    logError(text);
  }
  // Craft that were made are tied to their mission entities before the groups are built from them.
  for (int i = 0; i < m_iSlotCount; ++i)
    if (auto made = m_CreatedObjects.find(m_Slots[i].m_iObjectId); made != m_CreatedObjects.end() && m_pWorld)
      if (auto* body = dynamic_cast<CPhysicsBody*>(m_pWorld->getObject(made->second)))
        addEntityObject(m_Slots[i].m_iEntityId, body);
  for (std::int32_t clientId : failed)
  {
    onPlayerQuit(clientId);
    if (m_pHost)
      m_pHost->kickClient(std::int16_t(clientId & 0x3FF));
  }
  buildCraftGroups();
  setServerState(GMS_STARTED_GROUPSINIT);
  m_uStateStart = tickCount();
}

void CGameMission::beginScript()
{
  // Once a mission: a dogfight begins its script at the start, before the group step.
  if (m_bScriptBegun)
    return;
  m_bScriptBegun = true;
  if (MissionManagerSpace::MissionScenarioProcessor* processor =
        m_pMissionManager ? m_pMissionManager->getMSP() : nullptr)
    processor->startProcess();
  transferScriptMessage(-1, nullptr, MissionManagerSpace::MSPM_TR_MISSIONBEGIN, nullptr);
  requestLogPart(true, false);
}

void CGameMission::groupsInitStep()
{
  if (!isOwner())
    return;
  // A member reports its group through its command monitor (command 10000); until the command
  // monitors land no member could, so none is waited for.
  beginScript();
  refreshVoteEligibility();
  setServerState(GMS_STARTED);
}

void CGameMission::runningStep(float dt)
{
  postLists();
  if (!m_bRunningOnce)
  {
    // The votes of both kinds are cleared once, on the first running step, and not again during
    // play.
    m_bRunningOnce = 1;
    for (int kind = 0; kind < 2; ++kind)
    {
      m_LocalVotes[kind].clear();
      m_VoteMaps[kind].clear();
    }
  }
  if ((m_uSteps - 1) % 100 == 0)
  {
    const float view[4] = {float(m_ViewPosition[0]), float(m_ViewPosition[1]), float(m_ViewPosition[2]), 10000.0f};
    const SChannel& channel = getChannel(CH_VIEW);
    // A view position of exactly zero is taken as not set yet, and nothing is sent.
    if ((view[0] != 0 || view[1] != 0 || view[2] != 0) && channel.m_pPacket)
    {
      channel.m_pPacket->open();
      channel.m_pPacket->add(sizeof(view), view);
      channel.m_pPacket->close();
      send(channel, NET_TARGET_ALL, DELIVERY_MS);
    }
  }
  if (!isOwner())
    return;
  // Besides the regular period, a picture is sent on the first running step if fewer than 5 steps
  // have passed, and whenever a refresh is forced. The map icons below follow the same rule.
  if ((m_uSteps - 1) % CRadar::PICTURE_PERIOD == 0 || (!m_bFirstRunningStep && m_uSteps < 5) || m_bForce)
    if (m_pHost)
      m_pRadar->sendPicture(m_pHost->getBodies());
  if ((m_uSteps - 1) % MAP_ICON_STEPS == 0 || (!m_bFirstRunningStep && m_uSteps < 5) || m_bForce)
    buildMapIcons();
  m_bFirstRunningStep = 1;
  runScriptStep(dt);
}

void CGameMission::stepServerState(float dt)
{
  runServerState(m_iState, dt);
  watchLocalPlayer();
}

void CGameMission::updatePlayers(float dt)
{
  updateInGamePlayers(dt);
  checkPingLimit();
}

// The first call sends the local craft status, on each node that gets here. The result is true
// only on the owner, and only until completeEnd sets stage 2, so the final log part is requested
// once.
bool CGameMission::beginEnd()
{
  if (m_uEndStage == 0)
  {
    sendLocalCraftStatus();
    m_uEndStage = 1;
  }
  return isOwner() && m_uEndStage < 2;
}

void CGameMission::completeEnd()
{
  // The final part is requested before the state changes, because GMS_END waits for exactly that
  // part.
  requestLogPart(true, true);
  m_uEndStage = 2;
  setServerState(GMS_END);
}

void CGameMission::endMission()
{
  if (!beginEnd())
    return;
  // Called on each step of the report state; the end holds off while a slot still has a holder.
  for (int i = 0; i < m_iSlotCount; ++i)
    if (m_Slots[i].m_iOccupant != -1)
      return;
  completeEnd();
}

void CGameMission::shutdownStep()
{
  if (m_bEndPosted)
    return;
  if (!isOwner())
  {
    // A client ends only when the last chunk of the final log part has arrived, so it does not
    // leave with a partial report.
    if (!m_LogParts.empty() && m_LogParts.back().m_bFinal &&
        m_LogParts.back().m_iChunk == m_LogParts.back().m_iFinalChunk)
    {
      postStructMessage(MOUT_MISSION_END, nullptr, 0);
      m_bEndPosted = 1;
    }
    return;
  }
  // The owner ends at once when at most one player is listed. Otherwise it stays for
  // SHUTDOWN_STEPS steps, during which update keeps sending log chunks to the clients.
  if (m_Players.size() <= 1 || m_uShutdownSteps == SHUTDOWN_STEPS)
  {
    postStructMessage(MOUT_MISSION_END, nullptr, 0);
    m_bEndPosted = 1;
  }
  ++m_uShutdownSteps;
}

// ---- out-queue ----------------------------------------------------------------------------

bool CGameMission::isRecordedMessage(std::int32_t type)
{
  // What the controller shows or follows of a mission; never a log part to upload and delete,
  // a relay, a notice or a craft the controller makes.
  static constexpr std::int32_t RECORDED[] = {
    0,  // subtitle
    1,  // media start
    2,  // media end
    3,  // media stopped
    4,  // map icons
    MOUT_DATE,
    MOUT_MISSION_END,
    MOUT_HEIGHT_MAP,
    MOUT_BYTES,
    MOUT_PERSONAGE_REQUEST,
    37, // dogfight airfields
    38, // dogfight airfields again
    39, // dogfight airfield
    40, // influence areas
    41, // capture flags
    MOUT_PLAYER_SUMMARIES,
    MOUT_PLAYER_RECORDS,
    MOUT_LOCAL_COALITION,
    50, // ban vote list
    51, // kick vote list
    MOUT_STATIONS,
    MOUT_SITE_ERROR,
    55, // next mission
    57, // dogfight round
    MOUT_SITE_CREATED,
    64, // object states
  };
  // The binary search below needs ascending order, so a type added in the wrong place stops the
  // build.
  static_assert(std::is_sorted(std::begin(RECORDED), std::end(RECORDED)));
  return std::binary_search(std::begin(RECORDED), std::end(RECORDED), type);
}

// Takes over the message's data: it goes to the out queue or is freed here, so the caller must not
// use it afterwards.
void CGameMission::postStructMessage(const SStructMessage& message)
{
  if (m_pHost && m_pHost->isTrackRecording() && isRecordedMessage(message.m_iType))
  {
    // The track gets its own copy, made before the original is handed on, since the two queues
    // release their messages separately.
    SStructMessage copy = makeMessage(message.m_iType, message.m_iParam1, message.m_iParam2, message.m_pData,
                                      message.m_iSize);
    PostOutMessage(copy);
  }
  if (CAsyncMessageQueue* queue = m_pWorld ? m_pWorld->getOutQueue() : nullptr)
    queue->PostOutMessage(message);
  else
  {
    // Without a queue nobody would free the data. The local copy is there because the parameter is
    // const; both point to the same data.
    SStructMessage unused = message;
    unused.freeData();
  }
}

void CGameMission::postStructMessage(std::int32_t type, const void* data, std::int32_t size, std::int32_t param1,
                                     std::int32_t param2)
{
  postStructMessage(makeMessage(type, param1, param2, data, size));
}

// Throws away the copies collected for the track and forces a refresh: the next update with a
// mission posts the date and daylight again, and a running owner also sends the radar picture and
// map icons.
void CGameMission::drainTrackQueue()
{
  SStructMessageList queued;
  PeekOutMessages(queued);
  freeMessages(queued);
  m_bForce = 1;
}
} // namespace SimulationSystem
