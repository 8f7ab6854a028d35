/*
 * Plays back recorded objects: a step matches the object to its recorded state by pool slot and
 * copies position, orientation, arguments and flags from it. The object remembers where the state
 * was found, which spares a search at the next step. It ends when no source is set or its slot is
 * no longer found.
 */
#include "effects/batch/TrackHandler.h"

#include <cstring>

namespace SimulationSystem
{
bool CTrackHandler::initObject(SBatchObject* record)
{
  CBatchHandler::initObject(record);
  auto* replay = static_cast<STrackHandlerRecord*>(record);
  replay->m_iStateIndex = -1;
  replay->m_Flags &= std::uint8_t(~SBatchObject::BOF_SOUND);
  return true;
}

const SBatchReplayState* CTrackHandler::findState(STrackHandlerRecord& record) const
{
  // The remembered index is only a hint: it counts if the item there still carries this object's
  // slot.
  const SBatchReplayState* state = m_pSource->getItem(record.m_iStateIndex);
  if (state && state->m_iSlot == record.m_iRecordedSlot)
    return state;
  // Removals before it moved the state down: look it up again and remember where.
  record.m_iStateIndex = m_pSource->findItem(record.m_iRecordedSlot);
  return m_pSource->getItem(record.m_iStateIndex);
}

bool CTrackHandler::stepObject(float dt, SBatchObject* record)
{
  // The base step's result is dropped, since the recorded state decides whether the object goes
  // on. The copies below must follow it, so that the recorded place wins.
  CBatchHandler::stepObject(dt, record);
  if (!m_pSource)
    return false;
  auto* replay = static_cast<STrackHandlerRecord*>(record);
  const SBatchReplayState* state = findState(*replay);
  if (!state)
    return false;
  std::memcpy(replay->m_Position, state->m_Position, sizeof(replay->m_Position));
  std::memcpy(replay->m_Orientation, state->m_Orientation, sizeof(replay->m_Orientation));
  for (int k = 0; k < 3; ++k)
  {
    replay->m_ArgIds[k] = std::int16_t(state->m_Words[k]);
    replay->m_ArgValues[k] = state->m_Bytes[k];
  }
  // The sound bit is this machine's: the recorded one names no sound object here.
  replay->m_Flags = std::uint8_t((state->m_uState & ~SBatchObject::BOF_SOUND) | (replay->m_Flags & SBatchObject::BOF_SOUND));
  return true;
}

void CTrackHandler::applyRecordedLook(std::int32_t kind, std::uint16_t imageAttributes, const std::string& visualImage)
{
  setKind(kind);
  setImageAttributes(imageAttributes);
  setVisualImage(visualImage);
}
} // namespace SimulationSystem
