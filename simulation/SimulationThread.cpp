/*
 * Runs one world on its own thread and lets other threads steer it through an atomic command word.
 * A requester copies its parameter block, clears the result and stores the word last; the loop in
 * run handles the inbox, acts on the word, and then waits until a post or the next due time.
 * Finished commands put the word back to idle, which is what the requester polls for. Setters use
 * the same word for a short pause: they park the loop in idle, change the shared fields and put
 * the former word back. The constructor also installs the callbacks through which turrets,
 * searchlights and the damage step reach their world, and the teardown ends the thread before it
 * releases what the loop uses.
 */
#include "simulation/SimulationThread.h"

#include "collision/AnimationLibrary.h"
#include "effects/batch/BatchFactory.h"
#include "effects/scenery/SightWorld.h"
#include "interfaces/common/CRC.h"
#include "objects/GameObjectFactory.h"
#include "objects/PhysicsBody.h"
#include "objects/VehicleMaintenance.h"
#include "objects/ViewEffects.h"
#include "platform/MessageBox.h"
#include "platform/WinTime.h"
#include "cameras/CameraSystem.h"
#include "interfaces/mission/Mission.h"
#include "mission/GameMission.h"
#include "recording/MissionLogs.h"
#include "recording/tracks/RecorderFactory.h"
#include "script/game/ExpressionMan.h"
#include "simulation/ContactCache.h"
#include "simulation/GridDB.h"
#include "simulation/LibraryCalls.h"
#include "simulation/ParForJob.h"
#include "simulation/SoundTick.h"
#include "simulation/WorldLogHost.h"
#include "turrets/Turret.h"
#include "turrets/TurretCrewState.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace SimulationSystem
{
namespace
{
// The normal preset: what the controller's first difficulty record will hold.
constexpr std::uint8_t DEFAULT_SWITCHES[SDifficultySettings::kSwitchCount] = {
  1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1};
// Index into the switch array. setDifficulty forces this entry to 1 when fast time is allowed; the
// defaults above already hold 1 there.
constexpr int AUTOPILOT_SWITCH = 11;
// The mission message of a turret report.
constexpr std::int32_t GMM_TURRET_REPORT = 47;

// The world's grid: 500 m cells over 0 to 600,500 m in x and z.
constexpr double GRID_CELL_SIZE = 500.0;
constexpr int GRID_CAPACITY = 8000;
constexpr float GRID_ORIGIN = 500.0f;
constexpr float GRID_CORNER = 600000.0f;

// Highest first: an unprivileged process keeps the best nice value it may have.
void raiseThreadPriority()
{
  // On Linux setpriority accepts a thread id and then changes that thread alone; the process id
  // would name the main thread instead.
  pid_t thread = pid_t(syscall(SYS_gettid));
  // Stops at the first value the system accepts. With a nice limit of 30 the floor is 20 - 30 =
  // -10, so the ten calls from -20 to -11 fail and -10 is kept. When every call is refused the
  // thread keeps the value it had.
  for (int nice = -20; nice < 0; ++nice)
  {
    if (setpriority(PRIO_PROCESS, id_t(thread), nice) == 0)
      return;
  }
}

// A turret crew's phrase: to everyone, now, without variables.
void sendTurretPhrase(IObjectWorld* world, const char* phrase, std::int32_t speaker)
{
  // A world of another class fails the cast and the phrase is dropped silently. The first -1 is
  // the recipient, 0 the room for everybody, the second -1 the unused room key.
  if (auto* thread = dynamic_cast<CSimulationThread*>(world))
    thread->sendRadioMessage(phrase, speaker, -1, nullptr, 0, -1, nullptr, false);
}

// The maintenance search of the damage step, which runs on the body workers.
void collectGridBodies(IObjectWorld* world, double x, double z, CQuickVector<CPhysicsBody*>& out)
{
  // Cleared before the cast, so a foreign world or a missing grid yields an empty list and not the
  // bodies of an earlier search.
  out.clear();
  auto* thread = dynamic_cast<CSimulationThread*>(world);
  if (thread && thread->getGridDB())
    thread->collectBodiesNear(x, z, out, ~0u);
}

// A turret whose crew record arrived: the mission's turret report goes to the mission's owner.
void sendTurretStatus(IObjectWorld* world, std::int32_t turretId)
{
  auto* thread = dynamic_cast<CSimulationThread*>(world);
  CGameMission* mission = thread ? thread->getMission() : nullptr;
  if (!mission)
    return;
  std::vector<std::uint8_t> report;
  mission->writeTurretReport(turretId, report);
  // An empty report is the sign that there is nothing to tell about this turret, so no message
  // goes out.
  if (report.empty())
    return;
  SStructMessage message;
  message.m_iType = GMM_TURRET_REPORT;
  // The message only borrows the vector's buffer, so the report has to stay alive and unchanged
  // until sendMissionMessage returns.
  message.m_pData = report.data();
  message.m_iSize = std::int32_t(report.size());
  mission->sendMissionMessage(mission->ownerIndex(), message);
}

// What searchlights and spotters ask of the world they are in.
class CSightServices : public ISightWorld
{
public:
  float getTargetVisibility(IObjectWorld* world, CPhysicsBody* observer, CPhysicsBody* target) override
  {
    auto* thread = dynamic_cast<CSimulationThread*>(world);
    // Outside a simulation thread's world the target counts as not visible at all, whereas
    // isSkyOccluded answers false there.
    return thread ? thread->getTargetVisibility(observer, target, thread->getSimTime()) : 0.0f;
  }
  bool isSkyOccluded(IObjectWorld* world, CPhysicsBody* observer, CPhysicsBody* target) override
  {
    auto* thread = dynamic_cast<CSimulationThread*>(world);
    return thread && thread->isSkyOccluded(observer, target, thread->getSimTime());
  }
  float getSeasonFactor(IObjectWorld* world) override
  {
    auto* thread = dynamic_cast<CSimulationThread*>(world);
    const CGameMission* mission = thread ? thread->getMission() : nullptr;
    // Without a mission the factor is 0, the same value a foreign world gets.
    return mission ? mission->getSeasonFactor() : 0.0f;
  }
  void sendRadio(IObjectWorld* world, const char* name, std::int32_t speaker, std::int32_t recipient,
                 const std::array<double, 4>& vector) override
  {
    if (auto* thread = dynamic_cast<CSimulationThread*>(world))
      thread->sendRadioMessage(name, speaker, recipient, &vector, 0, -1, nullptr, false);
  }
  void registerSpotter(IObjectWorld* world, std::int32_t carrier, std::int32_t spotter) override
  {
    auto* thread = dynamic_cast<CSimulationThread*>(world);
    if (CGameMission* mission = thread ? thread->getMission() : nullptr)
      mission->registerSpotter(carrier, spotter);
  }
};
// Holds no state, because each call names its world, so one instance serves several worlds. Its
// static lifetime keeps the address given to setSightWorld valid.
CSightServices s_SightServices;
} // namespace

// The callbacks are free functions without a bound object: they find their thread by casting the
// world argument. Nothing here starts the thread; startSimulation does that once the remaining
// parts exist.
CSimulationThread::CSimulationThread(void* soundHandle, bool unrestricted, bool dedicated)
  : CThreadBuffer(INBOX_SIZE)
  , m_Dedicated(dedicated ? 1 : 0)
  , m_SoundHandle(soundHandle)
  , m_FastTimeAllowed(unrestricted ? 1 : 0)
{
  setTurretRadioSender(&sendTurretPhrase);
  setBodiesNearSearch(&collectGridBodies);
  setTurretReportSender(&sendTurretStatus);
  setSightWorld(&s_SightServices);
  std::strcpy(m_MissionRecord.m_sTrackPath, "track.trk");
  m_MissionRecord.m_iMode = 1;
  m_MissionRecord.m_iTrackSizeLimit = 500;
  std::memcpy(m_Difficulty.m_Switches, DEFAULT_SWITCHES, sizeof(DEFAULT_SWITCHES));
  m_Difficulty.m_Preset = 1;
  m_Difficulty.m_PointsPerRound = 500;
  m_Difficulty.m_RoundsPerMission = 1;
  m_PlayerInput = createInputBuffer();
  m_ToolInput = createInputBuffer();
  m_ScriptMan = new CExpressionMan(!unrestricted);
  m_GridDB = new CGridDB;
  m_GridDB->build(GRID_CELL_SIZE, GRID_CAPACITY, GRID_ORIGIN, GRID_ORIGIN, GRID_CORNER, GRID_CORNER);
  m_ContactCache = new ContactCache(m_CrtRandom);
}

IExpressionMan* CSimulationThread::getScriptMan() const
{
  return m_ScriptMan;
}

void CSimulationThread::loadScripts()
{
  // Reset at each load, because closeMissionScripts reads the flag to decide whether exp.log may
  // be rewritten.
  m_ScriptBuildErrors = 0;
  if (!m_ScriptMan)
    return;
  // A server that compiles starts every mission from the sources.
  if (isFastTimeAllowed())
    m_ScriptMan->clearModules();
  // Without a factory the list stays empty, and the preload and the flush of build messages still
  // run.
  std::vector<std::string> paths;
  if (m_Factory)
    for (const auto& [typeId, path] : m_Factory->getTypePaths())
      paths.push_back(path);
  m_ScriptMan->preloadScripts(paths);
  std::string messages;
  if (!m_ScriptMan->flushBuildMessages(&messages))
    return;
  m_ScriptBuildErrors = 1;
  const std::string text = "Errors during scripts build (exp.log)..\n" + messages;
  // The size counts one byte more than the text, so the terminating NUL travels with it.
  PostOutMessage(SCRIPT_TEXT_MESSAGE, text.c_str(), std::int32_t(text.size() + 1));
}

// The order of the tests matters: flushErrors comes before the dedicated check, so a dedicated
// server still writes its log and only the message box is left out.
void CSimulationThread::closeMissionScripts()
{
  // The log is rewritten unless it already holds this mission's build errors.
  if (m_ScriptMan && m_ScriptMan->flushErrors(m_ScriptBuildErrors == 0) && !isDedicated())
    MessageBox("Errors found in expressions\nSee exp.log", std::string(), MB_OK);
}

// The order is fixed: first the thread, so that nothing below runs beside the loop, then the
// mission, whose bodies use the collision library, and then the network.
CSimulationThread::~CSimulationThread()
{
  // The thread base would cancel a running thread; end it the orderly way instead.
  if (m_bStarted)
    terminate();
  if (m_MissionManager)
  {
    closeMission();
    Collision::CAnimationLibrary::instance().clear();
  }
  // The hub and the client end before the delegates and the reply functors are released further
  // down, since those are what the network side calls back into.
  releaseNetwork();
  delete m_ScriptMan;
  delete m_ContactCache;
  delete m_GridDB;
  m_NetDelegates.clear();
  deleteInputBuffer(m_ToolInput);
  deleteInputBuffer(m_PlayerInput);
  delete m_MissionLogs;
  delete m_MissionNameReply;
  delete m_MissionCrcReply;
  // Collision templates outlive the world; none may keep pointing at it.
  Collision::CAnimationLibrary::instance().forgetOutliner(this);
}

// Each helper is made only when its pointer is null, so parts left from an earlier start are kept.
// terminate sets the pointers it releases to null for the same reason.
bool CSimulationThread::startSimulation(SoundEngine::ISoundManager* soundManager, float aspectFactor)
{
  m_SoundManager = soundManager;
  m_fAspectFactor = aspectFactor;
  if (!m_TrackRecorder)
    m_TrackRecorder = new CRecorderFactorySimTac(this);
  if (!m_CameraRecorder)
    m_CameraRecorder = new CRecorderFactoryCameras(this);
  if (!m_CameraPlayer)
    m_CameraPlayer = new CRecorderFactoryCameras(this);
  if (!m_ViewEffects)
    m_ViewEffects = new CViewEffects(this);
  // terminate leaves this object in place; the destructor deletes it.
  if (!m_MissionLogs)
    m_MissionLogs = new CMissionLogs(std::make_unique<CWorldLogHost>(this));
  m_Command.store(SCMD_IDLE, std::memory_order_release);
  // Everything the loop reads is set before the thread exists.
  m_StepLength = FRAME_STEP;
  // Paired with timeEndPeriod in terminate, which runs only when m_bStarted is set.
  timeBeginPeriod(1);
  m_SoundClockStart = now();
  if (m_SoundManager && !m_InterfaceSound)
    m_InterfaceSound = getInterfaceSound(m_SoundManager, "LuaScripts\\Sound\\Interface.cfg");
  if (!m_bStarted)
  {
    // Set before start, as terminate and the destructor rely on it to know that there is a thread
    // to join.
    m_bStarted = true;
    start();
  }
  Sleep(100);
  // A command written before the loop runs would be overwritten by its first store.
  while (!m_bLoopStarted.load(std::memory_order_acquire) && isRunning())
    Sleep(1);
  return true;
}

// Also works when no thread was started: the wait ends at once, the join is skipped, and the
// helpers are still released.
bool CSimulationThread::terminate()
{
  clearSizeAndResult();
  m_Command.store(SCMD_TERMINATE, std::memory_order_release);
  wake();
  // Never cancelled: the loop ends by itself and must take the worker pool down.
  while (isRunning())
    Sleep(10);
  if (m_bStarted)
  {
    // Joined although the thread has already stopped running. Only then may the view effects, the
    // sound object and the recorders go, since the loop can use them up to its last pass.
    join();
    m_bStarted = false;
    timeEndPeriod(1);
  }
  delete m_ViewEffects;
  m_ViewEffects = nullptr;
  releaseSoundObject(m_SoundManager, m_InterfaceSound);
  m_InterfaceSound = nullptr;
  deleteRecorders();
  // An open mission's bodies still hold shapes of the library: the world's end clears it after them.
  if (!m_MissionManager)
    Collision::CAnimationLibrary::instance().clear();
  return true;
}

// Nulling each pointer lets a later start make the recorders again and turns a second call into a
// no-op.
void CSimulationThread::deleteRecorders()
{
  delete m_TrackRecorder;
  m_TrackRecorder = nullptr;
  delete m_CameraRecorder;
  m_CameraRecorder = nullptr;
  delete m_CameraPlayer;
  m_CameraPlayer = nullptr;
}

// The thread ids and the worker pool are set before m_bLoopStarted is stored with release order.
// startSimulation loads that flag with acquire order, so it sees all of them when its wait ends.
void CSimulationThread::run()
{
  raiseThreadPriority();
  // Fifteen characters at most: the rest would be cut.
  SetCurrentThreadName("Simulation");
  SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED);
  m_Command.store(SCMD_IDLE, std::memory_order_release);
  std::uint32_t id = GetCurrentThreadId();
  m_OwnThreadId.store(id, std::memory_order_relaxed);
  m_SimThreadId.store(id, std::memory_order_relaxed);
  m_Workers = new CParForJob<CPhysicsBody*>();
  m_Workers->createWorkers(&updateBodyJob, nullptr, nullptr, nullptr, WORKERS_WANTED);
  m_bLoopStarted.store(true, std::memory_order_release);
  // The word is tested after the pass and the wait, so at least one pass runs. A terminate request
  // wakes the wait and is noticed without a further pass.
  do
  {
    processState();
    // Posts and command words end the wait at once; nothing else is due before it ends.
    waitForPost(secondsUntilDue());
  } while (m_Command.load(std::memory_order_acquire) != SCMD_TERMINATE);
  SetThreadExecutionState(ES_CONTINUOUS);
  // The pool is taken down by the thread that made it. The null pointer then makes
  // updateBodiesInParallel do nothing.
  delete m_Workers;
  m_Workers = nullptr;
  m_bLoopStarted.store(false, std::memory_order_release);
}

