/*
 * Builds the mission rotation of a server and loads and unloads its missions. buildRotation fills
 * the rows and the server block from the SDS; loadNextMission then takes one name at a time, and
 * loadMission brings up the server, a local client, the connection and the mission in that order,
 * while unloadMission takes them down in reverse. Failed names are remembered until a load
 * succeeds, and once every row has failed the rotation stops. The server state set along the way
 * tells the periodic update whether to wait, notify or load again.
 */
#include "app/controller/QAVDedicated.h"

#include "app/controller/ControllerText.h"
#include "app/downloader/FileServer.h"
#include "app/settings/ServerDesc.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/common/PackageManager.h"
#include "interfaces/core/Error.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/registry/CommonRecord.h"
#include "online/ServerKeepAlive.h"
#include "platform/CrtRandom.h"
#include "simulation/SimulationThread.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

using SimulationSystem::CSimulationThread;
using SimulationSystem::SServerBlock;

using namespace ControllerText;

namespace
{

// Rotation names compare lower-cased with forward slashes, at most 127 characters.
std::string rotationKey(const std::string& name)
{
  // Names that agree in their first 127 characters count as the same mission, both for switch
  // requests and for failed entries.
  std::string key = lower(name.substr(0, 127));
  std::replace(key.begin(), key.end(), '\\', '/');
  return key;
}

// A limit in bytes per second for the simulation: 125 bytes per kilobit, at least 2000000 and
// capped at the largest i32.
std::int32_t rateOf(int limit)
{
  // A limit of 50000 gives 6250000; a limit of 10000 gives 1250000 and is raised to 2000000. The
  // product is taken in 64 bits so that a large limit reaches the cap instead of overflowing.
  std::int64_t bytes = std::max<std::int64_t>(std::int64_t(limit) * 125, 2000000);
  return std::int32_t(std::min<std::int64_t>(bytes, 2147483647));
}
} // namespace

bool CQAVDedicated::buildRotation(SServerBlock& block)
{
  if (m_bRanked && !m_pStockMissions)
  {
    log("!!! ERROR: cannot start ranked server, no stock missions config.");
    return false;
  }
  // Reset first, so a rotation block without a "random" key plays its rows in order.
  m_bRandom = false;
  if (const CFGREADER* rotation = m_pSDSReader->GetBlock("rotation"))
    for (int i = 0; i < rotation->GetAllVars(); ++i)
    {
      const CFGVARIABLE* variable = rotation->GetVar(i);
      const std::string name = lower(variable->name());
      if (name == "random")
        m_bRandom = variable->getBool();
      else if (name == "file")
        addRotationEntry(variable->text());
      else if (name == "delay")
        setRotationDelay(variable->getInt());
    }
  m_Difficulty.readFromSds(*m_pSDSReader);
  // Port 0 passes the range check of readNetworkSettings and is replaced by the default here.
  block.m_iTcpPort = m_iTcpPort != 0 ? m_iTcpPort : 28000;
  block.m_iMaxClients = m_iMaxClients;
  copyText(block.m_sListenAddress, sizeof(block.m_sListenAddress), m_sListenAddress);
  copyText(block.m_sPassword, sizeof(block.m_sPassword), m_pSDSReader->GetVarString("protection"));
  copyText(block.m_sServerName, sizeof(block.m_sServerName), m_pSDSReader->GetVarString("serverName"));
  // Must follow the loop above, because the settings take a copy of the rotation and the random
  // flag. The call is virtual, so the game type adds its own settings before the rules are derived
  // from them.
  readGameSettings(m_GameSettings);
  SServerDesc rules;
  rules.fillFromSettings(m_GameSettings);
  m_pSimulation->setServerSettings(rules);
  return true;
}

void CQAVDedicated::setRotationDelay(int milliseconds)
{
  m_iRotationDelay = std::clamp(milliseconds, 0, MAX_ROTATION_DELAY_MS);
  if (m_iRotationDelay != milliseconds)
    logf("NOTICE: rotation delay %d ms is out of range, waiting %d ms", milliseconds, m_iRotationDelay);
}

