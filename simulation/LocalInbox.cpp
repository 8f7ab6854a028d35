// Inbox records of this peer's own sound, view, crew and track. A record shorter than its layout
// is dropped; texts end at their NUL or at the end of the record.
#include "simulation/SimulationThread.h"

#include "cameras/CameraSystem.h"
#include "interfaces/common/UVarValues.h"
#include "interfaces/mission/DBForest.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "recording/tracks/RecorderFactory.h"
#include "simulation/LibraryCalls.h"

#include <algorithm>
#include <string>

namespace SimulationSystem
{
namespace
{
enum
{
  SIM_INTERFACE_SOUND = 1,
  SIM_IGNORED_2 = 2,
  SIM_ALLOW_RECORDING = 11,
  SIM_FORBID_RECORDING = 12,
  SIM_SEEK_TRACK = 13,
  SIM_SOUND_CONTROL = 37,
  SIM_SECOND_SOUND_CONTROL = 38,
  SIM_SOUND_PARAMETERS = 39,
  SIM_BOT_VIEW = 43,
  SIM_BOT_SETTING = 44,
  SIM_HEAD_SHAKE = 45,
  SIM_LOCALE_NAME = 46,
  SIM_IGNORED_48 = 48,
  SIM_CAMERA_FLAG = 49,
  SIM_COMMANDER = 51,
  SIM_COMMANDER_CONFIRM = 52,
  SIM_VOICE_ADDRESSES = 55,
  // Playback mode of the mission record.
  MODE_PLAYBACK = 2,
  // A seek never goes before the third tick.
  FIRST_SEEK_TICK = 3,
  // Local flag of the crew bot whose controls this peer has.
  LOCAL_CONTROL = 4,
};

// Lets null entries of the body list through as false, and leaves out network replicas, so a
// request for this peer does not touch bodies that mirror another one.
bool isLocalBody(const CPhysicsBody* body, std::int32_t type)
{
  return body && body->getGameObjectType() == type && !body->isNetworkReplica();
}
} // namespace

// The result tells whether the type belongs here, not whether anything was done: a record too
// short for its layout still returns true. Only a type without a case returns false.
bool CSimulationThread::handleLocalMessage(const SThreadBufferMessage& message)
{
  std::int32_t value = 0;
  std::uint32_t second = 0;
  float number = 0.0f;
  switch (message.m_iType)
  {
  case SIM_INTERFACE_SOUND:
    if (message.read(0, value) && message.read(4, number))
      playInterfaceSound(value, number);
    return true;
  case SIM_ALLOW_RECORDING:
    m_RecordingAllowed = 1;
    return true;
  case SIM_FORBID_RECORDING:
    m_RecordingAllowed = 0;
    // The recorder is stopped through a toggle, so the isWriting test matters: without it a
    // repeated request 12 would toggle again.
    if (m_TrackRecorder && m_TrackRecorder->isWriting())
      toggleTrackRecording();
    return true;
  case SIM_SEEK_TRACK:
    if (message.read(0, value))
      seekTrack(value);
    return true;
  case SIM_SOUND_CONTROL:
    // The value fills bytes 0 to 3 and the control's name starts at byte 4.
    if (message.read(0, second))
      setNamedSoundControl(m_SoundManager, message.text(4).c_str(), second);
    return true;
  case SIM_SECOND_SOUND_CONTROL:
    setSecondSoundControl(m_SoundManager, message.text(0).c_str());
    return true;
  case SIM_SOUND_PARAMETERS:
    if (message.read(0, value) && message.read(4, second))
      setSoundParameters(m_SoundManager, std::uint32_t(value), second);
    return true;
  case SIM_BOT_VIEW:
  {
    const CBodyList& bodies = getBodies();
    // The bot is picked by a bit test, not by isLocalBody: local flags of 5 match, since 5 & 4 is
    // not zero, while flags of 3 do not.
    auto bot = std::find_if(bodies.begin(), bodies.end(), [](const CPhysicsBody* body) {
      return body && body->getGameObjectType() == GOT_BOT && (body->getLocalFlags() & LOCAL_CONTROL);
    });
    if (bot != bodies.end())
      refreshBotHeadView(*bot);
    // The snapshots are reloaded even when no bot was found above.
    reloadBotSnaps(m_PlayerInput);
    return true;
  }
  case SIM_BOT_SETTING:
    if (message.read(0, number))
      for (CPhysicsBody* body : getBodies())
        if (isLocalBody(body, GOT_BOT))
          setBotSetting(body, number);
    return true;
  case SIM_HEAD_SHAKE:
    // Without a camera system the planes keep their head shake too.
    if (m_Cameras && message.read(0, number))
    {
      m_Cameras->setHeadShake(number);
      for (CPhysicsBody* body : getBodies())
        if (isLocalBody(body, GOT_PLANE))
          setPlaneHeadShake(body, number);
    }
    return true;
  case SIM_CAMERA_FLAG:
    if (message.read(0, value))
    {
      // The view keeps the flag even while there are no cameras; any value other than 0 is stored
      // as 1.
      m_View.m_bFlag = value != 0 ? 1 : 0;
      if (m_Cameras)
        m_Cameras->setCameraFlag(value != 0);
    }
    return true;
  case SIM_COMMANDER:
  case SIM_COMMANDER_CONFIRM:
  {
    const SUVarValues record(message.text(0));
    // A record without the key gives a null bot and is dropped. The id may also name some other
    // kind of object, hence the type test that follows.
    CPhysicsBody* bot = record.has("commanderGID") ? bodyOf(getObject(record.getInt("commanderGID"))) : nullptr;
    if (bot && bot->getGameObjectType() == GOT_BOT)
      passToCommander(bot, record, message.m_iType == SIM_COMMANDER_CONFIRM);
    return true;
  }
  case SIM_VOICE_ADDRESSES:
    pushVoiceAddresses();
    return true;
  case SIM_LOCALE_NAME:
    m_sLocaleName = message.text(0);
    return true;
  case SIM_IGNORED_2:
  case SIM_IGNORED_48:
    return true;
  default:
    return false;
  }
}

// Only sets the target in m_SeekTick, and for a backward seek rewinds the tracks first. With 1000
// recorded ticks and the recorder at 500, a request for 1200 becomes 999 and needs no rewind; a
// request for 0 becomes 3, which lies behind 500, so the track restarts and is read forward to 3.
void CSimulationThread::seekTrack(std::int32_t tick)
{
  if (getCommand() != SCMD_RUNNING || !m_TrackRecorder || !m_TrackRecorder->isReading() ||
      m_MissionRecord.m_iMode != MODE_PLAYBACK)
    return;
  const int current = m_TrackRecorder->getTick();
  // A seek under way reads on to its target first.
  if (m_SeekTick >= current)
    return;
  const std::int32_t last = m_TrackRecorder->getRecordedTicks() - 1;
  // The upper limit is applied last and wins on a very short track: with 2 recorded ticks last is
  // 1, so a request for 0 is raised to 3 and then cut to 1.
  const std::int32_t target = std::min(std::max(tick, std::int32_t(FIRST_SEEK_TICK)), last);
  if (target < current)
  {
    m_TrackRecorder->rewind();
    if (m_CameraPlayer)
      m_CameraPlayer->rewind();
    // Tree rotations from later in the track must not remain when it is played again from its
    // start.
    if (m_MissionManager && m_MissionManager->getDBForest())
      m_MissionManager->getDBForest()->resetTreeRotations();
    m_TrackTreesReset = 1;
  }
  m_SeekTick = target;
}
} // namespace SimulationSystem
