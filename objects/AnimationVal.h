#pragma once
// Value record of a body's commands and animation arguments.
#include <bit>
#include <cstdint>

namespace SimulationSystem
{
enum EAnimationValFlags : std::uint16_t
{
  ANIM_SMOOTH_LINEAR = 0x0001, // replicas blend towards received values
  ANIM_SNAPSHOT = 0x0002,      // part of the state snapshot
  ANIM_RATE_MASK = 0x003C,     // replication rate class
  ANIM_PARENT_REPLICA = 0x0040, // sent only under a replica parent
  ANIM_SMOOTH_CYCLIC = 0x0080, // as linear, but values wrap at 1
  ANIM_REPORT_CHANGE = 0x0100, // dispatchCommandChanges reports it
  ANIM_NO_SMOOTH = 0x0200,
};

struct SAnimationVal
{
  std::int32_t m_iId = 0;
  // f32 for arguments and float commands, raw i32/u32 bits for integer commands.
  std::uint32_t m_uValue = 0;
  std::uint32_t m_uPrevValue = 0;
  std::uint16_t m_uFlags = 0;
  std::int32_t m_iExtra = 0;

  float getValue() const { return std::bit_cast<float>(m_uValue); }
  float getPrevValue() const { return std::bit_cast<float>(m_uPrevValue); }
  void setValue(float value) { m_uValue = std::bit_cast<std::uint32_t>(value); }
  void setPrevValue(float value) { m_uPrevValue = std::bit_cast<std::uint32_t>(value); }
};
} // namespace SimulationSystem
