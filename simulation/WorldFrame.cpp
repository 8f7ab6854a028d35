// The world frame: the clock that decides when a frame is due, one frame of 0.02 simulated
// seconds, the wall-clock frame length, the pause, and the frame's reports to the controller.
#include "simulation/SimulationThread.h"

#include "cameras/CameraSystem.h"
#include "effects/batch/BatchFactory.h"
#include "simulation/BatchLock.h"
#include "effects/batch/BatchHandler.h"
#include "effects/ordnance/Ballistics.h"
#include "effects/ordnance/ClusterBallistics.h"
#include "effects/ordnance/Rocket.h"
#include "mission/GameMission.h"
#include "objects/GameObject.h"
#include "objects/GameObjectFactory.h"
#include "objects/PhysicsBody.h"
#include "objects/ViewEffects.h"
#include "recording/tracks/RecorderFactory.h"
#include "simulation/BodyDispatch.h"
#include "simulation/CameraInputs.h"
#include "simulation/LibraryCalls.h"
#include "simulation/ParForJob.h"
#include "simulation/SoundTick.h"
#include "interfaces/net/Client.h"
#include "interfaces/net/ServerThread.h"
#include "interfaces/sound/SoundManager.h"

#include <OpenThreads/ScopedLock>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <type_traits>