void CQAVDedicated::readGameSettings(SServerSettings& settings)
{
  SGameSettingsInput input;
  input.m_bRandomRotation = m_bRandom;
  input.m_Rotation = m_Rotation;
  input.m_iMaxClients = m_iMaxClients;
  input.m_bExternalIp = m_bExternalIp;
  readBaseGameSettings(*m_pSDSReader, input, settings);
}

void CQAVDedicated::addRotationEntry(const std::string& file)
{
  const std::string key = lower(file);
  const SStockMission* stock = nullptr;
  if (m_pStockMissions)
  {
    // The search uses the lower-cased name, but the row below keeps the stock entry's file name
    // or, for a mission that is not stock, the name as written.
    auto found = m_pStockMissions->find(key);
    if (found != m_pStockMissions->end())
      stock = &found->second;
  }
  if (m_bRanked && !stock)
  {
    logf("\tMission %s is ignored.", file.c_str());
    return;
  }
  m_Rotation.addRow().set("missionName", "Multiplayer/" + (stock ? stock->m_sFile : file));
  // The shuffled order was made for the old number of rows, so it is dropped and drawn again on
  // the next choice.
  m_iShufflePosition = -1;
}

std::string CQAVDedicated::chooseNextMission()
{
  const std::int32_t n = std::int32_t(m_Rotation.size());
  if (n == 0)
    return std::string();
  if (m_bRandom)
  {
    // A new order is drawn on first use, after a row was added, and when the last round has been
    // used up.
    if (m_iShufflePosition < 0 || m_iShufflePosition >= n)
    {
      std::vector<std::int32_t> pool(std::size_t(n), 0);
      for (std::int32_t i = 0; i < n; ++i)
        pool[std::size_t(i)] = i;
      m_vShuffled.assign(std::size_t(n), 0);
      std::size_t k = 0;
      for (std::int32_t j = n - 1; j >= 0; --j)
      {
        // A 64-bit product; the index wraps at 256 only where the rows fit in it.
        std::int64_t i = (std::int64_t(crtRand()) * j) / 32767;
        if (n <= 256)
          i %= 256;
        m_vShuffled[k++] = pool[std::size_t(i)];
        pool[std::size_t(i)] = pool[std::size_t(j)];
      }
      m_iShufflePosition = 0;
    }
    m_iRotationIndex = std::int16_t(m_vShuffled[std::size_t(m_iShufflePosition++)]);
  }
  else
    ++m_iRotationIndex;
  // In sequential play this leads from the last row back to the first.
  if (m_iRotationIndex >= n)
    m_iRotationIndex = 0;
  if (!m_sSwitchRequest.empty())
  {
    // The rows carry the "Multiplayer/" prefix, so the request must carry it too; "multiplayer\a"
    // finds "Multiplayer/A". A match replaces the index just chosen, and sequential play goes on
    // from there.
    const std::string wanted = rotationKey(m_sSwitchRequest);
    for (std::int32_t i = 0; i < n; ++i)
      if (rotationKey(m_Rotation[std::size_t(i)].getText("missionName")) == wanted)
      {
        m_iRotationIndex = std::int16_t(i);
        break;
      }
    // Cleared whether or not a row matched, so an unknown name is tried once and does not affect
    // later choices.
    m_sSwitchRequest.clear();
  }
  return m_Rotation[std::size_t(m_iRotationIndex)].getText("missionName");
}

bool CQAVDedicated::loadNextMission()
{
  const std::string mission = getNextMission();
  // Leaving SS_ROTATION before the load matters on failure: when the caller sets SS_ROTATION again
  // it counts as a change, and the waiting time starts anew.
  setServerState(SS_IDLE);
  if (mission.empty())
    return false;
  copyText(m_ServerBlock.m_sMissionFile, sizeof(m_ServerBlock.m_sMissionFile), mission);
  if (loadMission(m_ServerBlock))
  {
    // Only failures since the last success count, so a mission that failed once does not help to
    // stop a rotation that still works.
    m_FailedEntries.clear();
    return true;
  }
  logf("!!! ERROR: COULDN'T LOAD MISSION %s", m_ServerBlock.m_sMissionFile);
  noteFailedEntry(mission);
  return false;
}