void CSimulationThread::processState()
{
  processMessages();
  // Loaded once, so the whole switch acts on one value even if a requester writes a new word
  // meanwhile.
  std::int32_t command = m_Command.load(std::memory_order_acquire);
  switch (command)
  {
  case SCMD_IDLE:
    soundTick();
    break;
  case SCMD_START:
    startMission();
    clearSizeAndResult();
    // Stored only after startMission has returned, so requestStartMission, which waits for this
    // word, comes back when the start hook has already run.
    m_Command.store(SCMD_RUNNING, std::memory_order_release);
    break;
  case SCMD_RUNNING:
    runFrames();
    break;
  case SCMD_PAUSE:
    // This is the answer to beginPause: the pause word lasts one pass, and the idle word after it
    // stops the frames until endPause.
    clearSizeAndResult();
    m_Command.store(SCMD_IDLE, std::memory_order_release);
    break;
  case SCMD_STOP:
  {
    std::int32_t parameter = 0;
    // The parameter is the first four bytes of the block; copying them avoids reading an integer
    // through a byte pointer.
    std::memcpy(&parameter, m_Params, sizeof(parameter));
    if (m_Mission)
      sendMissionStop(parameter);
    clearSizeAndResult();
    m_Command.store(SCMD_IDLE, std::memory_order_release);
    break;
  }
  case SCMD_NOP:
    // Does nothing but answer 1, which tells the requester that the loop has reached the word.
    finishCommand(1);
    break;
  case SCMD_LOAD_MISSION:
  case SCMD_CLOSE_MISSION:
  case SCMD_SERVER_START:
  case SCMD_CLIENT_INIT:
  case SCMD_SERVER_STOP:
  case SCMD_CLIENT_UNINIT:
  case SCMD_CONNECT:
  case SCMD_DISCONNECT:
    // The requesters of these commands wait for the idle word, and those that look at the result
    // take 1 as success, so a handler has to finish with both.
    processPendingCommand(command);
    break;
  default:
    // 6 ends the loop; 10, 15 and unknown words stay as they are.
    break;
  }
  // The batch records' sounds follow them once per state step.
  if (m_BatchFactory)
    m_BatchFactory->updateSounds();
}