namespace SimulationSystem
{
namespace
{
constexpr int PLAYBACK_READS = 26;
// Ticks before the seek target that are simulated, not only replayed.
constexpr int PLAYBACK_SIMULATED_TICKS = 3;
constexpr std::int16_t PAUSED = 3;
// A single world pauses itself 2.5 simulated seconds after the start.
constexpr std::int32_t AUTO_PAUSE_FRAME = 125;
constexpr int DEBRIS_LIMIT = 60;
constexpr double CONTROL_VALUE_LIFE = 1.0;
constexpr const char* PILOT_BANK = "allsounds/all_no_pilot";
constexpr const char* COCKPIT_BANK = "allsounds/cockpit_fx";
// The time-control input buffer advances by one per pass.
constexpr float TOOL_INPUT_STEP = 1.0f;

constexpr std::int32_t IN_TOGGLE_PAUSE = 14;
constexpr std::int32_t IN_TIME_LIMIT = 50;
constexpr std::int32_t OUT_TIMINGS = 35;
constexpr std::int32_t OUT_TRACK_LIMIT = 47;
constexpr std::int32_t OUT_CONTROL_VALUE = 59;
constexpr std::int32_t OUT_ERROR = 72;

// Frames a server with nobody in its mission runs back to back per wake.
constexpr std::int64_t UNWATCHED_BURST_FRAMES = 5;
// The store pass asks for the lines of the store this far ahead.
constexpr int STORE_STEP_AHEAD = 4;

// The first slot from this one on, below the answered ones, that the store pass did not step;
// the answered count when there is none.
int firstUnstepped(const CQuickVector<std::uint8_t>& stepped, int from, int answered)
{
  if (from >= answered)
    return answered;
  const std::uint8_t* slots = stepped.data();
  const void* found = std::memchr(slots + from, 0, std::size_t(answered - from));
  return found ? int(static_cast<const std::uint8_t*>(found) - slots) : answered;
}

// Whether the body at slot i took this frame's step alone: the store pass's byte for the slots it
// answered, the body's own flag after them.
bool wasSteppedAlone(const std::uint8_t* slots, int answered, int i, const CPhysicsBody& body)
{
  return i < answered ? slots[i] != 0 : body.isSteppedAlone();
}

// An owner's writers. After frames that nobody received, its sent motion starts from its motion
// now rather than from where the smoothing stopped.
void sendState(CPhysicsBody& body, float dt, bool resumed)
{
  if (resumed)
    body.restartSentMotion();
  body.sendNetworkState(dt);
}

// The post-step of a body stepped alone: a root without children, without a shape to measure, a
// store, whose enabled change is the base's, called directly. True when it sent its state. While
// nothing is sent the enabled flag is not noted: the first frame sent again tells a change.
bool postStepStore(CPhysicsBody& body, float dt, bool sending, bool resumed)
{
  const bool enabled = body.isEnabledFast();
  if (enabled)
    body.propagateAlone();
  if (!sending || !body.noteEnabled(enabled))
    return false;
  sendState(body, dt, resumed);
  return true;
}

// Only these classes are stepped alone, and the post-step takes their enabled change as the base's.
template <class TStore>
constexpr bool BASE_ENABLED_CHANGE = std::is_same_v<decltype(&TStore::checkEnabledChange), bool (CNetSimulated::*)()>;
static_assert(BASE_ENABLED_CHANGE<CBallistics> && BASE_ENABLED_CHANGE<CRocket> &&
              BASE_ENABLED_CHANGE<CCumulativeRocket> && BASE_ENABLED_CHANGE<CClusterBallistics>);

std::int32_t floatBits(float value)
{
  return std::bit_cast<std::int32_t>(value);
}

// The host's own record does not count: it is in the list from the start.
bool hasRemotePlayer(const CGameMission& mission)
{
  const std::vector<SPlayerRecord>& players = mission.getPlayers();
  return std::any_of(players.begin(), players.end(), [&mission](const SPlayerRecord& player)
                     { return (player.m_iClientId & 0x3FF) != mission.ownerIndex(); });
}
} // namespace

double CSimulationThread::now() const
{
  return double(frameClockMs()) * 0.001;
}

void CSimulationThread::resetFrameClock()
{
  m_FramesSinceStart = 0;
  m_LastSoundTick = 0;
  m_FrameClockStart = now();
  m_FrameClockNow = m_FrameClockStart;
  m_LastFrameEnd = m_FrameClockStart;
  m_Overload.reset(m_FrameClockStart);
}

void CSimulationThread::resetFrameStatistics()
{
  m_FrameCount = 0;
  m_FrameStats.reset(now());
  setTimeStep(FRAME_STEP, true);
}

void CSimulationThread::runFrames()
{
  m_FrameClockNow = now();
  if (m_NetMode <= SNM_CLIENT)
  {
    if (isPlaybackBehind())
      runPlaybackBatch();
    else
      runClockFrame();
  }
  updateInputBuffer(m_ToolInput, TOOL_INPUT_STEP);
  processToolKeys();
  takeRecordButton();
}

double CSimulationThread::secondsUntilDue() const
{
  // Loading, connecting or taking a pause polls in short passes, as does a replay catching up.
  constexpr double PASS = 0.001;
  constexpr double SOUND_TICK = 1.0 / SOUND_TICKS_PER_SECOND;
  const std::int32_t command = m_Command.load(std::memory_order_acquire);
  if (command != SCMD_IDLE && (command != SCMD_RUNNING || m_NetMode > SNM_CLIENT || isPlaybackBehind()))
    return PASS;
  const double at = now();
  const double soundDue = m_SoundClockStart + (std::floor((at - m_SoundClockStart) / SOUND_TICK) + 1.0) * SOUND_TICK;
  if (command != SCMD_RUNNING)
    return std::clamp(soundDue - at, 0.0, SOUND_TICK);
  // Nobody in a server's mission sees its pace: its frames run in short bursts, so the thread
  // wakes a fifth as often. The world steps exactly as before; a post still ends the wait.
  const bool plain = m_PauseCounter == 0 && m_StepLength == FRAME_STEP;
  const double nextDue = m_FrameClockStart + double(m_FramesSinceStart + 1) * m_StepLength;
  const bool unwatched = m_NetMode == SNM_SERVER && m_Mission && !hasRemotePlayer(*m_Mission) &&
                         !(m_TrackRecorder && m_TrackRecorder->isReading());
  const std::int64_t ahead = plain && nextDue > at && unwatched ? UNWATCHED_BURST_FRAMES : 1;
  const double frameDue = m_FrameClockStart + double(m_FramesSinceStart + ahead) * m_StepLength;
  // Paused or at another step length, the view and sound also follow the sound clock.
  const double due = plain ? frameDue : std::min(frameDue, soundDue);
  return std::clamp(due - at, 0.0, double(ahead) * SOUND_TICK);
}

bool CSimulationThread::isPlaybackBehind() const
{
  if (!m_TrackRecorder || !m_TrackRecorder->isReading())
    return false;
  int tick = m_TrackRecorder->getTick();
  return tick < m_SeekTick && tick < m_TrackRecorder->getRecordedTicks();
}

void CSimulationThread::runPlaybackBatch()
{
  bool soundEnabled = isSoundManagerEnabled(m_SoundManager);
  enableSoundManager(m_SoundManager, false);
  int reads = 0;
  bool more = true;
  while (more && reads < PLAYBACK_READS && m_TrackRecorder->getTick() < m_SeekTick)
  {
    more = m_TrackRecorder->tick();
    ++reads;
    if (m_CameraPlayer && m_CameraPlayer->isOpen())
      m_CameraPlayer->tick();
    if (m_TrackRecorder->getTick() >= m_SeekTick - PLAYBACK_SIMULATED_TICKS)
      simulateFrame(float(FRAME_STEP));
  }
  if (m_BatchFactory)
  {
    m_BatchFactory->update(float(FRAME_STEP));
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_WorldMutex);
    std::lock_guard batchLocked(batchLock());
    flushBatchRemovals();
  }
  if (reads < PLAYBACK_READS)
  {
    m_FramesSinceStart = 0;
    m_FrameClockStart = m_FrameClockNow;
    if (m_Cameras)
      m_Cameras->selectTrackSwitcher();
  }
  enableSoundManager(m_SoundManager, soundEnabled);
}

