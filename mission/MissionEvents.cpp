// Mission event reports of the owner: the mission's start and end, take-offs and landings,
// ammunition left, airfields, bots and players; events of other machines reach the owner as
// message 15.
#include "mission/GameMission.h"

#include "interfaces/mission/MissionManager.h"
#include "mission/MissionHost.h"
#include "mission/MissionRecords.h"
#include "mission/ReportedCraft.h"
#include "objects/Damage.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"
#include "recording/MissionEvent.h"

#include <cstring>
#include <string>

namespace SimulationSystem
{
using namespace MissionRecords;

namespace
{
// The receiving switch and the payload table of the mission messages spell this type as a plain
// 15, so the number has to change in all three places or in none.
constexpr std::int32_t GMM_EVENT_REPORT = 15;
// Take-off and landing: steps a craft must have flown, heights in metres, speed squared.
constexpr std::int32_t SETTLED_STEPS = 15;
constexpr float LANDED_HEIGHT = 10.0f;
// Compared with a squared speed, so 100 stands for a speed of 10.
constexpr float LANDED_SPEED2 = 100.0f;
// The gap above LANDED_HEIGHT keeps a craft that hops along the ground from changing state back
// and forth: at 15 metres neither the landing nor the take-off check fires.
constexpr float AIRBORNE_HEIGHT = 20.0f;
constexpr float PLATFORM_SPEED2 = 1.0f;
// The count has to pass this number, so a platform is reported at its eleventh moving check.
constexpr std::int32_t PLATFORM_CHECKS = 10;
constexpr std::int32_t LOCAL_FLAG_LEFT = 2;
// Info flags of an aircraft a player flies.
constexpr std::int32_t PLAYER_FLOWN = 9;
// Size of the buffer the airfield fills; the event itself keeps at most SAirfieldBody::MAX_IDS of
// them.
constexpr int MAX_LANDING_TARGETS = 2048;
// Below this health a body counts as killed.
constexpr float DEAD_HEALTH = 0.001f;

// The event 0 switch text: difficulty keys in their logged order, "" for the two fixed on.
constexpr const char* LOGGED_SWITCHES[] = {
  "objectIcons",   "navigationIcons",  "objectIcons",    "simpleDevices",           "aimingHelp",
  "padlock",       "autoCoordination", "autoMix",        "autoPilot",               "autoRadiator",
  "",              "autoThrottle",     "autoThrottleLimit", "easyFlight",          "engineNoStop",
  "hotEngine",     "invulnerability",  "noBreak",        "noMisfire",               "noMoment",
  "noWind",        "unlimitAmmo",      "unlimitFuel",    "allowSpectator",          "",
  "TacviewRecord", "courseWeaponsAimingHelp", "simplePhysiology", "alterVisibility", "techChatMessages",
  "techChatAdvices"};
// A key's place in the table is its character's place in the settings text, so a key that is moved
// shifts the text for its readers. The assert notices a changed count, not a changed order.
static_assert(std::size(LOGGED_SWITCHES) == 31);

void copyPosition(double out[3], const Vec3d& position)
{
  for (int i = 0; i < 3; ++i)
    out[i] = position[i];
}

// Left squared to spare the root; the limits it is compared with are squares too.
float speedSquared(const CPhysicsBody* body)
{
  const Vec3f velocity = body->getVelocity();
  return float(Math::lengthSquared(velocity));
}

// Take-off, landing, platform start and bot removal: the object and where it is.
SMissionEvent placeEvent(std::int32_t type, const CPhysicsBody* body)
{
  // The body is read without a check, so callers pass one that they have already tested.
  SMissionEvent event;
  event.m_iAType = type;
  event.m_Place.m_iObject = body->getId();
  copyPosition(event.m_Place.m_Position, body->getWorldPosition());
  return event;
}

bool isSettledActive(const CPhysicsBody* body, std::int32_t kind)
{
  // The null test comes first, so null entries of the body list simply answer false. The step
  // count must exceed the limit: a craft with 15 updates is still refused, one with 16 passes.
  return body && body->getGameObjectType() == kind && body->isNetworkActive() &&
         body->getUpdateCount() > SETTLED_STEPS;
}
} // namespace

void CGameMission::logEvent(const SMissionEvent& event)
{
  // Events are dropped on a machine that is not the owner, so callers need no test of their own.
  // Their other effects remain: checkLandings still clears the airborne flag there.
  if (isOwner() && m_pHost)
    m_pHost->logMissionEvent(event);
}

void CGameMission::reportToOwner(const SMissionEvent& event)
{
  // The record travels as its raw bytes, so both ends must share the layout of SMissionEvent. When
  // this machine is the owner, sendMissionMessage hands it straight to receiveMissionMessage and
  // nothing goes over the network.
  SMessageHolder holder{makeMessage(GMM_EVENT_REPORT, 0, 0, &event, std::int32_t(sizeof(event)))};
  sendMissionMessage(ownerIndex(), holder.m_Message);
}

void CGameMission::logMissionStart()
{
  const MissionManagerSpace::Mission* mission = m_pMissionManager ? m_pMissionManager->getMission() : nullptr;
  // Without a loaded mission or a host there is nothing to describe, and no start event is
  // written.
  if (!mission || !m_pHost)
    return;
  SMissionEvent event;
  event.m_iAType = MLE_MISSION_START;
  SMissionStartBody& start = event.m_Start;
  // The field holds 127 characters; a longer path is cut there.
  copyField(start.m_sMissionFile, sizeof(start.m_sMissionFile), m_pMissionManager->getMissionFile().c_str(), false);
  start.m_iGameType = std::int16_t(mission->getMissionType());
  const SMissionStartInfo info = m_pHost->getMissionStartInfo();
  start.m_bMods = info.m_bMods ? 1 : 0;
  copyField(start.m_sMissionId, sizeof(start.m_sMissionId), info.m_sMissionId.c_str(), false);
  start.m_iAqmId = mission->getAqmId();
  std::string countries;
  // Builds comma-separated pairs of country and coalition: country 5 in coalition 1 and country 7
  // in coalition 2 give "5:1,7:2". No countries give an empty text.
  for (const MissionManagerSpace::SMissionCountry& country : mission->getMissionCountries())
    countries += (countries.empty() ? "" : ",") + std::to_string(country.m_iCountry) + ":" +
                 std::to_string(country.m_iCoalition);
  copyField(start.m_sCountries, sizeof(start.m_sCountries), countries.c_str(), false);
  // The conditional operator binds last, so the whole "or" decides between 1 and 0. A key the host
  // does not know answers false and is written as 0.
  for (std::size_t i = 0; i < std::size(LOGGED_SWITCHES); ++i)
    start.m_sSettings[i] = !*LOGGED_SWITCHES[i] || m_pHost->getDifficultySwitch(LOGGED_SWITCHES[i]) ? '1' : '0';
  start.m_iPreset = std::uint8_t(info.m_iPreset);
  start.m_iPoints = info.m_iPointsPerRound;
  start.m_iRounds = info.m_iRoundsPerMission;
  logEvent(event);
}

void CGameMission::finishMission()
{
  // The end is logged while the old state still holds; closeLog writes an end of its own only if
  // isInPlay is true when it runs.
  logMissionEnd();
  setServerState(GMS_REPORT);
}

void CGameMission::logMissionEnd()
{
  SMissionEvent end;
  end.m_iAType = MLE_MISSION_END;
  // The step counter gives the mission's length in simulation steps.
  end.m_iTick = std::int32_t(m_uSteps);
  logEvent(end);
  if (m_pHost)
    for (CPhysicsBody* body : m_pHost->getBodies())
    {
      // The cast yields null for a null entry as well as for a body of another kind, so the tests
      // after it may read the body.
      const auto* aircraft = dynamic_cast<const IAircraftReports*>(body);
      // The low ten bits of an object id are the net index of the machine that owns it: id 0x1403
      // belongs to index 3. Only this machine's own craft are reported, less those with the left
      // flag set.
      if (!aircraft || (body->getId() & 0x3FF) != ownIndex() || (body->getLocalFlags() & LOCAL_FLAG_LEFT))
        continue;
      SCraftReading reading;
      aircraft->readCraft(reading);
      // Skipped before logCraftAmmo is called, so a craft without a bot is not marked as reported
      // and logPlayerFlights can still pick it up.
      if (reading.m_iBotId == 0)
        continue;
      SCraftStatus status;
      status.m_iCraftId = body->getId();
      status.m_iBotId = reading.m_iBotId;
      status.m_Ammo[0] = reading.m_iBullets;
      status.m_Ammo[1] = reading.m_iBombs;
      status.m_Ammo[2] = reading.m_iRockets;
      copyPosition(status.m_Position, body->getWorldPosition());
      logCraftAmmo(status);
    }
}

void CGameMission::logPlayerFlights(std::int32_t clientId)
{
  // A negative clientId selects the craft of all players, as closeLog asks; otherwise only those
  // whose id carries that client's net index.
  if (!isOwner() || !m_pHost)
    return;
  for (CPhysicsBody* body : m_pHost->getBodies())
  {
    const auto* aircraft = dynamic_cast<const IAircraftReports*>(body);
    const std::int32_t owner = body->getId() & 0x3FF;
    // Both bits of PLAYER_FLOWN must be set, so flags of 8 or 1 alone do not pass. Craft already
    // in m_ReportedFlights are left out before they are read.
    if (!aircraft || body->getGameObjectType() != GOT_PLANE || (body->getInfoFlags() & PLAYER_FLOWN) != PLAYER_FLOWN ||
        (clientId >= 0 && owner != (clientId & 0x3FF)) || m_ReportedFlights.count(body->getId()))
      continue;
    SCraftReading reading;
    aircraft->readCraft(reading);
    SCraftStatus status;
    status.m_iCraftId = body->getId();
    // The pilot comes from the mission's own seat record here, not from the craft's reading as in
    // logMissionEnd.
    status.m_iBotId = seatedBotOf(body->getId());
    status.m_Ammo[0] = reading.m_iBullets;
    status.m_Ammo[1] = reading.m_iBombs;
    status.m_Ammo[2] = reading.m_iRockets;
    copyPosition(status.m_Position, body->getWorldPosition());
    logCraftAmmo(status);
  }
}

void CGameMission::closeLog()
{
  // A second call does nothing once the last part is marked final.
  if (!isOwner() || (!m_LogParts.empty() && m_LogParts.back().m_bFinal))
    return;
  if (isInPlay())
  {
    // The end record goes first, and with it the reports of this machine's own craft;
    // logPlayerFlights then adds the player craft still missing, as m_ReportedFlights holds those
    // already written.
    logMissionEnd();
    logPlayerFlights(-1);
  }
  // A mission stopped before its first part was cut still writes what it logged, as part 0.
  else if (m_LogParts.empty())
    return;
  // Set before the cut, because cutLogPart takes no argument to say that this part is the last.
  m_bLogPartFinal = 1;
  cutLogPart();
}

void CGameMission::logCraftAmmo(const SCraftStatus& status)
{
  // One report a craft: its end, its player's quit and the shutdown may each ask.
  if (status.m_iCraftId != 0 && !m_ReportedFlights.insert(status.m_iCraftId).second)
    return;
  // Reached once for each craft id, since the insert above fails for an id already in the set. Id
  // 0 is not entered there, so a status without a craft is written each time it comes.
  SMissionEvent event;
  event.m_iAType = MLE_FLIGHT_REPORT;
  SFlightReportBody& flight = event.m_Flight;
  flight.m_iPlane = status.m_iCraftId;
  flight.m_iPilot = status.m_iBotId;
  flight.m_iBullets = status.m_Ammo[0];
  flight.m_iBombs = status.m_Ammo[1];
  flight.m_iRockets = status.m_Ammo[2];
  // The size is that of the event's array, so both position arrays must keep the same type and
  // length.
  std::memcpy(flight.m_Position, status.m_Position, sizeof(flight.m_Position));
  logEvent(event);
}

void CGameMission::checkLandings()
{
  if (!m_pHost)
    return;
  for (CPhysicsBody* body : m_pHost->getBodies())
  {
    // Null entries and bodies that are no aircraft give null here and are passed over. A craft at
    // 8 metres with a speed of 9 passes the height and speed tests (81 is below 100); at 12 metres
    // it does not.
    auto* aircraft = dynamic_cast<IAircraftReports*>(body);
    // A wreck on the ground has crashed, not landed.
    if (!aircraft || !isSettledActive(body, GOT_PLANE) || !aircraft->isAirborne() ||
        aircraft->getTrueAltitude() >= LANDED_HEIGHT || speedSquared(body) >= LANDED_SPEED2 ||
        getBodyHealth(body) < DEAD_HEALTH)
      continue;
    // Clearing the flag makes this one landing one event: the next pass skips the craft until
    // checkTakeoffs has seen it above 20 metres and set the flag again.
    aircraft->setAirborne(false);
    logEvent(placeEvent(MLE_LANDING, body));
  }
}

void CGameMission::checkTakeoffs()
{
  if (!m_pHost)
    return;
  for (CPhysicsBody* body : m_pHost->getBodies())
  {
    std::int32_t type = MLE_TAKEOFF;
    // The aircraft test comes first, so a body that offers both interfaces is handled as an
    // aircraft. Bodies with neither, and null entries, end in the last branch.
    if (auto* aircraft = dynamic_cast<IAircraftReports*>(body))
    {
      if (!isSettledActive(body, GOT_PLANE) || aircraft->isAirborne() || aircraft->getTrueAltitude() <= AIRBORNE_HEIGHT)
        continue;
      // Set as the event is made, so the climb is reported once and checkLandings starts to watch
      // the craft.
      aircraft->setAirborne(true);
    }
    else if (auto* platform = dynamic_cast<IPlatformReports*>(body))
    {
      SPlatformStart& start = platform->editPlatformStart();
      // The increment must stay last in this chain: it runs only for an active, ready platform
      // that is moving and has not started. Checks at rest add nothing, and nothing here sets the
      // count back.
      if (body->getGameObjectType() != GOT_PHYS_PLATFORM || !body->isNetworkActive() || start.m_bStarted ||
          !start.m_bReady || speedSquared(body) <= PLATFORM_SPEED2 || ++start.m_iMovingChecks <= PLATFORM_CHECKS)
        continue;
      // Ends the counting for this platform, so its start is reported a single time.
      start.m_bStarted = 1;
      type = MLE_PLATFORM_MOVES;
    }
    else
      continue;
    logEvent(placeEvent(type, body));
  }
}

void CGameMission::logAirfield(CPhysicsBody* airfield)
{
  if (!airfield)
    return;
  SMissionEvent event;
  event.m_iAType = MLE_AIRFIELD;
  SAirfieldBody& body = event.m_Airfield;
  body.m_iAirfield = airfield->getId();
  // The country is filled in only while a mission is loaded; otherwise the field keeps its initial
  // value.
  if (m_pMissionManager && m_pMissionManager->getMission())
    copyField(body.m_sCountry, sizeof(body.m_sCountry), std::to_string(airfield->getAttr().m_CountryID).c_str(), false);
  copyPosition(body.m_Position, airfield->getWorldPosition());
  if (const auto* targets = dynamic_cast<const IAirfieldReports*>(airfield))
  {
    std::vector<std::int32_t> ids(MAX_LANDING_TARGETS);
    // The clamp turns a negative answer into 0 and keeps a count larger than the buffer from
    // reading past it.
    const int found = std::clamp(targets->collectLandingTargets(ids.data(), MAX_LANDING_TARGETS), 0,
                                 MAX_LANDING_TARGETS);
    // Whole ids, as the statistics tools read them.
    body.m_uIdCount = std::min<std::uint32_t>(std::uint32_t(found), SAirfieldBody::MAX_IDS);
    // The first ids are kept in the order the airfield gave them; those beyond MAX_IDS are left
    // out.
    std::copy_n(ids.begin(), body.m_uIdCount, body.m_Ids);
  }
  logEvent(event);
}

void CGameMission::refreshAirfields()
{
  // Tests for exactly step 10, so it has to be called on every step: a caller that misses that
  // step logs no airfields.
  if (m_uSteps != 10 || !m_pHost)
    return;
  for (CPhysicsBody* body : m_pHost->getBodies())
    if (body->getGameObjectType() == GOT_AIRFIELD)
      logAirfield(body);
}

void CGameMission::logBotExit(CPhysicsBody* bot)
{
  // Sent to the owner rather than logged here, so it works on the machine that runs the bot. The
  // owner accepts it from a peer only if the bot's id carries that peer's index.
  if (!bot)
    return;
  SMissionEvent event;
  event.m_iAType = MLE_BOT_UNSEATED;
  event.m_BotUnseated.m_iBot = bot->getId();
  // A bot without a parent body is reported with -1.
  event.m_BotUnseated.m_iParent = bot->getParentBody() ? bot->getParentBody()->getId() : -1;
  copyPosition(event.m_BotUnseated.m_Position, bot->getWorldPosition());
  reportToOwner(event);
}

void CGameMission::logBotRemoved(CPhysicsBody* bot)
{
  if (!bot)
    return;
  // Goes straight to the log, so unlike logBotExit it leaves a record only when it runs on the
  // owner.
  logEvent(placeEvent(MLE_BOT_LEAVES, bot));
}

void CGameMission::sendObjectEvent(std::int32_t objectId, const double position[3])
{
  SMissionEvent event;
  event.m_iAType = MLE_WAYPOINT;
  event.m_Waypoint.m_iObject = objectId;
  // Copies the whole array, so the caller must pass as many doubles as the event holds.
  std::memcpy(event.m_Waypoint.m_Position, position, sizeof(event.m_Waypoint.m_Position));
  if (m_pHost)
    copyField(event.m_Waypoint.m_sPersonageId, sizeof(event.m_Waypoint.m_sPersonageId), m_pHost->getPersonageNick(),
              false);
  reportToOwner(event);
}

void CGameMission::logPlayerJoined(std::int32_t clientId)
{
  // The mask accepts a full client id as well as a bare net index. A player that is not in the
  // list is passed on as null and leaves no event.
  logPlayerEvent(MLE_PLAYER_JOINED, findPlayer(clientId & 0x3FF));
}

void CGameMission::logPlayerLeft(std::int32_t clientId)
{
  // The player's record must still be in the list when this runs, or the departure goes unlogged.
  logPlayerEvent(MLE_PLAYER_LEFT, findPlayer(clientId & 0x3FF));
}

void CGameMission::logRoundEnd()
{
  SMissionEvent event;
  event.m_iAType = MLE_ROUND_END;
  logEvent(event);
}

void CGameMission::logPlayerEvent(std::int32_t type, const SPlayerRecord* player)
{
  if (!player)
    return;
  SMissionEvent event;
  event.m_iAType = type;
  // The record's texts are read within their own 37 bytes.
  copyField(event.m_Player.m_sUserId, sizeof(player->m_sUserId), player->m_sUserId, false);
  // The limit is the size of the source field, so the event's field must be at least as large.
  copyField(event.m_Player.m_sNickId, sizeof(player->m_sPersonageId), player->m_sPersonageId, false);
  logEvent(event);
}

void CGameMission::receiveEventReport(std::int32_t sender, const SMissionEvent& event)
{
  // The owner's own reports go as they are; a peer reports only these kinds, of its own objects.
  if (sender == ownIndex())
  {
    logEvent(event);
    return;
  }
  // Compares the index in an object's id with the sender's connection.
  auto owns = [&](std::int32_t id) { return (id & 0x3FF) == sender; };
  // A copy, because the waypoint case has to write into the record and the event is const.
  SMissionEvent record = event;
  switch (record.m_iAType)
  {
  case MLE_HIT:
    // The shooter's machine reports its hits.
    if (!owns(record.m_Hit.m_iAttacker))
      return;
    break;
  // Damage and kills are judged by their target, so the machine that owns the victim reports them,
  // while a hit is judged by its attacker.
  case MLE_DAMAGE:
    if (!owns(record.m_Damage.m_iTarget))
      return;
    break;
  case MLE_KILL:
    if (!owns(record.m_Kill.m_iTarget))
      return;
    break;
  case MLE_WAYPOINT:
    if (!owns(record.m_Waypoint.m_iObject))
      return;
    // Forces an end to the text, which came from another machine and may fill its field
    // completely.
    record.m_Waypoint.m_sPersonageId[sizeof(record.m_Waypoint.m_sPersonageId) - 1] = 0;
    break;
  case MLE_BOT_UNSEATED:
    if (!owns(record.m_BotUnseated.m_iBot))
      return;
    break;
  // Other kinds, such as take-offs or the mission's end, are written by the owner itself and
  // ignored when a peer sends them.
  default:
    return;
  }
  logEvent(record);
}
} // namespace SimulationSystem