void CSimulationThread::processMessages()
{
  // The first round may only swap in what was posted since the last pass.
  for (int round = 0; round < 2; ++round)
  {
    while (const SThreadBufferMessage* message = getMessage())
      handleInboxMessage(*message);
  }
}

// The handlers are asked in turn and the first that returns true takes the message. The answer of
// the last one is ignored, so an id nobody knows is dropped.
void CSimulationThread::handleInboxMessage(const SThreadBufferMessage& message)
{
  if (!handleNetworkMessage(message) && !handleFrameMessage(message) && !handleMissionMessage(message) &&
      !handleChatMessage(message) && !handleLocalMessage(message))
    handleLogMessage(message);
}

// Only a single-player start mutes the sound. The frame clock is reset with or without a mission;
// the hook needs one.
void CSimulationThread::startMission()
{
  if (m_NetMode == SNM_SINGLE)
    muteSoundManager(m_SoundManager);
  resetFrameClock();
  if (m_Mission)
    callMissionStartHook();
}

void CSimulationThread::soundTick()
{
  const std::int32_t tick = soundTickAt(now() - m_SoundClockStart);
  // Compares counts, not durations: if a slow pass moves the count from 7 to 10, the sound manager
  // gets one tick of the fixed step and not three.
  if (tick == m_LastSoundTick)
    return;
  m_LastSoundTick = tick;
  soundManagerTick(m_SoundManager, float(STEP_LENGTH));
}

