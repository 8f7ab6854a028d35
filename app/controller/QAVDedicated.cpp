/*
 * Runs the dedicated server's controller from start to end. init prepares the reader, folder,
 * modules and workers and then starts the controller thread, which logs in, loads a first mission
 * and repeats update. Each pass drains the window's inbox, handles simulation records and web
 * results, moves the rotation on and then sleeps until something is due or posted. The workers
 * must exist before the thread starts, and uninit stops the thread before releasing them. Once
 * m_sCannotServe holds a reason, no further mission is tried.
 */
#include "app/controller/QAVDedicated.h"

#include "app/controller/ControllerText.h"
#include "app/downloader/FileServer.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/common/PackageManager.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/input/InputInterface.h"
#include "interfaces/registry/ModuleLoader.h"
#include "interfaces/sound/SoundManager.h"
#include "interfaces/registry/CommonRecord.h"
#include "online/InetServiceThread.h"
#include "online/ServerKeepAlive.h"
#include "platform/Process.h"
#include "platform/WinTime.h"
#include "simulation/SimulationThread.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

using SimulationSystem::CSimulationThread;
using SimulationSystem::SServerBlock;

using namespace ControllerText;

namespace
{
constexpr const char* DATA_FOLDER = "../../data";
constexpr const char* INPUT_MODULE = "inputinterface.dll";
constexpr const char* SOUND_MODULE = "SoundEngine.dll";
// The module's buffer for the control-map path holds 511 characters.
constexpr std::size_t MAX_CONTROL_MAP_PATH = 511;

// An export of a module the loader has loaded, as the module's function type; null when there is
// none.
template <class F>
F moduleExport(const char* module, const char* name)
{
  REGISTRY::CModuleLoader* loader = REGISTRY::LOADER;
  // The module must have been loaded before, and the cast is unchecked: F has to match the
  // export's real signature.
  return reinterpret_cast<F>(loader->getExport(loader->getModule(module), name));
}

int sdsOrRecord(const CFGREADER& sds, const char* key, const char* path, int def)
{
  // A key in the SDS overrides the stored record, and def applies when neither has a value.
  if (sds.HasVar(key))
    return sds.GetVarInt(key, def);
  CCommonRecord<int> record(path, def);
  return record.get();
}
} // namespace

CQAVDedicated::CQAVDedicated(void* window) : m_pWindow(window)
{
  m_Difficulty.applyPreset(1);
  m_LoadBlock.m_iMode = 1;
  m_LoadBlock.m_iTrackSizeLimit = 500;
  copyText(m_LoadBlock.m_sTrackPath, sizeof(m_LoadBlock.m_sTrackPath), "track.trk");
}

CQAVDedicated::~CQAVDedicated()
{
  stopRun();
  // The sink captures this, so it must not outlive the controller.
  TVK::CDebugInfo::setLogSink(nullptr);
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
  // A longer line is cut at 2047 characters; log itself has no such limit.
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
  const std::pair<const char*, int> ports[] = {
    {"TCPPort", m_iTcpPort}, {"UDPPort", m_iUdpPort}, {"DownloaderPort", m_iDownloaderPort}};
  for (const auto& [key, port] : ports)
    if (port < 0 || port > 65535)
    {
      m_sCannotServe = std::string(key) + " = " + std::to_string(port) + " is not a port number (0 to 65535)";
      break;
    }
}

void CQAVDedicated::cannotServe(const std::string& reason)
{
  // Kept as well as reported: onBeginRun and updateServerState look at it before trying a load.
  m_sCannotServe = reason;
  log("!!! ERROR: " + reason);
  PostOutMessage(SRV_CANNOT_SERVE, reason.c_str(), std::int32_t(reason.size() + 1));
}

