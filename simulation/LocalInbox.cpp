// Inbox records of this peer's own sound, view, crew and track. A record shorter than its layout
// is dropped; texts end at their NUL or at the end of the record.
#include "simulation/SimulationThread.h"

#include "cameras/CameraSystem.h"
#include "interfaces/common/UVarValues.h"
#include "interfaces/mission/DBForest.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "recording/RecorderFactory.h"
#include "simulation/LibraryCalls.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace SimulationSystem
{
namespace
{
enum
{
  SIM_INTERFACE_SOUND = 1,
  SIM_NOTHING = 2,
  SIM_ALLOW_RECORDING = 11,
  SIM_FORBID_RECORDING = 12,
  SIM_SEEK_TRACK = 13,
  SIM_SOUND_CONTROL = 37,
  SIM_SECOND_SOUND_CONTROL = 38,
  SIM_SOUND_PARAMETERS = 39,
  SIM_BOT_VIEW = 43,
  SIM_BOT_SETTING = 44,
  SIM_HEAD_SHAKE = 45,
  SIM_LOCALE = 46,
  SIM_NOTHING_TOO = 48,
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

template <class T>
T readValue(const std::uint8_t* data)
{
  T value{};
  std::memcpy(&value, data, sizeof(T));
  return value;
}

// The text from offset on, ended by its NUL or by the record's end.
std::string textAt(const SThreadBufferMessage& message, std::size_t offset)
{
  if (message.size() <= offset)
    return std::string();
  const char* text = reinterpret_cast<const char*>(message.m_pBegin + offset);
  return std::string(text, strnlen(text, message.size() - offset));
}

bool isLocalBody(const CPhysicsBody* body, std::int32_t type)
{
  return body && body->getGameObjectType() == type && !body->isNetworkReplica();
}
} // namespace

bool CSimulationThread::handleLocalMessage(const SThreadBufferMessage& message)
{
  const std::size_t size = message.size();
  const std::uint8_t* data = message.m_pBegin;
  switch (message.m_iType)
  {
  case SIM_INTERFACE_SOUND:
    if (size >= 8)
      playInterfaceSound(readValue<std::int32_t>(data), readValue<float>(data + 4));
    return true;
  case SIM_ALLOW_RECORDING:
    m_RecordingAllowed = 1;
    return true;
  case SIM_FORBID_RECORDING:
    m_RecordingAllowed = 0;
    if (m_TrackRecorder && m_TrackRecorder->isWriting())
      toggleTrackRecording();
    return true;
  case SIM_SEEK_TRACK:
    if (size >= 4)
      seekTrack(readValue<std::int32_t>(data));
    return true;
  case SIM_SOUND_CONTROL:
    if (size >= 4)
      setNamedSoundControl(m_SoundManager, textAt(message, 4).c_str(), readValue<std::uint32_t>(data));
    return true;
  case SIM_SECOND_SOUND_CONTROL:
    setSecondSoundControl(m_SoundManager, textAt(message, 0).c_str());
    return true;
  case SIM_SOUND_PARAMETERS:
    if (size >= 8)
      setSoundParameters(m_SoundManager, readValue<std::uint32_t>(data), readValue<std::uint32_t>(data + 4));
    return true;
  case SIM_BOT_VIEW:
  {
    const CBodyList& bodies = getBodies();
    auto bot = std::find_if(bodies.begin(), bodies.end(), [](const CPhysicsBody* body) {
      return body && body->getGameObjectType() == GOT_BOT && (body->getLocalFlags() & LOCAL_CONTROL);
    });
    if (bot != bodies.end())
      refreshBotHeadView(*bot);
    reloadBotSnaps(m_PlayerInput);
    return true;
  }
  case SIM_BOT_SETTING:
    if (size >= 4)
      for (CPhysicsBody* body : getBodies())
        if (isLocalBody(body, GOT_BOT))
          setBotSetting(body, readValue<float>(data));
    return true;
  case SIM_HEAD_SHAKE:
    if (m_Cameras && size >= 4)
    {
      const float level = readValue<float>(data);
      m_Cameras->setHeadShake(level);
      for (CPhysicsBody* body : getBodies())
        if (isLocalBody(body, GOT_PLANE))
          setPlaneHeadShake(body, level);
    }
    return true;
  case SIM_CAMERA_FLAG:
    if (size >= 4)
    {
      const bool on = readValue<std::int32_t>(data) != 0;
      m_View.m_bFlag = on ? 1 : 0;
      if (m_Cameras)
        m_Cameras->setCameraFlag(on);
    }
    return true;
  case SIM_COMMANDER:
  case SIM_COMMANDER_CONFIRM:
  {
    const SUVarValues record(textAt(message, 0));
    CPhysicsBody* bot = record.has("commanderGID") ? bodyOf(getObject(record.getInt("commanderGID"))) : nullptr;
    if (bot && bot->getGameObjectType() == GOT_BOT)
      passToCommander(bot, record, message.m_iType == SIM_COMMANDER_CONFIRM);
    return true;
  }
  case SIM_VOICE_ADDRESSES:
    pushVoiceAddresses();
    return true;
  case SIM_NOTHING:
  case SIM_LOCALE:
  case SIM_NOTHING_TOO:
    return true;
  default:
    return false;
  }
}

void CSimulationThread::seekTrack(std::int32_t tick)
{
  if (getCommand() != SCMD_RUNNING || !m_TrackRecorder || !m_TrackRecorder->isReading() ||
      m_MissionRecord.m_iMode != MODE_PLAYBACK)
    return;
  const int current = m_TrackRecorder->getTick();
  // A seek under way reads on to its target first.
  if (m_SeekTick >= current)
    return;
  const std::int32_t target = std::min(std::max(tick, std::int32_t(FIRST_SEEK_TICK)), m_TrackRecorder->getTickCount() - 1);
  if (target < current)
  {
    m_TrackRecorder->rewind();
    if (m_CameraPlayer)
      m_CameraPlayer->rewind();
    if (m_MissionManager && m_MissionManager->getDBForest())
      m_MissionManager->getDBForest()->resetTreeRotations();
    m_TrackTreesReset = 1;
  }
  m_SeekTick = target;
}
} // namespace SimulationSystem
