#pragma once
// Script messages between the world and the mission scenario processor.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace MissionManagerSpace
{
enum EMSPMessage
{
  MSPM_CMD_IDLE = 0,
  MSPM_CMD_TAKEOFF = 1,
  MSPM_CMD_LAND = 2,
  MSPM_CMD_MOVETO = 3,
  MSPM_TR_MISSIONBEGIN = 4,
  MSPM_TR_MISSIONEND = 5,
  MSPM_EVENT_TAKEOF = 6,
  MSPM_EVENT_LAND = 7,
  MSPM_EVENT_MOVETO = 8,
  MSPM_EVENT_KILLED = 9,
  MSPM_RESERVED_______ = 10,
  MSPM_CMD_WAYTO = 11,
  MSPM_TR_DELEGATE = 12,
  MSPM_CMD_SET_FORMATION = 13,
  MSPM_CMD_ATTACK = 14,
  MSPM_CMD_ATTACK_AREA = 15,
  MSPM_CMD_SET_CAMERA_PARAMETER = 16,
  MSPM_CMD_SET_ANIMATION_DATA = 17,
  MSPM_CMD_SET_ANIMATION_CHARFILE = 18,
  MSPM_CMD_PLAY_ANIMATION = 19,
  MSPM_CMD_BEHAVIOUR_VULNERABLE = 20,
  MSPM_CMD_BEHAVIOUR_ENGAGEABLE = 21,
  MSPM_CMD_BEHAVIOUR_LIMITAMMO = 22,
  MSPM_CMD_BEHAVIOUR_AILEVEL = 23,
  MSPM_TR_SPAWN = 24,
  MSPM_CMD_SET_ANIMATION_SOUNDFILE = 25,
  MSPM_CMD_PLAY_SOUND = 26,
  MSPM_EVENT_ANIMATION_STOP = 27,
  MSPM_EVENT_SOUND_STOP = 28,
  MSPM_CMD_SUBTITLE = 29,
  MSPM_CMD_SUBTITLE_TEXT = 30,
  MSPM_EVENT_DAMAGED = 31,
  MSPM_EVENT_SPAWNED = 32,
  MSPM_CMD_FORCECOMPLETE = 33,
  MSPM_EVENT_TARGET_ATTACKED = 34,
  MSPM_EVENT_AREA_ATTACKED = 35,
  MSPM_EVENT_MEDIA_STOP = 36,
  MSPM_CMD_ENABLE = 37,
  MSPM_CMD_DISABLE = 38,
  MSPM_CMD_SET_MEDIA_FILE = 39,
  MSPM_CMD_SET_MEDIA_DATA = 40,
  MSPM_CMD_JUMPTO = 41,
  MSPM_CMD_SETDAMAGE = 42,
  MSPM_TR_MISSIONOBJECT = 43,
  MSPM_CMD_COVER = 44,
  MSPM_CMD_SET_CAMERA_PATH = 45,
  MSPM_EVENT_CAMERA_COMPLETED = 46,
  MSPM_EVENT_FLASH_DIALOG_ACTION = 47,
  MSPM_CMD_EFFECT = 48,
  MSPM_EVENT_PILOT_KILLED = 49,
  MSPM_EVENT_PILOT_WOUNDED = 50,
  MSPM_EVENT_PLANE_CRASHED = 51,
  MSPM_EVENT_PLANE_CRITICAL_DAMAGE = 52,
  MSPM_EVENT_PLANE_DESTROYED = 53,
  MSPM_EVENT_PLANE_BINGO_FUEL = 54,
  MSPM_EVENT_PLANE_BINGO_MAINMG = 55,
  MSPM_EVENT_PLANE_BINGO_BOMBS = 56,
  MSPM_EVENT_PLANE_BINGO_TURRETS = 57,
  MSPM_EVENT_PLANE_GUNNERS_KILLED = 58,
  MSPM_CMD_BEHAVIOUR_COUNTRY = 59,
  MSPM_EVENT_FLAG_BLOCKED = 60,
  MSPM_EVENT_FLAG_UNBLOCKED = 61,
  MSPM_FLAG_CAPTURED_BY = 62,
  MSPM_CMD_BEHAVIOUR_PARAMETER = 63,
  MSPM_EVENT_PLANE_SPAWNED = 64,
  MSPM_EVENT_OUT_OF_PLANES = 65,
  MSPM_EVENT_PLANE_ADDED = 66,
  MSPM_CMD_BEHAVIOUR_REPAIR_FRIENDLIES = 67,
  MSPM_CMD_BEHAVIOUR_REARM_FRIENDLIES = 68,
  MSPM_CMD_BEHAVIOUR_REFUEL_FRIENDLIES = 69,
  MSPM_CMD_DELETE = 70,
  MSPM_CMD_FLARE = 71,
  MSPM_CMD_NEXTMISSION = 72,
  MSPM_EVENT_COMPLEX_TRIGGER = 73,
  MSPM_TR_SERVERINPUT = 74,
  MSPM_EVENT_SPOTTING_STARTED = 75,
  MSPM_EVENT_PLANE_BINGO_CARGO = 76,
  MSPM_CMD_STOP_FOR_FIRE = 77,
  MSPM_CMD_BEHAVIOUR_REHEAL_FRIENDLIES = 78,
  MSPM_EVENT_MOORED = 79,
  MSPM_SIZEOF = 80
};

// The name of a message id ("MSPM_CMD_IDLE" ...), or null outside 0..79.
const char* getMSPMessageName(int id);
// Whether the id is one of the MSPM_CMD_* commands.
bool isMSPCommand(int id);

// One script message, 152 bytes, copied as a whole.
struct SWorldMessage
{
  // A text holds at most 127 characters and its zero.
  static constexpr std::size_t TEXT_SIZE = 127;

  // Sending entity (towards the processor) or addressed entity (from it); 0 or -1 for none.
  std::int32_t m_iEntityId = 0;
  std::int32_t m_iMessageId = 0;
  // 1 in messages the world builds.
  std::uint8_t m_uFromWorld = 0;
  std::uint8_t m_Reserved1[3] = {};
  std::int32_t m_iArg1 = 0;
  std::int32_t m_iArg2 = 0;
  std::uint8_t m_Reserved2 = 0;
  // From offset 21 to the end: a zero-terminated text or the message's own fields.
  std::uint8_t m_Data[131] = {};

  // The text at offset 21, cut to TEXT_SIZE characters.
  void setText(const char* text);
  // The text at offset 21; a text without its zero reads as far as TEXT_SIZE characters.
  std::string getText() const;
  // Fields at an offset of the whole message (21 or more), copied bytewise.
  template <class T>
  void put(std::size_t offset, T value)
  {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(m_Data + (offset - 21), &value, sizeof(T));
  }
  template <class T>
  T get(std::size_t offset) const
  {
    T value;
    std::memcpy(&value, m_Data + (offset - 21), sizeof(T));
    return value;
  }
};
static_assert(sizeof(SWorldMessage) == 152 && offsetof(SWorldMessage, m_iMessageId) == 4 &&
              offsetof(SWorldMessage, m_uFromWorld) == 8 && offsetof(SWorldMessage, m_iArg1) == 12 &&
              offsetof(SWorldMessage, m_iArg2) == 16 && offsetof(SWorldMessage, m_Data) == 21 &&
              offsetof(SWorldMessage, m_iEntityId) == 0);
} // namespace MissionManagerSpace