void CSimulationThread::runClockFrame()
{
  // Compared in double: a long run cannot overflow the frame number.
  double due = std::floor((m_FrameClockNow - m_FrameClockStart) / m_StepLength);
  bool ran = false;
  if (due > double(m_FramesSinceStart))
  {
    // One frame per pass however far behind: lost time is caught up, never skipped.
    ++m_FramesSinceStart;
    ran = true;
    if (m_PauseCounter < PAUSED)
      runDueFrame();
  }
  if (m_PauseCounter != 0 || m_StepLength != FRAME_STEP)
  {
    const std::int32_t tick = soundTickAt(m_FrameClockNow - m_SoundClockStart);
    if (tick != m_LastSoundTick)
    {
      m_LastSoundTick = tick;
      updateViewAndSound(float(FRAME_STEP));
    }
  }
  else if (ran)
  {
    updateViewAndSound(float(FRAME_STEP));
  }
}

void CSimulationThread::runDueFrame()
{
  if (m_TrackRecorder && m_TrackRecorder->isReading() && !m_TrackRecorder->tick())
    setPause(true);
  if (m_CameraPlayer && m_CameraPlayer->isOpen())
    m_CameraPlayer->tick();
  simulateFrame(float(FRAME_STEP));
  if (m_TrackRecorder && m_TrackRecorder->isWriting())
    m_TrackRecorder->tick();
  if (m_CameraRecorder && m_CameraRecorder->isOpen())
    m_CameraRecorder->tick();
  if (m_TrackRecorder && m_TrackRecorder->isWriting() &&
      (m_TrackRecorder->getWrittenSize() >> 20) >= m_MissionRecord.m_iTrackSizeLimit)
  {
    toggleTrackRecording();
    PostOutMessage(OUT_TRACK_LIMIT, nullptr, 0, m_MissionRecord.m_iTrackSizeLimit, 0);
  }
  if (m_NetMode == SNM_SINGLE && m_FrameCount == AUTO_PAUSE_FRAME)
    setPause(true);
}