// Relaxed stores are enough because each caller then stores the command word with release order,
// which publishes both values.
void CSimulationThread::clearSizeAndResult()
{
  m_ParamSize.store(0, std::memory_order_relaxed);
  m_Result.store(0, std::memory_order_relaxed);
}

void CSimulationThread::finishCommand(std::int32_t result)
{
  // The result is visible before the word that releases the requester.
  m_Result.store(result, std::memory_order_relaxed);
  m_Command.store(SCMD_IDLE, std::memory_order_release);
}

// Blocks without a timeout. It must not be called on the simulation thread, whose own passes move
// the word on: it would wait for itself.
int CSimulationThread::requestCommand(int command, const void* block, int size, int waitFor)
{
  writeCommand(command, block, size);
  return waitForCommand(waitFor);
}

void CSimulationThread::writeCommand(int command, const void* block, int size)
{
  // Without a block, the bytes of an earlier command stay in m_Params.
  if (block && size > 0)
    std::memcpy(m_Params, block, std::size_t(size < PARAMS_SIZE ? size : PARAMS_SIZE));
  m_ParamSize.store(size, std::memory_order_relaxed);
  m_Result.store(0, std::memory_order_relaxed);
  // Has to be the last store: the loop's acquire load of this word is what makes the block, the
  // size and the cleared result visible to it.
  m_Command.store(command, std::memory_order_release);
  wake();
}