bool CQAVDedicated::init(const CFGREADER* reader)
{
  if (!reader)
    return false;
  // The data folder first: every relative path of the server (the SDS name included) must
  // resolve as it did for the window, so the reader is opened before the change.
  m_pSDSReader = new CFGREADER(reader->GetFileName());
  // Made absolute while the old folder is still current; startWorkers passes it to the file server
  // after the change.
  m_sSdsPath = std::filesystem::absolute(ToNativePath(reader->GetFileName())).string();
  SetCurrentFolder(DATA_FOLDER);
  log("=====\tDedicated server\t=====");
  // The flight model's reports reach the server log from the simulation thread.
  TVK::CDebugInfo::setLogSink([this](const std::string& line) { log(line); });
  REGISTRY::LOADER->init(m_sWorkingFolder.c_str());
  logf("\tModule loader in '%s'", m_sWorkingFolder.c_str());
  readNetworkSettings();
  reloadObjectConfigs();
  // The input interface and the sound manager come before startWorkers, which starts the one and
  // hands the other to the simulation.
  createInputInterface();
  createSoundManager();
  startWorkers();

  const CFGREADER& sds = *m_pSDSReader;
  m_bExternalIp = sds.GetVarInt("externalip", 0) != 0;
  m_bRanked = sds.GetVarInt("ranked", 0) != 0;
  m_iMaxClients = std::int16_t(readControllerMaxClients(sds));
  // The clamp keeps the value within 16 bits, so the cast cannot change it; -1 is the default when
  // the key is absent.
  m_iShutdownCount = std::int16_t(std::clamp(sds.GetVarInt("ShutdownLoads", -1), -1, 32767));

  log("Brief info:");
  logf("\tMax clients = %i", m_iMaxClients);
  logf("\tTCP: %d, UDP: %d, Downloader: %d, U/D Limits = %d/%d", m_iTcpPort, m_iUdpPort, m_iDownloaderPort,
       m_iDownloadLimit, m_iUploadLimit);
  if (m_iShutdownCount > 0)
    logf("\tShutdown load counter = %i", m_iShutdownCount);
  // Last, because the new thread uses the workers and settings prepared above.
  if (!startRun())
  {
    log("!!! ERROR: could not start the controller thread");
    return false;
  }
  return true;
}

void CQAVDedicated::createInputInterface()
{
  if (!REGISTRY::LOADER->loadLibrary(INPUT_MODULE))
  {
    logf("NOTICE: %s is not available, no input interface", INPUT_MODULE);
    return;
  }
  auto create = moduleExport<inputinterface::CreateFunction>(INPUT_MODULE, "create");
  m_pInput = create ? create() : nullptr;
  // The global and the member refer to the same object; releaseInputInterface clears both
  // together.
  inputinterface::g_InputInterface = m_pInput;
  if (!m_pInput)
  {
    logf("NOTICE: %s has no \"create\", no input interface", INPUT_MODULE);
    return;
  }
  m_pInput->setWindow(m_pWindow);
  // The map path is bounded as the module takes it.
  const std::string path = (".\\input\\" + m_sInputMap).substr(0, MAX_CONTROL_MAP_PATH);
  m_pInput->init(15, path.c_str());
  logf("\tInput interface created, control map '%s'", path.c_str());
}

void CQAVDedicated::createSoundManager()
{
  if (!REGISTRY::LOADER->loadLibrary(SOUND_MODULE))
  {
    logf("NOTICE: %s is not available, no sound manager", SOUND_MODULE);
    return;
  }
  auto create = moduleExport<SoundEngine::CreateFunction>(SOUND_MODULE, "createFake");
  SoundEngine::g_SoundManager = create ? create() : nullptr;
  if (!SoundEngine::g_SoundManager)
  {
    logf("NOTICE: %s has no \"createFake\", no sound manager", SOUND_MODULE);
    return;
  }
  SoundEngine::g_SoundManager->setup("", 0, true);
  log("\tSound manager created (silent)");
}

void CQAVDedicated::startWorkers()
{
  m_pSimulation = std::make_unique<CSimulationThread>(nullptr, false, true);
  m_pSimulation->startSimulation(SoundEngine::g_SoundManager, 1.0f);
  m_pSimulation->setModsFlag(m_iMods != 0);
  m_pSimulation->setReader(this);
  if (m_pInput)
    m_pInput->start();

  m_pInetService = std::make_unique<InetService::CInetServiceThread>();
  m_pInetService->initService();
  m_pInetService->setResultReader(this);
  m_pInetService->startService(2);
  if (m_pInetService->isOffline())
    log("NOTICE: no web service configured in master.cfg, working offline");
  // Without an interface there is nothing to make ready.
  if (m_pInput)
    m_pInput->activate();

  // init has made the data folder current: the downloader serves it and nothing above it,
  // and never the open description, wherever it lies.
  m_pDownloader = std::make_unique<nr_FileServer>(GetCurrentFolder(), std::vector<std::string>{m_sSdsPath});
  m_pDownloader->setRefusalSink([this](const std::string& line) { log(line); });
  m_pKeepAlive = std::make_unique<InetService::CServerKeepAlive>(m_pInetService.get());
}