void CSimulationThread::simulateFrame(float dt)
{
  if (m_ViewEffects)
    m_ViewEffects->setViewEffectLevel(0.0f);
  if (m_Mission)
    m_Mission->attachMissionManager(m_MissionManager);
  m_FrameStart = preciseNow();
  m_SimTime += dt;
  *m_pFrameRecord = SFrameRecord();
  if (m_SoundManager)
    m_SoundManager->resetCloseObjects();

  double mark = preciseNow();
  updateInputBuffer(m_PlayerInput, dt);
  processLocalInput();
  if (m_Client)
  {
    receiveClient(dt);
    SNetPosition position;
    position.m_fX = float(m_View.m_Position[0]);
    position.m_fY = float(m_View.m_Position[1]);
    position.m_fZ = float(m_View.m_Position[2]);
    m_Client->sendMyPosition(position);
  }
  m_FrameStats.raisePeak(FSP_NETWORK, preciseNow() - mark);

  mark = preciseNow();
  if (m_Mission)
  {
    m_Mission->setViewPosition(m_View.m_Position);
    m_Mission->setViewMatrix(m_View.m_Matrix);
    m_Mission->update(dt);
  }
  m_FrameStats.raisePeak(FSP_MISSION, preciseNow() - mark);

  mark = preciseNow();
  runCollisions(dt);
  resolveAttachments();
  stepFreeStores(dt);
  updateBodies(dt);
  deliverBodyReports();
  m_FrameStats.raisePeak(FSP_BODIES, preciseNow() - mark);

  mark = preciseNow();
  postStepBodies(dt);
  m_FrameStats.raisePeak(FSP_POST_STEPS, preciseNow() - mark);

  STimingReport report;
  if (m_FrameStats.countFrame(m_FrameClockNow, report))
  {
    std::memcpy(m_Timings, &report, sizeof(report));
    PostOutMessage(OUT_TIMINGS, &report, std::int32_t(sizeof(report)));
  }
  if (m_NetMode == SNM_SERVER && m_Overload.check(m_FrameClockNow, m_FrameClockStart, m_FrameStats.getAverage()))
    postSystemChat("sysServerOverloaded", "system");
  limitDebris();
  removeDeletedObjects();
  retryMissionLogParts();
  endFrameLocked();

  m_FrameStats.addDuration(preciseNow() - m_FrameStart);
  if (m_PauseCounter != 0 && m_PauseCounter < std::numeric_limits<std::int16_t>::max())
    ++m_PauseCounter;
  if (m_FrameCount % 4 == 0)
    expireControlValues();
  notifyInputFrameEnd();
  postFrameErrors();
}

void CSimulationThread::endFrameLocked()
{
  double mark = preciseNow();
  OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_WorldMutex);
  std::swap(m_pFrameRecord, m_pOtherFrameRecord);
  rotateBodyStates();
  registerCloseSounds();
  m_LastFrameEnd = m_FrameClockNow;
  ++m_FrameCount;
  if (m_BatchFactory)
  {
    std::lock_guard batchLocked(batchLock());
    flushBatchRemovals();
    // A track being played back sets the records itself: no snapshots for it.
    if (!m_TrackRecorder || !m_TrackRecorder->isReading())
      m_BatchFactory->takeSnapshots();
  }
  // The ids that left during this frame stay readable for one more frame; the older list is
  // emptied for the next one.
  std::swap(m_pRemovedIds, m_pOtherRemovedIds);
  m_pRemovedIds->clear();
  m_FrameStats.raisePeak(FSP_LOCKED, preciseNow() - mark);
}

void CSimulationThread::flushBatchRemovals()
{
  for (const CBatchFactory::SRemoval& removal : m_BatchFactory->getRemovalQueue())
    m_pRemovedIds->push_back(removal.m_pHandler->makeObjectGID(removal.m_iPosition));
  m_BatchFactory->flushRemovals();
}

void CSimulationThread::stepFreeStores(float dt)
{
  m_SteppedSlots.resize(m_Bodies.size());
  std::fill(m_SteppedSlots.begin(), m_SteppedSlots.end(), std::uint8_t(0));
  m_uSteppedSlotsAt = m_uSlotMoves;
  m_uFlyingAt = m_uAttachChanges;
  // Only the stores listed now: one that a step adds is a body like any other for this frame.
  const int count = m_Stores.size();
  for (int i = 0; i < count; ++i)
  {
    if (i + STORE_STEP_AHEAD < count)
      m_Stores[i + STORE_STEP_AHEAD].m_pStore->prefetchPassLines();
    SStoreEntry& entry = m_Stores[i];
    CBallistics* store = entry.m_pStore;
    const bool alone = entry.m_bStepsAlone ? store->stepAlone(dt) : store->isSteppedAlone();
    // Stepped alone, it was free with its bullet, as it stays until it is hung on a body.
    entry.m_pFlying = alone ? &store->getBullet()->getPosition() : nullptr;
    // A listed store is a body at its slot; removals wait for the frame's end.
    if (const auto slot = unsigned(store->getWorldSlot()); slot < unsigned(m_SteppedSlots.size()))
      m_SteppedSlots[int(slot)] = alone ? 1 : 0;
  }
}

