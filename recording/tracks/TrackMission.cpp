/*
 * Replays the mission object from its tracker. An update passes recorded messages to the
 * out-queue, then refreshes the command table from the tracker and the current view, and only then
 * feeds that table to the sound object as variables and play or stop events. After that it
 * advances the landscape time and shifts the sky. Commands carry their previous value from
 * setCommand to the dispatcher, which uses it to detect a change. The tracker has to be set before
 * the first update, because the coalition is announced only there.
 */
#include "recording/tracks/TrackMission.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/sound/SoundManager.h"
#include "objects/CountryCoalition.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"
#include "recording/tracks/MissionTracker.h"
#include "recording/tracks/TrackWorld.h"

namespace SimulationSystem
{
namespace
{
constexpr std::uint16_t COMMAND_DISPATCHED = 0x100;
constexpr float PENDING_TIME_FLOOR = -0.001f;
constexpr double IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Types other than 1 and 2, including the 0 passed when there is no landscape, give 1.0.
float waterValue(int waterType)
{
  return waterType == 1 ? 0.1f : waterType == 2 ? 2.2f : 1.0f;
}
} // namespace

CTrackMission::CTrackMission(std::int32_t gid, IObjectWorld* world) : CSimulated(gid, world, GOT_NONE) {}

CTrackMission::~CTrackMission()
{
  // Frees messages still held in the list; update normally hands them on and leaves it empty.
  CAsyncMessageQueue::freeMessages(m_Messages);
}

bool CTrackMission::init(CFGREADER* config, const SObjectAttr* attr)
{
  const bool ok = CSimulated::init(config, attr);
  SoundEngine::ISoundManager* sounds = m_pWorld ? m_pWorld->getSoundManager() : nullptr;
  const char* script = config ? config->GetVarString("sound_script", "") : "";
  if (sounds && script && *script)
    m_pSound = sounds->getSoundObject(script);
  return ok;
}

bool CTrackMission::deinit()
{
  SoundEngine::ISoundManager* sounds = m_pWorld ? m_pWorld->getSoundManager() : nullptr;
  if (m_pSound && sounds)
    sounds->releaseSoundObject(m_pSound);
  m_pSound = nullptr;
  if (m_pTracker)
    m_pTracker->release();
  return CSimulated::deinit();
}

// Reads the tracker unchecked, so the caller must have tested m_pTracker.
void CTrackMission::announceCoalition()
{
  MissionManagerSpace::MissionManager* manager = m_pWorld ? m_pWorld->getMissionManager() : nullptr;
  const std::int16_t country = std::int16_t(m_pTracker->getInit().m_uLocalCountry);
  const std::int32_t coalition = countryCoalition(manager, country);
  if (CAsyncMessageQueue* out = m_pWorld ? m_pWorld->getOutQueue() : nullptr)
    out->PostOutMessage(OUT_TRACK_COALITION, nullptr, 0, coalition, 0);
  if (auto* world = dynamic_cast<ITrackWorld*>(m_pWorld))
    world->setLocalCoalition(coalition);
}

void CTrackMission::update(double dt)
{
  CSimulated::update(dt);
  if (m_pTracker)
  {
    if (m_iUpdates == 0)
      announceCoalition();
    // The mission messages recorded while the mission ran go to the controller again.
    m_pTracker->PeekOutMessages(m_Messages);
    CAsyncMessageQueue* out = m_pWorld ? m_pWorld->getOutQueue() : nullptr;
    // A payload is either posted or deleted here, which is why the list is then cleared without
    // freeMessages.
    for (const SStructMessage& message : m_Messages)
      if (out)
        out->PostOutMessage(message);
      else
        delete[] message.m_pData;
    m_Messages.clear();
  }
  if (m_pSound)
    m_pSound->setTransform(IDENTITY);
  updateCommands();
  updateSoundVars();
  followTimeOfDay(float(dt));
  followSky();
  ++m_iUpdates;
}

void CTrackMission::followTimeOfDay(float dt)
{
  MissionManagerSpace::MissionManager* manager = m_pWorld ? m_pWorld->getMissionManager() : nullptr;
  MissionManagerSpace::DBLandscape* landscape = manager ? manager->getDBLandscape() : nullptr;
  // The pending time is taken before the landscape is checked, so it is used up even when there is
  // no landscape to set.
  const float pending = m_pTracker ? m_pTracker->takeLandscapeTime() : -1.0f;
  if (!landscape)
    return;
  landscape->setTime(landscape->getTime() + dt);
  // A recorded time replaces the advanced one. The floor lies just below zero, so a recorded 0.0
  // is accepted while the -1.0 used without a tracker is not.
  if (pending > PENDING_TIME_FLOOR)
    landscape->setTime(pending);
}

void CTrackMission::followSky()
{
  auto* world = dynamic_cast<ITrackWorld*>(m_pWorld);
  MissionManagerSpace::MissionManager* manager = m_pWorld ? m_pWorld->getMissionManager() : nullptr;
  MissionManagerSpace::CDBSky* sky = manager ? manager->getDBSky() : nullptr;
  if (!world || !sky)
    return;
  // The first cloud sky body in the list sets the offset; later ones are ignored.
  for (CPhysicsBody* body : world->getBodies())
    if (body->getGameObjectType() == GOT_CLOUDSKY)
    {
      const Vec3d position = body->getWorldPosition();
      const double offset[3] = {position[0], position[1], position[2]};
      sky->SetOffset(offset);
      return;
    }
}

void CTrackMission::setCommand(std::int32_t id, float value, std::uint16_t flags)
{
  const int index = m_Commands.find(id);
  if (index < 0)
  {
    // A new command starts with a previous value of 0, so a first value of 1.0 counts as a change
    // at the next dispatch and a first value of 0.0 does not.
    m_Commands.insert(id, STrackCommand{value, 0.0f, flags});
    return;
  }
  STrackCommand& command = m_Commands.valueAt(index);
  command.m_fPrevValue = command.m_fValue;
  command.m_fValue = value;
}

bool CTrackMission::getCommand(std::int32_t id, float& value) const
{
  const int index = m_Commands.find(id);
  if (index < 0)
    return false;
  value = m_Commands.valueAt(index).m_fValue;
  return true;
}

void CTrackMission::updateCommands()
{
  // Recorded commands go in before the computed ones below, so for the height and water ids the
  // computed value is the one that stays. The flags of 0 passed there do not erase recorded flags,
  // since a known id keeps its own.
  if (m_pTracker)
    for (const STrackArgument& command : m_pTracker->getCommandList())
      setCommand(command.m_iId, command.m_fValue, command.m_uFlags);
  auto* world = dynamic_cast<ITrackWorld*>(m_pWorld);
  if (!world)
    return;
  const STrackView view = world->getTrackView();
  MissionManagerSpace::MissionManager* manager = m_pWorld->getMissionManager();
  const MissionManagerSpace::DBLandscape* landscape = manager ? manager->getDBLandscape() : nullptr;
  const double x = view.m_Position[0], z = view.m_Position[2];
  // Without a landscape the ground is taken at height 0.
  const double ground = landscape ? landscape->getHeight(x, z) : 0.0;
  // A view at 120 over ground at 80 gives a height of 40.
  const float height = float(view.m_Position[1] - ground);
  setCommand(COMMAND_HEIGHT, height, 0);
  setCommand(COMMAND_HEIGHT_TOO, height, 0);
  setCommand(COMMAND_WATER, waterValue(landscape ? landscape->getWaterType(x, z) : 0), 0);
}

void CTrackMission::updateSoundVars()
{
  SoundEngine::ISoundManager* sounds = m_pWorld ? m_pWorld->getSoundManager() : nullptr;
  if (m_pSound && sounds)
    for (int i = 0; i < m_Commands.size(); ++i)
    {
      const std::int32_t id = m_Commands.keyAt(i);
      // Type 0 marks a plain variable, numbered from the base: command 5013 sets variable 13. Ids
      // with another type are left to dispatchSoundEvents.
      if (id > SOUND_BASE && sounds->getSoundType(id - SOUND_BASE) == 0)
        m_pSound->setLVar(id - SOUND_BASE, m_Commands.valueAt(i).m_fValue);
    }
  dispatchSoundEvents(SOUND_BASE);
}

void CTrackMission::dispatchSoundEvents(std::int32_t base)
{
  SoundEngine::ISoundManager* sounds = m_pWorld ? m_pWorld->getSoundManager() : nullptr;
  for (int i = 0; i < m_Commands.size(); ++i)
  {
    const std::int32_t id = m_Commands.keyAt(i);
    STrackCommand& command = m_Commands.valueAt(i);
    // With the base of 5000 this accepts ids 5000 to 9999 that carry the dispatch flag.
    if (!(command.m_uFlags & COMMAND_DISPATCHED) || id < base || id >= base + SOUND_BASE)
      continue;
    const bool changed = command.m_fPrevValue != command.m_fValue;
    // Levelling the values here makes a change count once. It is used up even if no sound object
    // exists or the value drives no event.
    command.m_fPrevValue = command.m_fValue;
    // A nonzero event also proves that m_pSound is set, so the calls below need no check.
    const int event = changed && base == SOUND_BASE && m_pSound && sounds ? sounds->getSoundType(id - base) : 0;
    if (event == 0)
      continue;
    // Only these exact values drive an event.
    if (command.m_fValue == 0.0f)
      m_pSound->stop(event, true);
    else if (command.m_fValue == 0.5f)
      m_pSound->stop(event, false);
    else if (command.m_fValue == 1.0f)
      m_pSound->play(event, false);
  }
}
} // namespace SimulationSystem