int CSimulationThread::waitForCommand(int value)
{
  // Polls every millisecond for this exact value, so a word that is passed through quickly can be
  // missed. Wait only for one in which the loop comes to rest.
  while (m_Command.load(std::memory_order_acquire) != value)
    Sleep(1);
  return m_Result.load(std::memory_order_acquire);
}

bool CSimulationThread::requestLoadMission(const SMissionRecord* record)
{
  return requestCommand(SCMD_LOAD_MISSION, record, int(sizeof(SMissionRecord))) == 1;
}

void CSimulationThread::requestStopMission()
{
  requestCommand(SCMD_CLOSE_MISSION, nullptr, 0);
}

void CSimulationThread::requestStartMission()
{
  std::int32_t command = m_Command.load(std::memory_order_acquire);
  // A mission that is starting or running is left alone; writing the start word again would reset
  // its clock and call the start hook a second time.
  if (command == SCMD_START || command == SCMD_RUNNING)
    return;
  resumeInputSources();
  pushVoiceAddresses();
  // Waits for the running word, because a successful start does not go back to idle as the other
  // requests do.
  requestCommand(SCMD_START, nullptr, 0, SCMD_RUNNING);
}

bool CSimulationThread::requestServerStart(const SServerBlock* block)
{
  return requestCommand(SCMD_SERVER_START, block, int(sizeof(SServerBlock))) == 1;
}