void CSimulationThread::updateBodies(float dt)
{
  compactWorldLists();
  if (m_Workers)
  {
    const int answered = steppedSlotCount();
    const std::uint8_t* slots = m_SteppedSlots.data();
    updateBodiesByClass(m_Bodies, m_UpdateLists, *m_Workers, dt, [answered, slots](int i, const CPhysicsBody* body) {
      return wasSteppedAlone(slots, answered, i, *body);
    });
    return;
  }
  int answered = steppedSlotCount();
  const int count = m_Bodies.size();
  for (int i = 0; i < count; ++i)
  {
    // A run of bodies the pass stepped is passed over at once: nothing of theirs is read.
    if (i < answered && m_SteppedSlots[i] != 0)
    {
      i = firstUnstepped(m_SteppedSlots, i + 1, answered) - 1;
      continue;
    }
    CPhysicsBody* body = m_Bodies[i];
    if ((i >= answered && body->isSteppedAlone()) || !body->isEnabled())
      continue;
    body->update(dt);
    answered = steppedSlotCount();
  }
}

void CSimulationThread::postStepBodies(float dt)
{
  compactWorldLists();
  // One walk. Propagating touches only the matrices of one root's tree, and a body's radius and
  // sending read only its own tree: each tree is propagated before the first of its bodies is
  // finished, and the bodies are finished in the list's order, as their packets go out.
  m_EarlyRoots.clear();
  // A body stepped alone (a store) sends through the body's own writer, which has nothing to send
  // in a single world. Nor does any writer run while nobody receives.
  const bool sending = hasNetReceivers();
  const bool resumed = sending && !m_bNetSent;
  m_bNetSent = sending;
  int answered = steppedSlotCount();
  const int count = m_Bodies.size();
  for (int i = 0; i < count; ++i)
  {
    // With nothing to send, a run of stores the pass stepped moves no slot: finished in one go.
    if (!sending && i < answered && m_SteppedSlots[i] != 0)
    {
      const int end = std::min(firstUnstepped(m_SteppedSlots, i + 1, answered), count);
      CPhysicsBody* const* bodies = m_Bodies.data();
      for (; i < end; ++i)
        postStepStore(*bodies[i], dt, false, false);
      --i;
      continue;
    }
    CPhysicsBody* body = m_Bodies[i];
    if (wasSteppedAlone(m_SteppedSlots.data(), answered, i, *body))
    {
      if (postStepStore(*body, dt, sending, resumed))
        answered = steppedSlotCount();
      continue;
    }
    const bool root = !body->getParentBody();
    if (!root)
      propagateRootAhead(body, i);
    else if (body->isEnabled() && (m_EarlyRoots.empty() || !wasPropagatedAhead(body)))
      body->propagateWorldMatrix(nullptr);
    // Hit-shape radii with the children in them; replicas whatever their parent. A body without a
    // main shape has no radius to update.
    const bool replica = body->isNetworkReplica();
    if (body->getMainShape() && (replica ? body->isNetworkActive() : root && body->isEnabled()))
      body->updateBoundingRadius(1);
    if (!replica && sending && body->checkEnabledChange())
      sendState(*body, dt, resumed);
    answered = steppedSlotCount();
  }
  for (CGameObject* object : m_Simulated)
  {
    // The registry lists only simulated objects here.
    if (object->isEnabled())
      static_cast<CSimulated*>(object)->update(dt);
  }
}

