#pragma once
// What a replay handler reads its objects from: the recorded states of one batch handler, kept by
// the track player, which sits above the effects.
#include <cstdint>

namespace SimulationSystem
{
// One recorded object as the last read tick left it.
struct SBatchReplayState
{
  std::int32_t m_iSlot = 0;
  double m_Position[3] = {};
  float m_Orientation[4] = {};
  std::uint8_t m_uState = 0;
  std::uint16_t m_Words[3] = {};
  std::uint8_t m_Bytes[3] = {};
};

class IBatchReplaySource
{
public:
  // The index of the first state of the recorded slot, or -1.
  virtual int findItem(std::int32_t slot) const = 0;
  // Null for an index outside the states.
  virtual const SBatchReplayState* getItem(int index) const = 0;

protected:
  ~IBatchReplaySource() = default;
};
} // namespace SimulationSystem
