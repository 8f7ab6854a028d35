// The mission's sound arguments: ambient values each step, event arguments that start and stop
// sounds, and the arguments of radio phrase playback and of the local crew.
#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/DBSky.h"
#include "interfaces/mission/Mission.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/sound/SoundManager.h"
#include "mission/GameChat.h"
#include "mission/GameMission.h"
#include "mission/MissionHost.h"
#include "objects/ObjectWorld.h"
#include "platform/CrtRandom.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr std::uint16_t EVENT = ANIM_REPORT_CHANGE;
// Equals the lower bound at which playSoundEvents calls play(kind, true); a smaller value would
// fall into the play(kind, false) range.
constexpr float PHRASE_ON = 0.9f;

// Type 1 gives 0.1 and type 2 gives 2.2. Other types give 1.0, among them the 0 that the caller
// passes when there is no landscape.
float waterValue(int type)
{
  if (type == 1)
    return 0.1f;
  return type == 2 ? 2.2f : 1.0f;
}
} // namespace

// Adds the argument on first use and updates it afterwards. The flags count at the first insertion
// alone, so an id must be introduced with EVENT if playSoundEvents is to react to it.
void CGameMission::setSoundArgument(std::int32_t id, float value, std::uint16_t flags)
{
  const int index = m_SoundArguments.find(id);
  if (index >= 0)
  {
    SAnimationVal& argument = m_SoundArguments.valueAt(index);
    // The old value is kept so that playSoundEvents can detect a change. It covers just the latest
    // set: of several sets between two passes, the last two values are compared.
    argument.m_uPrevValue = argument.m_uValue;
    argument.setValue(value);
    return;
  }
  SAnimationVal argument;
  argument.m_iId = id;
  argument.setValue(value);
  argument.m_uFlags = flags;
  m_SoundArguments.insert(id, argument);
}

// A missing manager, mission, sky or landscape is replaced by a neutral value, so the whole group
// of arguments is set on each call.
void CGameMission::updateAmbientSoundArguments(float, CSoundArguments&)
{
  const MissionManagerSpace::Mission* mission = m_pMissionManager ? m_pMissionManager->getMission() : nullptr;
  const bool rainy = mission && mission->getAtmosphereProperties().m_iWeatherKind == 1;
  const MissionManagerSpace::CDBSky* sky = m_pMissionManager ? m_pMissionManager->getDBSky() : nullptr;
  // Rain is asked for when the weather kind is 1 and a sky exists; in other cases it is 0.
  const float rain = rainy && sky ? sky->getRain(m_ViewPosition[0], m_ViewPosition[1], m_ViewPosition[2]) : 0.0f;
  const MissionManagerSpace::DBLandscape* landscape = m_pMissionManager ? m_pMissionManager->getDBLandscape() : nullptr;
  // Height of the view above the ground beneath it; without a landscape the ground counts as 0 and
  // the plain y coordinate remains.
  const float altitude =
    float(m_ViewPosition[1] - (landscape ? landscape->getHeight(m_ViewPosition[0], m_ViewPosition[2]) : 0.0));
  setSoundArgument(5012, 1.0f);
  setSoundArgument(5013, altitude);
  setSoundArgument(5014, 1.0f);
  setSoundArgument(5017, altitude);
  setSoundArgument(5018, rainy ? rain * 3.0f : 0.0f);
  setSoundArgument(5016, float(m_iHour));
  setSoundArgument(5019, getSeasonFactor());
  setSoundArgument(5015, waterValue(landscape ? landscape->getWaterType(m_ViewPosition[0], m_ViewPosition[2]) : 0));
}

// Handles event arguments with ids from base up to but not including base + 5000. Sounds are
// driven for base 5000 alone; with another base the pass just marks the changes as seen.
void CGameMission::playSoundEvents(std::int32_t base)
{
  SoundEngine::ISoundManager* manager = m_pWorld ? m_pWorld->getSoundManager() : nullptr;
  for (int i = 0; i < m_SoundArguments.size(); ++i)
  {
    SAnimationVal& argument = m_SoundArguments.valueAt(i);
    if (!(argument.m_uFlags & EVENT) || argument.m_iId < base || argument.m_iId >= base + 5000)
      continue;
    const std::uint32_t previous = argument.m_uPrevValue;
    // The change is marked as seen before the remaining checks, so one that finds no sound object
    // or manager is dropped and not played late.
    argument.m_uPrevValue = argument.m_uValue;
    if (argument.m_uValue == previous || base != 5000 || !m_pSoundObject || !manager)
      continue;
    // The offset from 5000 selects the sound: argument 5007 asks for the type of entry 7. Type 0
    // has nothing to play.
    const SoundEngine::SOUND_TYPES kind = manager->getSoundType(argument.m_iId - 5000);
    if (kind == 0)
      continue;
    const float v = argument.getValue();
    // The value encodes a command. Below 0.01 is stop with true, within 0.01 of 0.5 is stop with
    // false, 0.9 and up is play with true, 0.75 up to 0.9 is play with false. Values between, such
    // as 0.6, do nothing. The 0.9 test must come before the 0.75 test, which would also match it.
    if (v < 0.01f)
      m_pSoundObject->stop(kind, true);
    else if (std::fabs(v - 0.5f) < 0.01f)
      m_pSoundObject->stop(kind, false);
    else if (v >= 0.9f)
      m_pSoundObject->play(kind, true);
    else if (v >= 0.75f)
      m_pSoundObject->play(kind, false);
  }
}