void CSimulationThread::propagateRootAhead(CPhysicsBody* body, int slot)
{
  CPhysicsBody* root = body->getRootBody();
  const int rootSlot = root->getWorldSlot();
  if (rootSlot <= slot || rootSlot >= m_Bodies.size() || m_Bodies[rootSlot] != root || !root->isEnabled() ||
      wasPropagatedAhead(root))
    return;
  root->propagateWorldMatrix(nullptr);
  m_EarlyRoots.push_back(root);
}

bool CSimulationThread::wasPropagatedAhead(const CPhysicsBody* root) const
{
  return std::find(m_EarlyRoots.begin(), m_EarlyRoots.end(), root) != m_EarlyRoots.end();
}

void CSimulationThread::rotateBodyStates()
{
  for (CPhysicsBody* body : m_Bodies)
    body->rotateWorldStates();
}

void CSimulationThread::registerCloseSounds()
{
  if (!m_SoundManager)
    return;
  for (CPhysicsBody* body : m_Bodies)
    if (body->hasInheritedState() && body->getSound())
      m_SoundManager->setCloseObject(body->getSound());
}

void CSimulationThread::limitDebris()
{
  if (m_Debris.size() <= DEBRIS_LIMIT)
    return;
  CPhysicsBody* oldest = m_Debris[0];
  for (CPhysicsBody* debris : m_Debris)
    if (debris->getUpdateCount() > oldest->getUpdateCount())
      oldest = debris;
  oldest->setStateFlag(1);
}

void CSimulationThread::postFrameErrors()
{
  if (!m_Factory)
    return;
  if (m_Client)
  {
    std::string netError = m_Client->getObjController()->getError();
    if (!netError.empty())
      m_Factory->pushError(netError.c_str());
  }
  for (std::string notice; m_Server && m_Server->takeNotice(notice);)
    m_Factory->pushError(notice.c_str());
  std::string text;
  if (!m_Factory->popError(text))
    return;
  PostOutMessage(OUT_ERROR, text.c_str(), std::int32_t(text.size() + 1));
}

bool CSimulationThread::handleFrameMessage(const SThreadBufferMessage& message)
{
  switch (message.m_iType)
  {
  case IN_TOGGLE_PAUSE:
    if (m_Command.load(std::memory_order_acquire) == SCMD_RUNNING)
      setPause(!isPaused());
    return true;
  case IN_TIME_LIMIT:
    m_MaxSpeed = m_FastTimeAllowed ? 16.0f : 8.0f;
    setTimeStep(m_StepLength, true);
    return true;
  default:
    return false;
  }
}

void CSimulationThread::setTimeStep(double step, bool force)
{
  STimeStepLimits limits;
  limits.m_bFastTimeAllowed = m_FastTimeAllowed != 0;
  limits.m_bPlayback = m_MissionRecord.m_iMode == 2 || m_MissionRecord.m_iMode == 3;
  limits.m_bRecording = (m_TrackRecorder && m_TrackRecorder->isWriting()) ||
                        (m_CameraRecorder && m_CameraRecorder->isOpen() && m_CameraRecorder->isWriting());
  limits.m_fMaxSpeed = m_MaxSpeed;
  limits.m_fMinSpeed = m_MinSpeed;
  step = clampTimeStep(step, limits);
  if (force || step != m_StepLength)
  {
    if (m_PauseCounter < PAUSED)
      enableSoundManager(m_SoundManager, step >= FRAME_STEP);
    setSoundTimeScale(m_SoundManager, float(step * 50.0));
  }
  if (step != m_StepLength)
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_WorldMutex);
    // The part of a frame already elapsed carries over into the new length.
    double elapsed = 0.0;
    if (m_PauseCounter < PAUSED && m_StepLength > 0.0)
      elapsed = (m_FrameClockNow - m_LastFrameEnd) / m_StepLength;
    m_StepLength = step;
    m_LastFrameEnd = m_FrameClockNow - elapsed * step;
    m_FrameClockStart = m_FrameClockNow - (double(m_FramesSinceStart) + elapsed) * step;
    ++m_StepChanges;
  }
  setInputSpeedFactor(inputSpeedFactor(step));
}