void CQAVDedicated::reloadObjectConfigs()
{
  static const char* const PAIRS[][2] = {
    {"LuaScripts/WorldObjects/", "*.txt"}, {"graphics/Planes/", "*.txt"},     {"graphics/Planes/", "*.col"},
    {"graphics/Vehicles/", "*.txt"},       {"graphics/Vehicles/", "*.col"},   {"graphics/Ships/", "*.txt"},
    {"graphics/Ships/", "*.col"},          {"graphics/Characters/", "*.txt"}, {"graphics/Characters/", "*.col"},
    {"graphics/Characters/", "*.chr"}};
  // The pool is emptied and then filled with each file that matches the pairs. loadMission repeats
  // this before a load when system\reset_configs is set.
  CCFGPool::inst()->free();
  for (const auto& pair : PAIRS)
    for (const std::string& file : CPackageManager::inst()->find((std::string(pair[0]) + pair[1]).c_str()))
      CCFGPool::inst()->getConfig(file);
}

void CQAVDedicated::uninit()
{
  // update uses nearly everything released below, so the thread has to be gone first.
  stopRun();
  delete m_pSDSReader;
  m_pSDSReader = nullptr;
  if (m_pSimulation)
  {
    m_pSimulation->terminate();
    // No pass will read the simulation's queue any more, so the records left in it are taken out
    // and freed here.
    SStructMessageList rest;
    m_pSimulation->PeekOutMessages(rest);
    CAsyncMessageQueue::freeMessages(rest);
    m_pSimulation.reset();
  }
  TVK::CDebugInfo::setLogSink(nullptr);
  // Only after the simulation is gone, since it was given this manager at its start.
  releaseSoundManager();
  // The keep-alive holds a plain pointer to the web service and therefore goes before it.
  m_pKeepAlive.reset();
  if (m_pInetService)
  {
    m_pInetService->stopService();
    m_pInetService.reset();
  }
  m_pDownloader.reset();
  releaseInputInterface();
  // Closed after both releases above, because they look up their destroy functions in loaded
  // modules.
  REGISTRY::LOADER->close();
  log("\tModule loader closed");
  CCFGPool::inst()->free();
  log("=====\tServer uninit\t=====\n\n");
}

void CQAVDedicated::releaseSoundManager()
{
  SoundEngine::ISoundManager* manager = SoundEngine::g_SoundManager;
  if (!manager)
    return;
  manager->close();
  // The object goes back to the module that made it, through that module's own export, and not
  // through delete.
  if (auto destroy = moduleExport<SoundEngine::DestroyFunction>(SOUND_MODULE, "destroy"))
    destroy(manager);
  SoundEngine::g_SoundManager = nullptr;
  log("\tSound manager released");
}

void CQAVDedicated::releaseInputInterface()
{
  if (!m_pInput)
    return;
  m_pInput->close();
  auto destroy = moduleExport<inputinterface::DestroyFunction>(INPUT_MODULE, "destroy");
  if (inputinterface::g_InputInterface && destroy)
    destroy(inputinterface::g_InputInterface);
  inputinterface::g_InputInterface = nullptr;
  m_pInput = nullptr;
  log("\tInput interface released");
}

bool CQAVDedicated::onBeginRun()
{
  // A bad port found by readNetworkSettings is reported here, before any login or load.
  if (!m_sCannotServe.empty())
  {
    cannotServe(m_sCannotServe);
    return false;
  }
  if (!loginToWebService())
    return false;
  log("\tServer is being created");
  if (buildRotation(m_ServerBlock))
  {
    int n = int(m_Rotation.size());
    bool loaded = loadNextMission();
    // With 3 rows, at most 3 more tries follow the first. A stop request, a rotation whose rows
    // have all failed or a reason not to serve ends the loop earlier.
    while (!loaded && n > 0 && !isStopRequested() && !m_bRotationStopped && m_sCannotServe.empty())
    {
      --n;
      loaded = loadNextMission();
    }
  }
  return false;
}