bool CSimulationThread::requestClientInit()
{
  return requestCommand(SCMD_CLIENT_INIT, nullptr, 0) == 1;
}

bool CSimulationThread::requestServerStop()
{
  return requestCommand(SCMD_SERVER_STOP, nullptr, 0) == 1;
}

bool CSimulationThread::requestClientUninit()
{
  return requestCommand(SCMD_CLIENT_UNINIT, nullptr, 0) == 1;
}

bool CSimulationThread::requestConnect(const SConnectRecord* record)
{
  return requestCommand(SCMD_CONNECT, record, int(sizeof(SConnectRecord))) == 1;
}

bool CSimulationThread::requestDisconnect()
{
  return requestCommand(SCMD_DISCONNECT, nullptr, 0) == 1;
}

void CSimulationThread::requestHalt()
{
  // The saved word is dropped on purpose, so the world stays idle until requestStartMission, which
  // also resumes the input sources.
  suspendInputSources();
  beginPause();
}

void CSimulationThread::leaveMission()
{
  // The mission is told about the quit while no frame runs. A client skips the notice but still
  // goes through the pause.
  int saved = beginPause();
  if (m_NetMode != SNM_CLIENT)
    notifyMissionOfLocalQuit();
  endPause(saved);
}

// With a running world the word goes from 4 to 5, the loop turns it into 0, and the caller gets 4
// back for endPause. The pause stops frames only: idle passes still handle the inbox and tick the
// sound.
int CSimulationThread::beginPause()
{
  int saved = m_Command.load(std::memory_order_acquire);
  clearSizeAndResult();
  m_Command.store(SCMD_PAUSE, std::memory_order_release);
  wake();
  waitForCommand(SCMD_IDLE);
  return saved;
}

void CSimulationThread::endPause(int savedCommand)
{
  clearSizeAndResult();
  // A saved running word goes back directly, without the start word, so the frame clock is not
  // reset and the start hook does not run again.
  m_Command.store(savedCommand, std::memory_order_release);
  wake();
}

// Text that does not fit is replaced by an empty string, not cut. In the 37 bytes of m_UserId, 36
// characters fit with their NUL, while 37 leave it empty and return false. Null counts as empty
// text and returns true. The target needs at least one byte.
bool CSimulationThread::copyLimited(char* target, std::size_t size, const char* text)
{
  std::size_t length = text ? std::strlen(text) : 0;
  if (length >= size)
  {
    target[0] = 0;
    return false;
  }
  std::memcpy(target, text ? text : "", length + 1);
  return true;
}

void CSimulationThread::setUserId(const char* text)
{
  // The user id is changed between two frames, so a running frame cannot read it half written.
  int saved = beginPause();
  copyLimited(m_UserId, sizeof(m_UserId), text);
  endPause(saved);
}

void CSimulationThread::setPersonageNick(const char* text)
{
  int saved = beginPause();
  copyLimited(m_PersonageNick, sizeof(m_PersonageNick), text);
  endPause(saved);
}

void CSimulationThread::setPersonageId(const char* text)
{
  int saved = beginPause();
  copyLimited(m_PersonageId, sizeof(m_PersonageId), text);
  endPause(saved);
}

void CSimulationThread::setModsFlag(bool flag)
{
  int saved = beginPause();
  m_ModsFlag = flag ? 1 : 0;
  endPause(saved);
}

void CSimulationThread::setServerSettings(const SServerDesc& rules)
{
  int saved = beginPause();
  m_ServerRules = rules;
  endPause(saved);
}

