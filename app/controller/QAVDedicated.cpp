#include "app/controller/QAVDedicated.h"

#include "app/downloader/FileServer.h"
#include "app/settings/ServerDesc.h"
#include "interfaces/common/CRC.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/common/MD5.h"
#include "interfaces/common/PackageManager.h"
#include "interfaces/registry/CommonRecord.h"
#include "online/InetServiceThread.h"
#include "online/ServerKeepAlive.h"
#include "platform/CrtRandom.h"
#include "platform/Process.h"
#include "platform/WinTime.h"
#include "simulation/SimulationThread.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

using SimulationSystem::CSimulationThread;
using SimulationSystem::SServerBlock;

namespace
{
constexpr const char* DATA_FOLDER = "../../data";
constexpr int LOGIN_PASSES = 40;
constexpr int WAIT_PASS_MS = 500;

void copyText(char* field, std::size_t size, const std::string& text)
{
  std::snprintf(field, size, "%s", text.c_str());
}

std::string lower(std::string text)
{
  for (char& c : text)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Rotation names compare lower-cased with forward slashes, at most 127 characters.
std::string rotationKey(const std::string& name)
{
  std::string key = lower(name.substr(0, 127));
  std::replace(key.begin(), key.end(), '\\', '/');
  return key;
}

int sdsOrRecord(const CFGREADER& sds, const char* key, const char* path, int def)
{
  if (sds.HasVar(key))
    return sds.GetVarInt(key, def);
  CCommonRecord<int> record(path, def);
  return record.get();
}

std::string payloadText(const std::uint8_t* data, std::size_t size)
{
  if (!data || size == 0)
    return std::string();
  const char* text = reinterpret_cast<const char*>(data);
  return std::string(text, strnlen(text, size));
}

std::int32_t readI32(const std::uint8_t* data)
{
  std::int32_t value;
  std::memcpy(&value, data, 4);
  return value;
}

// A limit in bytes per second for the simulation: 125 bytes per kilobit, at least 2000000 and
// capped at the largest i32.
std::int32_t rateOf(int limit)
{
  std::int64_t bytes = std::max<std::int64_t>(std::int64_t(limit) * 125, 2000000);
  return std::int32_t(std::min<std::int64_t>(bytes, 2147483647));
}
} // namespace

CQAVDedicated::CQAVDedicated()
{
  m_Difficulty.applyPreset(1);
  m_LoadBlock.m_iMode = 1;
  m_LoadBlock.m_iTrackSizeLimit = 500;
  copyText(m_LoadBlock.m_sTrackPath, sizeof(m_LoadBlock.m_sTrackPath), "track.trk");
}

CQAVDedicated::~CQAVDedicated()
{
  stopRun();
}

void CQAVDedicated::log(const std::string& line)
{
  PostOutMessage(SRV_LOG, line.c_str(), std::int32_t(line.size() + 1));
}

void CQAVDedicated::logf(const char* format, ...)
{
  char buffer[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  log(buffer);
}

void CQAVDedicated::readNetworkSettings()
{
  const CFGREADER& sds = *m_pSDSReader;
  if (sds.HasVar("ServerIP"))
    m_sListenAddress = sds.GetVarString("ServerIP");
  else
    m_sListenAddress = CCommonRecord<std::string>("network\\client_ip", "").get();
  m_iDownloaderPort = sdsOrRecord(sds, "DownloaderPort", "network\\downloader_port", 28100);
  m_iTcpPort = sdsOrRecord(sds, "TCPPort", "network\\tcp_port", 28000);
  m_iUdpPort = sdsOrRecord(sds, "UDPPort", "network\\udp_port", 28000);
  m_iDownloadLimit = sds.GetVarInt("DownloadLimit", 50000);
  m_iUploadLimit = sds.GetVarInt("UploadLimit", 50000);
  m_sInputMap = CCommonRecord<std::string>("input\\input_map", "input.map").get();
  m_iMods = CCommonRecord<int>("system\\modes", 0).get();
}

bool CQAVDedicated::init(const CFGREADER* reader)
{
  if (!reader)
    return false;
  // The data folder first: every relative path of the server (the SDS name included) must
  // resolve as it did for the window, so the reader is opened before the change.
  m_pSDSReader = new CFGREADER(reader->GetFileName());
  SetCurrentFolder(DATA_FOLDER);
  log("=====\tDedicated server\t=====");
  readNetworkSettings();
  reloadObjectConfigs();
  startWorkers();

  const CFGREADER& sds = *m_pSDSReader;
  m_bExternalIp = sds.GetVarInt("externalip", 0) != 0;
  m_bRanked = sds.GetVarInt("ranked", 0) != 0;
  m_iMaxClients = std::int16_t(readControllerMaxClients(sds));
  m_iShutdownCount = std::int16_t(std::clamp(sds.GetVarInt("ShutdownLoads", -1), -1, 32767));

  log("Brief info:");
  logf("\tMax clients = %i", m_iMaxClients);
  logf("\tTCP: %d, UDP: %d, Downloader: %d, U/D Limits = %d/%d", m_iTcpPort, m_iUdpPort, m_iDownloaderPort,
       m_iDownloadLimit, m_iUploadLimit);
  if (m_iShutdownCount > 0)
    logf("\tShutdown load counter = %i", m_iShutdownCount);
  if (!startRun())
  {
    log("!!! ERROR: could not start the controller thread");
    return false;
  }
  return true;
}

void CQAVDedicated::startWorkers()
{
  m_pSimulation = std::make_unique<CSimulationThread>(nullptr, false, true);
  m_pSimulation->startSimulation(nullptr, 1.0f);
  m_pSimulation->setModsFlag(m_iMods != 0);

  m_pInetService = std::make_unique<InetService::CInetServiceThread>();
  m_pInetService->initService();
  m_pInetService->startService(2);
  if (m_pInetService->isOffline())
    log("NOTICE: no web service configured in master.cfg, working offline");

  m_pDownloader = std::make_unique<nr_FileServer>();
  m_pKeepAlive = std::make_unique<InetService::CServerKeepAlive>(m_pInetService.get());
}

void CQAVDedicated::reloadObjectConfigs()
{
  static const char* const PAIRS[][2] = {
    {"LuaScripts/WorldObjects/", "*.txt"}, {"graphics/Planes/", "*.txt"},     {"graphics/Planes/", "*.col"},
    {"graphics/Vehicles/", "*.txt"},       {"graphics/Vehicles/", "*.col"},   {"graphics/Ships/", "*.txt"},
    {"graphics/Ships/", "*.col"},          {"graphics/Characters/", "*.txt"}, {"graphics/Characters/", "*.col"},
    {"graphics/Characters/", "*.chr"}};
  CCFGPool::inst()->free();
  for (const auto& pair : PAIRS)
    for (const std::string& file : CPackageManager::inst()->find((std::string(pair[0]) + pair[1]).c_str()))
      CCFGPool::inst()->getConfig(file);
}

void CQAVDedicated::uninit()
{
  stopRun();
  delete m_pSDSReader;
  m_pSDSReader = nullptr;
  if (m_pSimulation)
  {
    m_pSimulation->terminate();
    SStructMessageList rest;
    m_pSimulation->PeekOutMessages(rest);
    CAsyncMessageQueue::freeMessages(rest);
    m_pSimulation.reset();
  }
  m_pKeepAlive.reset();
  if (m_pInetService)
  {
    m_pInetService->stopService();
    m_pInetService.reset();
  }
  m_pDownloader.reset();
  CCFGPool::inst()->free();
  log("=====\tServer uninit\t=====\n\n");
}

bool CQAVDedicated::onBeginRun()
{
  if (!loginToWebService())
    return false;
  log("\tServer is being created");
  if (buildRotation(m_ServerBlock))
  {
    int n = int(m_Rotation.size());
    bool loaded = loadNextMission();
    while (!loaded && n > 0 && !isStopRequested())
    {
      --n;
      loaded = loadNextMission();
    }
  }
  return false;
}

bool CQAVDedicated::update()
{
  while (const SThreadBufferMessage* message = getMessage())
    processMessage(message->m_iType, message->m_pBegin, std::uint32_t(message->size()));
  if (m_bLoggedIn)
  {
    ++m_iUpdateCount;
    postPlayerList();
    SStructMessageList records;
    if (m_pSimulation)
      m_pSimulation->PeekOutMessages(records);
    for (const SStructMessage& record : records)
      if (!processSimMessage(record))
        logf("Unhandled SIM thread message: %i", record.m_iType);
    if (m_pInetService)
    {
      std::vector<InetService::SInetResult> results;
      results.swap(m_vDeferred);
      m_pInetService->peekResults(&results);
      for (const InetService::SInetResult& result : results)
        if (!processInetMessage(result))
          logf("Unhandled INET service message: %s",
               InetService::CInetServiceThread::describeInetResult(result.m_iRequest, result.m_iResult).c_str());
    }
    updateServerState(m_iServerState);
    CAsyncMessageQueue::freeMessages(records);
  }
  Sleep(10);
  return true;
}

bool CQAVDedicated::onEndRun()
{
  if (!m_bLoggedIn)
    return false;
  stopMission();
  if (m_iRegistrations != 0)
  {
    if (m_pKeepAlive)
      m_pKeepAlive->stopRun();
    if (m_pInetService)
      m_pInetService->postMessage(47, 0, nullptr);
    m_iRegistrations = 0;
  }
  return false;
}

void CQAVDedicated::setServerState(std::int32_t state)
{
  if (state != m_iServerState)
    onServerStateChanged(state);
  m_iServerState = state;
}

void CQAVDedicated::onServerStateChanged(std::int32_t state)
{
  if (state != SS_ROTATION)
    return;
  m_uRotationWaitStart = GetTickCount();
  logf("\n=====\tRotation is in progress (%i seconds to wait before loading)\t=====", m_iRotationDelay / 1000);
}

void CQAVDedicated::updateServerState(std::int32_t state)
{
  if (state == SS_RUNNING)
  {
    if ((m_iUpdateCount - 1) % 1000 == 0)
      notifyMasterServer();
  }
  else if (state == SS_ROTATION)
  {
    if (std::uint32_t(m_iRotationDelay) < GetTickCount() - m_uRotationWaitStart && !loadNextMission())
      setServerState(SS_ROTATION);
  }
}

// ---- rotation and loading

bool CQAVDedicated::buildRotation(SServerBlock& block)
{
  if (m_bRanked && !m_pStockMissions)
  {
    log("!!! ERROR: cannot start ranked server, no stock missions config.");
    return false;
  }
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
        m_iRotationDelay = variable->getInt();
    }
  m_Difficulty.readFromSds(*m_pSDSReader);
  block.m_iTcpPort = m_iTcpPort != 0 ? m_iTcpPort : 28000;
  block.m_iMaxClients = m_iMaxClients;
  copyText(block.m_sListenAddress, sizeof(block.m_sListenAddress), m_sListenAddress);
  copyText(block.m_sPassword, sizeof(block.m_sPassword), m_pSDSReader->GetVarString("protection"));
  copyText(block.m_sServerName, sizeof(block.m_sServerName), m_pSDSReader->GetVarString("serverName"));
  readGameSettings(m_GameSettings);
  SServerDesc rules;
  rules.fillFromSettings(m_GameSettings);
  m_pSimulation->setServerSettings(rules);
  return true;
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
  m_iShufflePosition = -1;
}

std::string CQAVDedicated::chooseNextMission()
{
  const std::int32_t n = std::int32_t(m_Rotation.size());
  if (n == 0)
    return std::string();
  if (m_bRandom)
  {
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
  if (m_iRotationIndex >= n)
    m_iRotationIndex = 0;
  if (!m_sSwitchRequest.empty())
  {
    const std::string wanted = rotationKey(m_sSwitchRequest);
    for (std::int32_t i = 0; i < n; ++i)
      if (rotationKey(m_Rotation[std::size_t(i)].getText("missionName")) == wanted)
      {
        m_iRotationIndex = std::int16_t(i);
        break;
      }
    m_sSwitchRequest.clear();
  }
  return m_Rotation[std::size_t(m_iRotationIndex)].getText("missionName");
}

bool CQAVDedicated::loadNextMission()
{
  const std::string mission = getNextMission();
  setServerState(SS_IDLE);
  if (mission.empty())
    return false;
  copyText(m_ServerBlock.m_sMissionFile, sizeof(m_ServerBlock.m_sMissionFile), mission);
  if (loadMission(m_ServerBlock))
    return true;
  logf("!!! ERROR: COULDN'T LOAD MISSION %s", m_ServerBlock.m_sMissionFile);
  return false;
}

std::string CQAVDedicated::resolveMissionFile(const std::string& name)
{
  CPackageManager* packages = CPackageManager::inst();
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
  world.requestServerStart(&block);
  world.requestClientInit();
  logf("\tServer listener IP = '%s'", world.getMyIp().c_str());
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
    world.requestClientUninit();
    world.requestServerStop();
    log("!!! ERROR: Could not connect to created server\n");
    return false;
  }
  if (!world.requestLoadMission(&m_LoadBlock))
  {
    world.requestClientUninit();
    world.requestServerStop();
    logf("!!! ERROR: Could not load mission: %s\n", m_LoadBlock.m_sMissionPath);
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

  if (m_pDownloader && !m_pDownloader->start(m_iDownloaderPort))
  {
    log("!!! ERROR: loadServer failed to start rserver.");
    // The started mission must not outlive a failed load.
    stopMission();
    return false;
  }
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
  return true;
}

void CQAVDedicated::startMission()
{
  m_pSimulation->requestStartMission();
  setServerState(SS_RUNNING);
}

void CQAVDedicated::stopMission()
{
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
  m_pSimulation->requestStopMission();
  m_pSimulation->requestDisconnect();
  m_pSimulation->requestClientUninit();
  m_pSimulation->requestServerStop();
  if (m_pDownloader)
    m_pDownloader->stop();
}

// ---- message tables

bool CQAVDedicated::postToSimulation(std::int32_t id, const void* payload, std::uint32_t length)
{
  return m_pSimulation && m_pSimulation->postMessage(id, length, payload);
}

bool CQAVDedicated::postToInet(std::int32_t id, const std::string& text, bool withNul)
{
  if (!m_pInetService)
    return false;
  const std::uint16_t length = std::uint16_t(text.size() + (withNul ? 1 : 0));
  return m_pInetService->postMessage(id, length, text.c_str());
}

void CQAVDedicated::processMessage(std::int32_t id, const std::uint8_t* payload, std::uint32_t length)
{
  if (!m_pSimulation || !m_bLoggedIn)
    return;
  // Rows with a CID pass its 4 bytes on; the others post no payload.
  struct SInboxRow
  {
    std::int32_t m_iInbox;
    std::int32_t m_iSim;
    bool m_bCid;
    const char* m_sLog;
  };
  static const SInboxRow ROWS[] = {{CTRL_SKIP_MISSION, 3, false, "... Mission skipped"},
                                   {CTRL_KICK, 4, true, "... CID #%i kicked"},
                                   {CTRL_BAN, 5, true, "... CID #%i profile banned"},
                                   {CTRL_BAN_USER, 6, true, "... CID #%i user banned"},
                                   {CTRL_UNBAN_ALL, 7, false, "... all users unbanned"},
                                   {CTRL_SEND_STAT_NOW, 41, false, "... request for log send issued"},
                                   {CTRL_CUT_CHAT_LOG, 42, false, "... chat log reopened"}};
  for (const SInboxRow& row : ROWS)
    if (row.m_iInbox == id)
    {
      if (!row.m_bCid)
      {
        if (postToSimulation(row.m_iSim, nullptr, 0))
          log(row.m_sLog);
      }
      else if (length >= 4 && postToSimulation(row.m_iSim, payload, 4))
        logf(row.m_sLog, readI32(payload));
      return;
    }
  switch (id)
  {
  case CTRL_SERVER_INPUT:
  {
    const std::string text = payloadText(payload, length);
    if (postToSimulation(40, text.c_str(), std::uint16_t(text.size() + 1)))
      log("... serverinput command");
    break;
  }
  case CTRL_CHAT:
    handleChatRecord(payload, length);
    break;
  default:
    break;
  }
}

void CQAVDedicated::handleChatRecord(const std::uint8_t* payload, std::uint32_t length)
{
  SUVarValues line;
  line.set("playerName", "#");
  line.set("playerSide", 0);
  line.set("recipients", 0);
  if (length >= 17 && std::memcmp(payload, "iis", 4) == 0)
  {
    const std::int32_t room = readI32(payload + 4);
    const std::int32_t target = readI32(payload + 8);
    line.set("chatString", payloadText(payload + 16, length - 16));
    if (room == 1)
      line.set("recipients", target);
    line.set("room", room);
    line.set("target", target);
    logf("... chat log string sending %d %d", room, target);
  }
  else if (length >= 54 && readI32(payload + 4) == 3 && readI32(payload + 8) == 37)
  {
    const std::string uuid = payloadText(payload + 12, 37);
    line.set("chatString", payloadText(payload + 53, length - 53));
    line.set("room", 3);
    line.set("uuid", uuid);
    logf("... chat log string sending %d %s", 3, uuid.c_str());
  }
  else
    return;
  // PLACEHOLDER: the chat line waits for the simulation's injectChatMessage (chat object).
  (void)line;
}

void CQAVDedicated::onMissionEnd()
{
  if (m_iServerState != SS_RUNNING)
    return;
  stopMission();
  setServerState(SS_ROTATION);
  if (m_iShutdownCount >= 1 && m_iRegistrations >= m_iShutdownCount)
  {
    m_iShutdownCount = -1;
    PostOutMessage(SRV_SHUTDOWN, nullptr, 0);
  }
}

void CQAVDedicated::storeRelaySlot(const SStructMessage& record)
{
  if (record.m_iParam1 <= 0 || record.m_iParam2 > 15 || !record.m_pData || record.m_iSize < 16)
    return;
  const std::int32_t declared = readI32(record.m_pData);
  const std::int32_t slot = readI32(record.m_pData + 4);
  if (slot < 0 || slot >= SRelaySlots::COUNT)
    return;
  const std::int32_t n = std::min({declared, std::int32_t(SRelaySlots::SIZE), record.m_iSize - 16});
  if (n > 0)
    std::memcpy(m_Relay.m_Data[slot], record.m_pData + 16, std::size_t(n));
  m_Relay.m_Length[slot] = n;
}

void CQAVDedicated::readRelaySlot(const SStructMessage& record)
{
  const std::int32_t slot = record.m_iParam2;
  if (slot < 0 || slot >= SRelaySlots::COUNT || m_Relay.m_Length[slot] < 0)
    return;
  const std::int32_t n = m_Relay.m_Length[slot];
  std::vector<std::uint8_t> reply(16 + std::size_t(n), 0);
  std::memcpy(reply.data(), &n, 4);
  std::memcpy(reply.data() + 4, &slot, 4);
  std::memcpy(reply.data() + 8, &record.m_iParam1, 4);
  std::memcpy(reply.data() + 16, m_Relay.m_Data[slot], std::size_t(n));
  postToSimulation(53, reply.data(), std::uint32_t(reply.size()));
}

bool CQAVDedicated::processSimMessage(const SStructMessage& record)
{
  const std::string text = payloadText(record.m_pData, std::size_t(std::max(record.m_iSize, 0)));
  switch (record.m_iType)
  {
  case 11:
    onMissionEnd();
    return true;
  case 14:
    log("!!! ERROR: Local host connection problem. Disconnected...");
    onMissionEnd();
    return true;
  case 13:
    uploadMissionLogPart(record);
    return true;
  case 27:
    notifyMasterServer();
    return true;
  case 29:
  {
    SUVarValues ban;
    ban.set("personageId", text);
    postToInet(56, ban.getString());
    return true;
  }
  case 30:
  {
    SUVarValues ban;
    ban.set("userId", text);
    postToInet(59, ban.getString());
    return true;
  }
  case 31:
    if (m_pInetService)
      m_pInetService->postMessage(60, 0, nullptr);
    return true;
  case 32:
    postToInet(53, text, true);
    return true;
  case 35:
    if (record.m_iSize > 0 && record.m_pData)
      PostOutMessage(SRV_TIMING, record.m_pData, record.m_iSize, record.m_iParam1, record.m_iParam2);
    else
      PostOutMessage(SRV_TIMING, nullptr, 0, record.m_iParam1, record.m_iParam2);
    return true;
  case 69:
    storeRelaySlot(record);
    return true;
  case 70:
    readRelaySlot(record);
    return true;
  case 72:
    logf("!!! ERROR:\n%s", text.c_str());
    return true;
  case 0: case 1: case 2: case 3: case 4: case 8: case 18: case 21: case 25: case 28: case 33: case 34:
  case 44: case 49: case 50: case 51: case 54: case 57: case 60: case 64: case 68: case 71:
    return true;
  default:
    return false;
  }
}

bool CQAVDedicated::processInetMessage(const InetService::SInetResult& result)
{
  const std::string text = result.m_iLength > 0 ? payloadText(result.m_vData.data(), result.m_vData.size()) : "";
  const int type = result.m_iRequest;
  if ((result.m_iResult == 0 || result.m_iResult == 1) && (type == 10 || type == 11))
  {
    const std::string answer = text.empty() ? "STATUS=2" : text;
    postToSimulation(25, answer.c_str(), std::uint16_t(answer.size()));
    return true;
  }
  switch (result.m_iResult)
  {
  case InetService::MIS_REQUEST_SUCCESS:
    switch (type)
    {
    case 1: case 51: case 46: case 47: case 48: case 50: case 55: case 58: case 59:
      return true;
    case 45:
      log("Server succesfully registered on master server");
      return true;
    case 52:
    {
      const SUVarValues values(text);
      if (!values.has("personageId"))
        return true;
      const std::string personage = values.getText("personageId");
      if (values.has("state") && values.getInt("state") != 1)
        m_pSimulation->addRefusedPersonage(personage.c_str());
      if (values.has("streak"))
      {
        std::uint8_t record[64] = {};
        const std::size_t idLength = std::min<std::size_t>(personage.size(), 64 - 1 - 4);
        std::memcpy(record, personage.data(), idLength);
        const float streak = values.getFloat("streak");
        std::memcpy(record + idLength + 1, &streak, 4);
        postToSimulation(10, record, 64);
      }
      return true;
    }
    default:
      return false;
    }
  case InetService::MIS_REQUEST_FAILED:
    if (type == 52)
      log("Unable to check client profile ban");
    else
      logf("!!! ERROR INET thread: %s", InetService::CInetServiceThread::describeInetResult(type, 1).c_str());
    return true;
  case InetService::MIS_LOGIN_EXPIRED:
    if (!m_bAccountConflictShown)
    {
      log("!!! ERROR: Current user account used more than one time");
      PostOutMessage(SRV_CLOSE, nullptr, 0);
      m_bAccountConflictShown = true;
    }
    return true;
  default:
    return false;
  }
}

void CQAVDedicated::postPlayerList()
{
  if ((m_iUpdateCount - 1) % 200 != 0)
    return;
  std::vector<SimulationSystem::SPlayerRecord> players;
  m_pSimulation->copyMissionState(nullptr, &players);
  PostOutMessage(SRV_PLAYERS, players.empty() ? nullptr : players.data(),
                 std::int32_t(players.size() * sizeof(SimulationSystem::SPlayerRecord)), std::int32_t(players.size()));
  const std::string mission = m_ServerBlock.m_sMissionFile;
  PostOutMessage(SRV_MISSION, mission.c_str(), std::int32_t(mission.size() + 1));
}

// ---- web services

std::string CQAVDedicated::loginPassword(const std::string& password)
{
  if (password.empty())
    return password;
  if (password.size() == 33 && password[0] == ':')
    return password.substr(1);
  return CMD5::hex(password);
}

void CQAVDedicated::handleLoginResult(const InetService::SInetResult& result, int& counter)
{
  if (result.m_iResult == InetService::MIS_REQUEST_FAILED)
  {
    logf("!!! ERROR INET thread: %s",
         InetService::CInetServiceThread::describeInetResult(result.m_iRequest, 1).c_str());
    return;
  }
  if (result.m_iResult == InetService::MIS_LOGIN_EXPIRED)
  {
    log("!!! ERROR: MIS_LOGIN_EXPIRED");
    return;
  }
  if (result.m_iResult != InetService::MIS_REQUEST_SUCCESS)
  {
    logf("Unhandled message ID upon login: %i", result.m_iResult);
    return;
  }
  const SUVarValues values(payloadText(result.m_vData.data(), result.m_vData.size()));
  if (result.m_iRequest == 1)
  {
    if (!values.has("list") || !values.has("userId"))
    {
      log("!!! ERROR: !values.hasvalue('list') || !values.hasvalue('userId')");
      return;
    }
    m_Account.m_ServerList = SUVarValuesTable(values.getText("list"));
    m_Account.m_PackList = SUVarValuesTable(values.getText("packList"));
    m_Account.m_sUserId = values.getText("userId");
    if (!checkPackList())
    {
      log("!!! ERROR: Pack files check failed");
      return;
    }
    m_pInetService->postMessage(1, 0, nullptr);
    log("... Login success");
    counter += 10;
  }
  else if (result.m_iRequest == 4)
  {
    if (!values.has("personageCount"))
      log("!!! ERROR: Can't found personages");
    else if (!values.getText("currentPersonageId").empty())
    {
      m_Account.m_sPersonageId = values.getText("currentPersonageId");
      m_Account.m_sPersonageNick = values.getText("currentPersonageNick");
    }
    m_bLoggedIn = true;
  }
  else
    m_vDeferred.push_back(result);
}

bool CQAVDedicated::loginToWebService()
{
  const std::string login = m_pSDSReader->GetVarString("login");
  logf("\tLogin with UserName '%s'", login.c_str());
  if (!m_pInetService)
    return m_bLoggedIn;
  SUVarValues record;
  record.set("login", login);
  record.set("password", loginPassword(m_pSDSReader->GetVarString("password")));
  record.set("loginSave", 1);
  record.set("passwordSave", 1);
  record.set("binaryType", "Kalvex.exe");
  record.set("modes", m_iMods);
  postToInet(0, record.getString());
  for (int counter = LOGIN_PASSES; counter > 0 && !isStopRequested();)
  {
    --counter;
    if (m_bLoggedIn)
      break;
    std::vector<InetService::SInetResult> results;
    m_pInetService->peekResults(&results);
    for (const InetService::SInetResult& result : results)
      handleLoginResult(result, counter);
    if (m_bLoggedIn)
      break;
    Sleep(WAIT_PASS_MS);
  }
  if (!m_bLoggedIn)
    log("... Login failed");
  return m_bLoggedIn;
}

bool CQAVDedicated::checkPackList()
{
  if (m_iMods != 0)
    return true;
  CPackageManager* packages = CPackageManager::inst();
  auto aliasOf = [](const CPackage* package) { return lower(std::string(package->getAlias()).substr(0, 127)); };
  for (const SUVarValues& row : m_Account.m_PackList.rows())
  {
    const std::string name = lower(row.getText("name").substr(0, 127));
    bool found = false;
    for (std::size_t i = 0; i < packages->getPackageCount() && !found; ++i)
    {
      const CPackage* package = packages->getPackage(i);
      const std::string alias = aliasOf(package);
      if (alias != name || package->getSize() != row.getInt("size"))
        continue;
      const std::uint32_t crc = alias.find("rip") != std::string::npos ? CCRC::CalcFileCRC(package->getAlias())
                                                                       : CCRC::CalcFileFastCRC(package->getAlias());
      char crcText[16];
      std::snprintf(crcText, sizeof(crcText), "%08x", crc);
      found = crcText == lower(row.getText("crc"));
    }
    if (!found)
      return false;
  }
  for (std::size_t i = 0; i < packages->getPackageCount(); ++i)
  {
    const std::string alias = aliasOf(packages->getPackage(i));
    const auto& rows = m_Account.m_PackList.rows();
    if (std::none_of(rows.begin(), rows.end(),
                     [&](const SUVarValues& row) { return lower(row.getText("name").substr(0, 127)) == alias; }))
      return false;
  }
  return true;
}

bool CQAVDedicated::checkMissionCRC(const std::string& path)
{
  if (!m_pInetService)
  {
    log("!!! ERROR: INET thread is not ready.");
    return false;
  }
  char crcText[16];
  std::snprintf(crcText, sizeof(crcText), "%08x", CCRC::CalcFileCRC(path.c_str()));
  SUVarValues request;
  request.set("mission", path);
  request.set("crc", std::string(crcText));
  if (!postToInet(7, request.getString()))
    return false;
  for (int pass = 0; pass < LOGIN_PASSES && !isStopRequested(); ++pass)
  {
    std::vector<InetService::SInetResult> results;
    m_pInetService->peekResults(&results);
    for (const InetService::SInetResult& result : results)
    {
      if (result.m_iResult == InetService::MIS_REQUEST_FAILED)
        logf("!!! ERROR INET thread: %s",
             InetService::CInetServiceThread::describeInetResult(result.m_iRequest, 1).c_str());
      else if (result.m_iResult == InetService::MIS_LOGIN_EXPIRED)
        log("!!! ERROR: MIS_LOGIN_EXPIRED");
      else if (result.m_iResult == InetService::MIS_REQUEST_SUCCESS && result.m_iRequest == 6)
        return SUVarValues(payloadText(result.m_vData.data(), result.m_vData.size())).getInt("crcOk") == 1;
      else
        m_vDeferred.push_back(result);
    }
    Sleep(WAIT_PASS_MS);
  }
  return false;
}

std::string CQAVDedicated::normalizeMissionPath(const std::string& path)
{
  std::string text = lower(path.substr(0, 2047));
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

void CQAVDedicated::notifyMasterServer()
{
  if (!m_pSimulation || m_pSimulation->getNetMode() != 1)
    return;
  SUVarValues status;
  fillServerStatus(status);
  postToInet(45, status.getString());
}

void CQAVDedicated::fillServerStatus(SUVarValues& record)
{
  SimulationSystem::SServerStatus status;
  m_pSimulation->getServerStatus(status);
  std::string missionName = normalizeMissionPath(status.m_sMission);
  for (char separator : {'\\', '/'})
  {
    const std::size_t cut = missionName.rfind(separator);
    if (cut != std::string::npos)
      missionName = missionName.substr(cut + 1);
  }
  const std::string password = m_GameSettings.getText("password");
  record.set("serverName", status.m_sServerName);
  record.set("ip", status.m_sAddress);
  record.set("missionName", missionName);
  record.set("hmap", status.m_sHeightMap);
  record.set("missionType", status.m_iMissionType);
  record.set("spectator", 1);
  record.set("protected", password.empty() ? 0 : 1);
  record.set("password", password);
  record.set("port", status.m_iPort);
  record.set("serverState", status.m_iState);
  record.set("postMissionTime", m_iRotationDelay / 1000);
  record.set("downloaderPort", m_iDownloaderPort);
  record.set("fullMissionName", normalizeMissionPath(m_LoadBlock.m_sMissionPath));
  record.set("missionFlags", std::string(m_Difficulty.toText()));
  record.set("preset", int(m_Difficulty.m_Preset));
  record.set("missionCrc", CCRC::CalcFileCRC(m_LoadBlock.m_sMissionPath));
  record.set("currTotalClients", status.m_iClients);
  record.set("ranked", m_GameSettings.getInt("ranked", 0) != 0 ? 1 : 0);
  record.set("isDogfight", m_GameSettings.getText("isDogfight"));
  record.set("allowMouseJoy", m_GameSettings.getText("allowMouseJoy"));
}

void CQAVDedicated::uploadMissionLogPart(const SStructMessage& record)
{
  if (!m_pInetService)
    return;
  SUVarValues part;
  part.set("personageId", m_Account.m_sPersonageId);
  part.set("fileName", payloadText(record.m_pData, std::size_t(std::max(record.m_iSize, 0))));
  part.set("logPartId", record.m_iParam1);
  part.set("finalChunk", int(std::uint32_t(record.m_iParam2) >> 24));
  part.set("keepLog", CCommonRecord<int>("system\\keep_binary_log", 0).get());
  part.set("gameMode", 3);
  postToInet(18, part.getString());
}