void CQAVDedicated::noteFailedEntry(const std::string& mission)
{
  m_FailedEntries.insert(rotationKey(mission));
  // One row that has not failed yet is enough to go on. Rows naming the same mission share one
  // key, so a single failure covers them all.
  for (std::size_t i = 0; i < m_Rotation.size(); ++i)
    if (!m_FailedEntries.count(rotationKey(m_Rotation[i].getText("missionName"))))
      return;
  m_bRotationStopped = true;
  log("!!! ERROR: No mission of the rotation could be loaded: the rotation stops");
}

std::string CQAVDedicated::resolveMissionFile(const std::string& name)
{
  CPackageManager* packages = CPackageManager::inst();
  // The .mission file wins when both exist. Its name is also returned when neither does, so the
  // caller has to check that the file is there.
  if (!packages->exists((name + ".mission").c_str()) && packages->exists((name + ".msnbin").c_str()))
    return name + ".msnbin";
  return name + ".mission";
}

bool CQAVDedicated::loadMission(SServerBlock& block)
{
  CSimulationThread& world = *m_pSimulation;
  if (!m_Account.m_sPersonageId.empty())
    world.setPersonageId(m_Account.m_sPersonageId.c_str());
  if (!m_Account.m_sUserId.empty())
    world.setUserId(m_Account.m_sUserId.c_str());
  if (!m_Account.m_sPersonageNick.empty())
    world.setPersonageNick(m_Account.m_sPersonageNick.c_str());
  if (CCommonRecord<int>("system\\reset_configs", 0).get() != 0)
    reloadObjectConfigs();
  const std::string path = resolveMissionFile(block.m_sMissionFile);
  logf("... Server name '%s'", block.m_sServerName);
  logf("\tLoading mission '%s' (%s)...", path.c_str(), block.m_sMissionFile);
  if (m_bRanked && !checkMissionCRC(path))
  {
    logf("!!! ERROR: COULDN'T LOAD MISSION %s", path.c_str());
    return false;
  }
  // A path that does not fit the load block is refused, never cut.
  if (path.size() >= sizeof(m_LoadBlock.m_sMissionPath))
  {
    logf("!!! ERROR: Mission path too long: %s", path.c_str());
    return false;
  }
  copyText(m_LoadBlock.m_sMissionPath, sizeof(m_LoadBlock.m_sMissionPath), path);
  m_LoadBlock.m_iNetMode = 1;
  m_LoadBlock.m_uDogfight = m_GameSettings.getInt("isDogfight", 0) != 0 ? 1 : 0;
  if (!CPackageManager::inst()->exists(path.c_str()))
  {
    log("!!! ERROR: Mission not found");
    return false;
  }
  prepareMission();
  m_Relay = SRelaySlots();

  world.setUdpPort(m_iUdpPort);
  // Without its own port the client below would join whatever server holds the port.
  if (!world.requestServerStart(&block))
  {
    // cannotServe also stores the reason, which ends the retries: another mission would meet the
    // same closed port.
    const std::string why = world.getServerStartError();
    cannotServe("Could not open the game port" + (why.empty() ? std::string() : " (" + why + ")"));
    return false;
  }
  world.requestClientInit();
  logf("\tServer listener IP = '%s'", world.getMyIp().c_str());
  // A limit of zero or less posts nothing, which leaves the simulation's own rate in place.
  if (m_iDownloadLimit > 0)
  {
    const std::int32_t rate = rateOf(m_iDownloadLimit);
    postToSimulation(28, &rate, 4);
  }
  if (m_iUploadLimit > 0)
  {
    const std::int32_t rate = rateOf(m_iUploadLimit);
    postToSimulation(29, &rate, 4);
  }
  SimulationSystem::SConnectRecord connect{};
  copyText(connect.m_sServerAddress, sizeof(connect.m_sServerAddress),
           std::string(block.m_sListenAddress) + ":" + std::to_string(block.m_iTcpPort));
  copyText(connect.m_sLocalAddress, sizeof(connect.m_sLocalAddress), block.m_sListenAddress);
  copyText(connect.m_sServerName, sizeof(connect.m_sServerName), block.m_sServerName);
  if (!world.requestConnect(&connect))
  {
    // From here on the server and the client are up, so every failure has to take both down before
    // returning, or the next attempt would start on top of them.
    world.requestClientUninit();
    world.requestServerStop();
    log("!!! ERROR: Could not connect to created server\n");
    return false;
  }
  // Remembered so that the reporter's last text is logged only if this very load added a report;
  // otherwise it could belong to something older.
  const unsigned reportsBefore = CGlobalError::ms_pErr->count();
  if (!world.requestLoadMission(&m_LoadBlock))
  {
    world.requestClientUninit();
    world.requestServerStop();
    logf("!!! ERROR: Could not load mission: %s\n", m_LoadBlock.m_sMissionPath);
    // The mission library says why (file and line of a damaged mission) to the error reporter.
    if (CGlobalError::ms_pErr->count() != reportsBefore)
      logf("!!! ERROR: %s: %s", CGlobalError::ms_pErr->lastPlace().c_str(), CGlobalError::ms_pErr->lastText().c_str());
    return false;
  }
  world.setLobbyTime(m_pSDSReader->GetVarInt("lobbytimer", 30) * 1000);
  startMission();

  SimulationSystem::SServerStatus address;
  world.getServerAddress(address);
  SUVarValues registration;
  registration.set("serverName", address.m_sServerName);
  registration.set("ip", address.m_sAddress);
  // As the status record says them, so a protected or ranked server registers as one.
  registration.set("protected", m_GameSettings.getText("password").empty() ? 0 : 1);
  registration.set("ranked", m_GameSettings.getInt("ranked", 0) != 0 ? 1 : 0);
  registration.set("spectator", 1);
  registration.set("port", address.m_iPort);
  registration.set("downloaderPort", m_iDownloaderPort);
  registration.set("externalIp", m_bExternalIp ? 1 : 0);
  registration.set("missionFlags", std::string(m_Difficulty.toText()));
  registration.set("preset", int(m_Difficulty.m_Preset));
  registration.set("serverData", m_GameSettings.getString());
  for (const char* key : {"maxClients", "maxClientPing", "tdmPointsPerRound", "tdmRoundsPerMission", "tdmRoundTime",
                          "banTimeout", "allowMouseJoy", "allowMarshals", "useMarshalsRestriction", "allowedMarshals",
                          "isDogfight"})
    registration.set(key, m_GameSettings.getText(key));

  // Started for each mission and stopped again by unloadMission.
  if (m_pDownloader && !m_pDownloader->start(m_iDownloaderPort))
  {
    log("!!! ERROR: loadServer failed to start rserver.");
    // The started mission must not outlive a failed load.
    stopMission();
    return false;
  }
  // Only the first successful load registers the server; later missions of the rotation just raise
  // the count. onEndRun posts the closing message if the count is not zero and then resets it.
  if (m_iRegistrations == 0)
  {
    if (m_pKeepAlive)
      m_pKeepAlive->startRun();
    postToInet(44, registration.getString(), true);
  }
  notifyMasterServer();
  world.resumeNetPing();
  ++m_iRegistrations;
  log("... Mission loaded successfully");
  logFlightModelTypes();
  return true;
}

