/*
 * Runs the phase of a fixed effect through a configured range and derives its sound values from
 * the same run. Both simulate and preProcessNetworkData advance it through stepPhase, so owner and
 * replica share one set of rules for looping, ending and the pause before removal. Mission
 * commands, setRunning and received placements switch it through start and stop, which reset
 * phase, intensity and the pending removal together. The owner marks its placement dirty on such a
 * switch, and readPlacement takes the fields in the order writePlacement added them.
 */
#include "effects/debris/StaticEmitter.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/net/NetPacket.h"
#include "objects/CommandMonitor.h"
#include "base/SmartPtr.h"
#include "platform/CrtRandom.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

namespace SimulationSystem
{
namespace
{
constexpr int RANGE_VALUES = 2;
constexpr std::uint16_t SOUND_FLAGS = 4;

// The match covers all-lower and all-upper case; a mixed ".Epl" does not count. Names shorter than
// four characters compare as empty and fail.
bool isEffectFile(const char* name)
{
  const std::size_t length = std::strlen(name);
  const char* tail = length >= 4 ? name + length - 4 : "";
  return std::strcmp(tail, ".epl") == 0 || std::strcmp(tail, ".EPL") == 0;
}
} // namespace

CStaticEmitter::CStaticEmitter(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CStaticBody(gid, typeId, world, GOT_STATIC)
{
}

bool CStaticEmitter::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CStaticBody::init(config, attr))
    return false;
  useEffectImage();
  if (config)
  {
    m_bLoop = config->GetVarBoolean("loop", false);
    setDuration(config->GetVarFloat("duration", 1.0f));
    m_fDestroyPause = config->GetVarFloat("destroy_pause", 0.5f);
    m_fSoundStrength = config->GetVarFloat("SoundStrength", 0.0f);
    m_fSoundTime = config->GetVarFloat("SoundTime", 1.0f);
    m_fStoppedPhase = config->GetVarFloat("StoppedPhase", -1.0f);
    // The range has to be chosen before the phase is set below, since the phase may begin at its
    // start.
    chooseRange(*config);
  }
  m_fPhase = stoppedPhaseOr(m_fRangeStart);
  // Made running: its sound starts now.
  m_fSoundLeft = m_fSoundTime;
  return true;
}

void CStaticEmitter::useEffectImage()
{
  // Other threads copy a body's images (recordings, workers): the swap is made under the handle mutex.
  std::lock_guard<std::recursive_mutex> lock(smartPtrMutex(SMART_MUTEX_OBJECT));
  if (m_VisualImages.empty() || !isEffectFile(m_VisualImages.begin()->second.m_FileName))
    return;
  // Copied to a local first, because clearing the map destroys the entry the name comes from.
  SVisualImage image;
  std::memcpy(image.m_FileName, m_VisualImages.begin()->second.m_FileName, sizeof(image.m_FileName));
  image.m_FileName[sizeof(image.m_FileName) - 1] = '\0';
  image.m_Shown = 1;
  image.m_MeshFlag = 1;
  m_VisualImages.clear();
  m_VisualImages.emplace(0, image);
}

// Picks one of the "range" lines that have at least two values; without any, the range stays 0 to
// 1. The end may lie below the start, which makes the phase run downwards.
void CStaticEmitter::chooseRange(CFGREADER& config)
{
  std::vector<const CFGVARIABLE*> ranges;
  for (int i = 0; i < config.GetAllVars(); ++i)
    if (config.GetVarID(i, "range") == 0 && config.GetVar(i)->valueCount() >= RANGE_VALUES)
      ranges.push_back(config.GetVar(i));
  if (ranges.empty())
    return;
  IObjectWorld* world = getWorld();
  const int draw = world ? world->getCrtRandom().next() : crtRand();
  // Dividing by one more than the largest draw keeps the index below the number of ranges. With
  // three ranges, a draw in the middle gives index 1.
  const std::size_t chosen = std::size_t(draw) * ranges.size() / std::size_t(CRT_RAND_MAX + 1);
  m_fRangeStart = std::clamp(ranges[chosen]->getFloat(0), 0.0f, 1.0f);
  m_fRangeEnd = std::clamp(ranges[chosen]->getFloat(1), 0.0f, 1.0f);
}

void CStaticEmitter::setDuration(float seconds)
{
  m_fDuration = std::max(seconds, 0.0f);
}

void CStaticEmitter::setDestroyAtEnd(bool destroy)
{
  m_bDestroyAtEnd = destroy;
  markPlacementDirty();
}

void CStaticEmitter::start()
{
  m_fPhase = m_fRangeStart;
  m_bRunning = true;
  m_bDestroying = false;
  // The first start gives 1, the next 0.75, then 1 again. The member's initial 0.75 makes even the
  // first start a visible change.
  m_fIntensity = m_bRestartToggle ? RESTART_INTENSITY : FIRST_INTENSITY;
  m_bRestartToggle = !m_bRestartToggle;
  m_fSoundLeft = m_fSoundTime;
}

void CStaticEmitter::stop()
{
  m_fPhase = stoppedPhaseOr(m_fRangeStart);
  m_bRunning = false;
  m_bDestroying = false;
  m_fIntensity = 0.0f;
}

// A loop ignores a request for the state it is already in, while a one-shot effect restarts even
// in mid-run.
void CStaticEmitter::setRunning(bool running)
{
  if (m_bRunning == running && m_bLoop)
    return;
  if (running)
    start();
  else
    stop();
  if (!isNetworkReplica())
    markPlacementDirty();
}