// Copies just the fields a dogfight mission needs, so the caller's copy does not follow a later
// setServerSettings.
SDogfightRules CSimulationThread::getDogfightRules() const
{
  SDogfightRules rules;
  rules.m_iPenaltyDeaths = m_ServerRules.m_iPenaltyDeaths;
  rules.m_iPenaltyTimeout = m_ServerRules.m_iPenaltyTimeout;
  rules.m_iRespawnTimeout = m_ServerRules.m_iRespawnTimeout;
  rules.m_iCoalitionChangeTimeout = m_ServerRules.m_iCoalitionChangeTimeout;
  rules.m_iMissionEndTimeout = m_ServerRules.m_iMissionEndTimeout;
  rules.m_iRoundsPerMission = m_ServerRules.m_iRoundsPerMission;
  rules.m_iRoundTime = m_ServerRules.m_iRoundTime;
  rules.m_iCtfQuorum = m_ServerRules.m_iCtfQuorum;
  rules.m_bCoalitionsBalancer = m_ServerRules.m_bCoalitionsBalancer;
  return rules;
}

void CSimulationThread::setDifficulty(const SDifficultySettings& difficulty)
{
  int saved = beginPause();
  m_Difficulty = difficulty;
  // Applied after the copy, which would otherwise overwrite the forced switch.
  if (m_FastTimeAllowed)
    m_Difficulty.m_Switches[AUTOPILOT_SWITCH] = 1;
  endPause(saved);
}

void CSimulationThread::updateBodiesInParallel(const CBodyList& bodies)
{
  // Before run has made the pool and after it has deleted it, the bodies are not stepped at all.
  if (bodies.empty() || !m_Workers)
    return;
  // The pool gets a raw pointer into the list, so the list must not grow, shrink or be reordered
  // while the workers use it.
  m_Workers->dispatch(bodies.data(), bodies.size());
}

// The job receives the address of a list entry, hence the double pointer. Each body advances by
// the fixed frame step.
void CSimulationThread::updateBodyJob(CPhysicsBody** body)
{
  (*body)->update(FRAME_STEP);
}

SNetBuffer* CSimulationThread::replyMissionName()
{
  // Room for the path, its NUL and the CRC.
  constexpr std::size_t MAX_PATH_LENGTH = 65520;
  const char* path = m_MissionRecord.m_sMissionPath;
  // Bounded by the field's size less one, so a path that fills the field without a NUL still ends
  // inside it.
  std::size_t length = strnlen(path, sizeof(m_MissionRecord.m_sMissionPath) - 1);
  if (length > MAX_PATH_LENGTH)
    length = MAX_PATH_LENGTH;
  std::string name(path, length);
  // Computed from the file at each call, while replyMissionCrc returns the value kept in the
  // mission record.
  std::uint32_t crc = CCRC::CalcFileCRC(name.c_str());
  std::memcpy(m_ReplyBuffer.m_Data, name.c_str(), length + 1);
  for (int i = 0; i < 4; ++i)
    m_ReplyBuffer.m_Data[length + 1 + std::size_t(i)] = std::uint8_t(crc >> (8 * i));
  // For a path of 5 characters, bytes 0 to 4 hold the path, 5 the NUL and 6 to 9 the CRC, 10 in
  // all. The longest path gives 65520 + 1 + 4 = 65525, which still fits the 16-bit length.
  m_ReplyBuffer.m_uLength = std::uint16_t(length + 1 + 4);
  return &m_ReplyBuffer;
}

SNetBuffer* CSimulationThread::replyMissionCrc()
{
  // The lowest byte goes first: 0x12345678 becomes 78 56 34 12. Both replies share m_ReplyBuffer,
  // so the next reply overwrites this one.
  std::uint32_t crc = m_MissionRecord.m_uMissionCrc;
  for (int i = 0; i < 4; ++i)
    m_ReplyBuffer.m_Data[i] = std::uint8_t(crc >> (8 * i));
  m_ReplyBuffer.m_uLength = 4;
  return &m_ReplyBuffer;
}

// The stored id is 0 until run sets it, so before that no thread counts as the simulation thread.
bool CSimulationThread::isSimulationThread() const
{
  return GetCurrentThreadId() == m_SimThreadId.load(std::memory_order_relaxed);
}

const CSimulationThread::CBodyList& CSimulationThread::getBodies()
{
  if (!isSimulationThread())
    return m_NoBodies;
  // Closes the holes that removals left before the list is handed out. This moves entries, which
  // is why other threads get an empty list instead of this one.
  compactWorldLists();
  return m_Bodies;
}

} // namespace SimulationSystem