void CSimulationThread::setPause(bool pause)
{
  if (pause && !m_PauseAllowed)
    return;
  m_PauseCounter = pause ? PAUSED : 0;
  enableSoundManager(m_SoundManager, !pause && m_StepLength >= FRAME_STEP);
  if (pause)
    notifyInputPaused();
}

void CSimulationThread::setControlValue(std::int32_t controlId, float value)
{
  if (m_FrameCount % 4 != 0)
    return;
  std::lock_guard<std::mutex> lock(m_ControlValueLock);
  auto found = m_ControlValues.find(controlId);
  if (found == m_ControlValues.end() || found->second.first != value)
    PostOutMessage(OUT_CONTROL_VALUE, nullptr, 0, controlId, floatBits(value));
  if (value != 0.0f)
    m_ControlValues[controlId] = {value, m_SimTime};
  else if (found != m_ControlValues.end())
    m_ControlValues.erase(found);
}

void CSimulationThread::postControlValue(std::int32_t controlId, float value, float secondValue)
{
  // A NaN second value counts as 0: no block (NaN != 0 would post one).
  if (secondValue != 0.0f && !std::isnan(secondValue))
    PostOutMessage(OUT_CONTROL_VALUE, &secondValue, std::int32_t(sizeof(secondValue)), controlId, floatBits(value));
  else
    PostOutMessage(OUT_CONTROL_VALUE, nullptr, 0, controlId, floatBits(value));
}

void CSimulationThread::expireControlValues()
{
  std::lock_guard<std::mutex> lock(m_ControlValueLock);
  for (auto entry = m_ControlValues.begin(); entry != m_ControlValues.end();)
  {
    if (m_SimTime - entry->second.second > CONTROL_VALUE_LIFE)
    {
      PostOutMessage(OUT_CONTROL_VALUE, nullptr, 0, entry->first, floatBits(0.0f));
      entry = m_ControlValues.erase(entry);
    }
    else
    {
      ++entry;
    }
  }
}

void CSimulationThread::updateViewAndSound(float dt)
{
  const double start = preciseNow();
  if (m_Cameras)
  {
    m_Cameras->isInteriorView();
    m_Cameras->update(dt);
    m_Cameras->getView(m_View);
    std::copy(m_View.m_Position, m_View.m_Position + 3, m_View.m_Matrix + 12);
    m_Cameras->isInteriorView();
  }
  // While paused no frame marks a camera change, so the view tick does.
  if (isPaused() && m_ViewEffects &&
      (m_View.m_iCameraKind != m_LastViewKind || m_View.m_iObjectId != m_LastViewObject))
    m_ViewEffects->noteViewChange(m_FrameCount, m_SimTime, dt);
  m_LastViewKind = m_View.m_iCameraKind;
  m_LastViewObject = m_View.m_iObjectId;
  compactWorldLists();
  for (CPhysicsBody* body : m_Bodies)
    body->updateSoundPosition();
  std::memcpy(m_PreviousViewPosition, m_View.m_Position, sizeof(m_PreviousViewPosition));
  if (m_SoundManager)
  {
    m_SoundManager->setListener(m_View.m_Matrix);
    // The server has no local pilot whose state would muffle the sounds: every factor stays 1,
    // and the cockpit bank is silent outside a cockpit.
    m_SoundManager->setBankValues(PILOT_BANK, 1.0f, 1.0f);
    m_SoundManager->setBankValues(COCKPIT_BANK, 0.0f, 1.0f);
  }
  soundManagerTick(m_SoundManager, dt);
  m_fSoundStepAverage += (float(preciseNow() - start) - m_fSoundStepAverage) * 0.1f;
}

// PLACEHOLDER: only the camera controls are read. The autopilot and head-tracking controls wait for
// the crew figure's autopilot switch and the head control's tracking modes; the seat buttons, which
// would go to switchSeat, are not registered yet.
void CSimulationThread::processLocalInput()
{
  processCameraInputs(m_PlayerInput, m_CameraOperators);
}
} // namespace SimulationSystem