// Parameter 0 starts and 1 stops, with the same exception for loops as in setRunning. Other
// parameters of this command are ignored, and other commands go to the base.
void CStaticEmitter::onMissionCommand(std::int32_t code, const SMissionCommand* record)
{
  if (!record || record->m_iCommand != EFFECT_COMMAND)
  {
    CStaticBody::onMissionCommand(code, record);
    return;
  }
  if (record->m_iParam == 0)
  {
    if (m_bRunning && m_bLoop)
      return;
    start();
  }
  else if (record->m_iParam == 1)
  {
    if (!m_bRunning && m_bLoop)
      return;
    stop();
  }
  else
    return;
  if (!isNetworkReplica())
    markPlacementDirty();
}

// Advances the run by one step, or counts down the pause once the run has ended.
void CStaticEmitter::stepPhase(float step)
{
  if (m_bDestroying)
  {
    if (m_fDestroyPause > 0.0f)
      m_fDestroyPause -= step;
    else if (!isNetworkReplica())
      setStateFlag(1);
    return;
  }
  if (!m_bRunning || m_fDuration <= MIN_DURATION)
    return;
  // Multiplying both sides by the direction lets one comparison serve both ways. For a range from
  // 1 to 0, a phase of -0.1 gives 0.1 <= 0, which is false, so the end has been passed.
  const float direction = m_fRangeEnd >= m_fRangeStart ? 1.0f : -1.0f;
  m_fPhase += (m_fRangeEnd - m_fRangeStart) * step / m_fDuration;
  if (m_fPhase * direction <= m_fRangeEnd * direction)
    return;
  if (m_bLoop)
  {
    // Shifts back by one range and keeps the overshoot: in a range from 0 to 1, 1.05 becomes 0.05,
    // so the loop does not lose time.
    m_fPhase += m_fRangeStart - m_fRangeEnd;
    return;
  }
  // Ends the run here rather than through stop, which would clear m_bDestroying and show the start
  // of the range instead of its end.
  m_bDestroying = m_bDestroyAtEnd;
  m_fPhase = stoppedPhaseOr(m_fRangeEnd);
  m_fIntensity = 0.0f;
  m_bRunning = false;
}

void CStaticEmitter::simulate(float step)
{
  CStaticBody::simulate(step);
  stepPhase(step);
}

void CStaticEmitter::preProcessNetworkData(float step)
{
  CStaticBody::preProcessNetworkData(step);
  stepPhase(step);
  prepareSoundArguments(step);
}

void CStaticEmitter::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  CStaticBody::getAnimationState(list);
  SAnimationVal phase;
  phase.m_iId = PHASE_ARGUMENT;
  phase.setValue(m_fPhase);
  list.push_back(phase);
}

void CStaticEmitter::receiveNetArguments(CCommandMap& arguments)
{
  CStaticBody::receiveNetArguments(arguments);
  // Written after the base has handled the received arguments, so the locally run phase replaces a
  // received value.
  SAnimationVal& phase = arguments.findOrInsert(PHASE_ARGUMENT);
  phase.m_iId = PHASE_ARGUMENT;
  phase.setValue(m_fPhase);
}

void CStaticEmitter::initSound()
{
  CStaticBody::initSound();
  setCommand(INTENSITY_COMMAND, 0.0f, INTENSITY_FLAGS);
  setCommand(SOUND_COMMAND, 0.0f, SOUND_FLAGS);
}

// The level falls in a straight line over the sound time: with a time of 2, a strength of 0.8 and
// 0.5 left, it is 0.25 * 0.8 = 0.2. It is worked out even without a sound object, so the remaining
// time keeps running and getSoundLevel stays current.
void CStaticEmitter::prepareSoundArguments(float step)
{
  m_fSoundLevel = 0.0f;
  if (m_bRunning && m_fSoundLeft > 0.0f)
  {
    m_fSoundLevel = std::min(m_fSoundLeft / std::max(m_fSoundTime, MIN_DURATION), 1.0f) * m_fSoundStrength;
    m_fSoundLeft -= step;
  }
  if (!getSound())
    return;
  setCommand(INTENSITY_COMMAND, m_fIntensity, 0);
  setCommand(SOUND_COMMAND, m_fSoundLevel, 0);
}

void CStaticEmitter::writePlacement(CNetPacket* packet)
{
  CStaticBody::writePlacement(packet);
  const float values[5] = {m_fPhase, m_fDuration, m_fDestroyPause, m_fRangeStart, m_fRangeEnd};
  const std::uint8_t flags[3] = {std::uint8_t(m_bLoop), std::uint8_t(m_bDestroyAtEnd), std::uint8_t(m_bRunning)};
  packet->add(int(sizeof(values)), values);
  packet->add(int(sizeof(flags)), flags);
}

void CStaticEmitter::readPlacement(CNetPacket* packet)
{
  CStaticBody::readPlacement(packet);
  // Exactly the run's state after the placement, with finite numbers, or nothing of it.
  if (!packet || packet->remaining() != STATE_SIZE)
    return;
  float values[5];
  std::uint8_t flags[3];
  packet->take(int(sizeof(values)), values);
  packet->take(int(sizeof(flags)), flags);
  if (!std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); }))
    return;
  // Range and loop flag are stored before setRunning, which reads them.
  m_fPhase = values[0];
  m_fDuration = values[1];
  m_fDestroyPause = values[2];
  m_fRangeStart = values[3];
  m_fRangeEnd = values[4];
  m_bLoop = flags[0] != 0;
  m_bDestroyAtEnd = flags[1] != 0;
  // Without this comparison every packet would restart a one-shot effect, since setRunning lets
  // only loops ignore an unchanged state.
  if ((flags[2] != 0) != m_bRunning)
    setRunning(flags[2] != 0);
}
} // namespace SimulationSystem