void CQAVDedicated::logFlightModelTypes()
{
  for (const TVK::SPlaneTypeLine& line : TVK::CAeroplane::getPlaneTypeLines())
  {
    if (line.m_bRegistered)
      logf("Flight model: type %i %s (%s)", line.m_iType, line.m_sClassName.c_str(), line.m_sFile.c_str());
    else
      logf("!!! ERROR: Flight model: type %i %s not registered: %s", line.m_iType, line.m_sClassName.c_str(),
           line.m_sReason.c_str());
  }
}

void CQAVDedicated::startMission()
{
  m_pSimulation->requestStartMission();
  setServerState(SS_RUNNING);
}

void CQAVDedicated::stopMission()
{
  // onEndRun also comes through here, possibly with no simulation, and then there is nothing to
  // stop.
  if (!m_pSimulation)
    return;
  notifyMasterServer();
  m_pSimulation->requestHalt();
  m_pSimulation->leaveMission();
  unloadMission();
  setServerState(SS_IDLE);
}

void CQAVDedicated::unloadMission()
{
  // The reverse of the order in loadMission: mission, connection, client, then server.
  m_pSimulation->requestStopMission();
  m_pSimulation->requestDisconnect();
  m_pSimulation->requestClientUninit();
  m_pSimulation->requestServerStop();
  if (m_pDownloader)
    m_pDownloader->stop();
}