bool CQAVDedicated::update()
{
  // The first round may only swap in what was posted since the last pass; left for the next
  // pass, it would sit out the whole wait.
  for (int round = 0; round < 2; ++round)
    while (const SThreadBufferMessage* message = getMessage())
      processMessage(message->m_iType, message->m_pBegin, std::uint32_t(message->size()));
  if (m_bLoggedIn)
  {
    // One time for the whole pass, so the clocks are all judged at the same moment.
    m_uPassMs = GetTickCount64();
    // The clocks start with the first pass after login, which makes each of them due at once.
    if (!m_bPaced)
    {
      m_PlayerListClock.start(m_uPassMs);
      m_StateTextClock.start(m_uPassMs);
      m_NotifyClock.start(m_uPassMs);
      m_bPaced = true;
    }
    postPlayerList();
    SStructMessageList records;
    if (m_pSimulation)
      m_pSimulation->PeekOutMessages(records);
    for (const SStructMessage& record : records)
      if (!processSimMessage(record))
        logf("Unhandled SIM thread message: %i", record.m_iType);
    if (m_pInetService)
    {
      // Results set aside by a wait come first: they arrived before the fresh ones.
      std::vector<InetService::SInetResult> results;
      // The swap leaves m_vDeferred empty, so a result set aside while these are handled waits for
      // the next pass instead of changing the list being walked.
      results.swap(m_vDeferred);
      std::vector<InetService::SInetResult> fresh;
      m_pInetService->peekResults(&fresh);
      results.insert(results.end(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
      for (const InetService::SInetResult& result : results)
        if (!processInetMessage(result))
          logf("Unhandled INET service message: %s",
               InetService::CInetServiceThread::describeInetResult(result.m_iRequest, result.m_iResult).c_str());
    }
    // After the messages, so that a state they change takes effect in this same pass.
    updateServerState(m_iServerState);
    // Handlers see the payloads only until here; whatever has to last must be copied, as the
    // player rows are.
    CAsyncMessageQueue::freeMessages(records);
  }
  waitForPost(secondsToNextPass());
  return true;
}

double CQAVDedicated::secondsToNextPass() const
{
  // Work that stays due (a rotation that cannot load) is retried every 10 ms; a wake source
  // missed would cost at most a second.
  constexpr std::uint64_t SHORTEST_MS = 10;
  constexpr std::uint64_t LONGEST_MS = 1000;
  if (!m_bLoggedIn)
    return double(LONGEST_MS) / 1000.0;
  // Returned without the shortest wait below, because these results are already here.
  if (!m_vDeferred.empty())
    return 0.0;
  const std::uint64_t now = GetTickCount64();
  std::uint64_t wait = std::min({m_PlayerListClock.msUntilDue(now), m_StateTextClock.msUntilDue(now),
                                 m_NotifyClock.msUntilDue(now), LONGEST_MS});
  if (m_iServerState == SS_ROTATION && m_sCannotServe.empty())
  {
    // The next load comes on the first pass after the delay.
    const std::uint32_t waited = GetTickCount() - m_uRotationWaitStart;
    const std::uint32_t delay = std::uint32_t(m_iRotationDelay);
    // updateServerState wants strictly more than the delay, hence the + 1: with a delay of 5000
    // and 4980 waited, the wait is 21 ms. Once the delay has passed it is 0, which the last line
    // raises to 10.
    wait = std::min<std::uint64_t>(wait, waited <= delay ? delay - waited + 1 : 0);
  }
  return double(std::max(wait, SHORTEST_MS)) / 1000.0;
}

bool CQAVDedicated::onEndRun()
{
  // Without a login no mission was loaded and nothing was registered, so there is nothing to undo.
  if (!m_bLoggedIn)
    return false;
  stopMission();
  if (m_iRegistrations != 0)
  {
    if (m_pKeepAlive)
      m_pKeepAlive->stopRun();
    if (m_pInetService)
      m_pInetService->postMessage(47, 0, nullptr);
    // Back to zero, so a later run would register the server again.
    m_iRegistrations = 0;
  }
  return false;
}

void CQAVDedicated::setServerState(std::int32_t state)
{
  // The hook runs before the field changes and only on a real change; setting SS_ROTATION twice
  // does not restart the wait.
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
  // A period that ends outside a running mission notifies nobody.
  const bool notify = m_NotifyClock.take(m_uPassMs);
  if (state == SS_RUNNING)
  {
    if (notify)
      notifyMasterServer();
  }
  else if (state == SS_ROTATION)
  {
    // The order of the tests matters: loadNextMission runs only once the delay has passed. If it
    // fails it leaves the state idle, so setting SS_ROTATION below begins a full new delay. A
    // stopped rotation stays idle.
    if (m_sCannotServe.empty() && std::uint32_t(m_iRotationDelay) < GetTickCount() - m_uRotationWaitStart &&
        !loadNextMission() && !m_bRotationStopped)
      setServerState(SS_ROTATION);
  }
}