void CGameMission::playPhraseSample(std::uint16_t sample, std::int32_t kind, const SRadioSpeakerInfo& speaker)
{
  setSoundArgument(5002, float(sample));
  // With a random number from 0 to 32767 the value runs from 0.9 to about 0.95. It stays in the
  // play range, and its variation lets a second sample in a row show up as a change.
  setSoundArgument(5001, 0.9f + float(crtRandom()) * 1.5259255e-6f, EVENT);
  CGameChat* chat = m_pHost ? m_pHost->getChatObject() : nullptr;
  if (!chat)
    return;
  float range = 0.0f;
  // Reception matters for kind 3 alone; the other kinds set 5003 to 0. The two seeds are required
  // by the call and not used here.
  if (kind == 3)
  {
    std::int32_t seed = 0;
    float floatSeed = 0.0f;
    chat->getReceptionParams(speaker, range, seed, floatSeed);
  }
  setSoundArgument(5003, std::clamp(range, 0.0f, 1.0f));
}

// Kinds 1 and 2 switch on one argument each. Kind 3 also needs the chat object for its reception
// values, and without one it sets nothing.
void CGameMission::beginPhrase(std::int32_t kind, const SRadioSpeakerInfo& speaker)
{
  if (kind == 1)
    setSoundArgument(5005, PHRASE_ON, EVENT);
  else if (kind == 2)
    setSoundArgument(5006, PHRASE_ON, EVENT);
  else if (CGameChat* chat = kind == 3 && m_pHost ? m_pHost->getChatObject() : nullptr)
  {
    float range = 0.0f, floatSeed = 0.0f;
    std::int32_t seed = 0;
    chat->getReceptionParams(speaker, range, seed, floatSeed);
    setSoundArgument(5007, PHRASE_ON, EVENT);
    setSoundArgument(5008, std::clamp(range, 0.0f, 1.0f));
    setSoundArgument(5009, PHRASE_ON, EVENT);
    setSoundArgument(5010, float(seed));
    setSoundArgument(5011, floatSeed);
  }
}

// Resets the on arguments of the three kinds, whichever was playing. Zero falls into the stop
// range of playSoundEvents. The range and seed arguments keep their last values until the next
// phrase.
void CGameMission::endPhrase()
{
  for (std::int32_t id : {5005, 5006, 5007, 5009})
    setSoundArgument(id, 0.0f, EVENT);
}

void CGameMission::onSoundEvent(int kind)
{
  CGameChat* chat = m_pHost ? m_pHost->getChatObject() : nullptr;
  if (kind == 3 && chat && m_pWorld && m_pWorld->getSoundManager())
    chat->onSampleFinished();
}

void CGameMission::setLocalCraftArgument(float value)
{
  setSoundArgument(5004, std::clamp(value, 0.0f, 1.0f));
}

// Splits the phase into two halves and each half into three thirds, then rescales the position
// within the third to 0..1. For phase 0.7 the half is the second, e becomes 0.4, k is 1 and e ends
// as 0.2, so 5314 is 1, 5315 is 0.5, 5316 is 0.2 and 5311 is 0.6 * 0.2 + 0.75 = 0.87.
void CGameMission::setCrewSoundArguments(float pulsePhase, float second, float third, float hearingCubed)
{
  float e = pulsePhase >= 0.5f ? pulsePhase - 0.5f : pulsePhase;
  e *= 2.0f;
  const float k = std::trunc(3.0f * e);
  e = (e - k / 3.0f) * 3.0f;
  // In the first eighth of a third these five arguments keep their earlier values; the three after
  // the block are set regardless.
  if (e > 0.125f)
  {
    const float eighth = 8.0f * e;
    setSoundArgument(5311, (eighth - std::trunc(eighth)) * 0.2f + 0.75f);
    setSoundArgument(5313, second);
    setSoundArgument(5314, pulsePhase >= 0.5f ? 1.0f : 0.0f);
    setSoundArgument(5315, k * 0.5f);
    setSoundArgument(5316, e);
  }
  setSoundArgument(5020, third > 0.02f ? 1.0f : 0.0f);
  setSoundArgument(5021, third * 0.2f);
  setSoundArgument(5312, hearingCubed);
}
} // namespace SimulationSystem

namespace SimulationSystem
{
void CGameMission::acquireSoundObject(const CFGREADER* config)
{
  SoundEngine::ISoundManager* manager = m_pWorld ? m_pWorld->getSoundManager() : nullptr;
  // An object already held is kept, so changing to another sound script takes a releaseSoundObject
  // first.
  if (!config || !manager || m_pSoundObject || !config->HasVar("sound_script"))
    return;
  m_pSoundObject = manager->getSoundObject(config->GetVarString("sound_script"));
  if (m_pSoundObject)
    m_pSoundObject->setEventListener(this);
}

void CGameMission::releaseSoundObject()
{
  SoundEngine::ISoundManager* manager = m_pWorld ? m_pWorld->getSoundManager() : nullptr;
  if (m_pSoundObject && manager)
  {
    // The listener is removed before the object goes back to the manager, so that the object no
    // longer holds a pointer to this mission.
    m_pSoundObject->setEventListener(nullptr);
    manager->releaseSoundObject(m_pSoundObject);
  }
  m_pSoundObject = nullptr;
}
} // namespace SimulationSystem
