/*
 * Holds composed phrases and plays the front one sample by sample through the player. addPhrase
 * decides what may wait, update counts down a pause and then steps the front entry, and
 * onSampleFinished cuts the current wait short. An entry's byte offset and timer together give its
 * state: not begun, playing or finished. A player must be set first, or phrases are refused and
 * update does nothing.
 */
#include "mission/PhraseQueue.h"

#include <cstring>

namespace SimulationSystem
{
namespace
{
constexpr float TIMER_EPSILON = 0.0001f;
} // namespace

bool SPhraseEntry::isPlaying() const
{
  return m_iOffset >= 0 && m_uSize != 0 && (m_iOffset < m_uSize || m_fTimer >= TIMER_EPSILON);
}

bool SPhraseEntry::isFinished() const
{
  return m_uSize == 0 || (m_iOffset >= m_uSize && m_fTimer < TIMER_EPSILON);
}

void CPhraseQueue::addPhrase(std::int32_t kind, const std::uint16_t* samples, std::uint16_t byteCount,
                             const char* text, const SRadioSpeakerInfo& speaker, std::int8_t priority,
                             const char* templateName)
{
  // Samples are two bytes each, so an odd byte count cannot be a whole phrase.
  if ((byteCount & 1) != 0 || byteCount == 0 || !m_pPlayer || !text || !samples)
    return;
  auto entry = std::make_unique<SPhraseEntry>();
  entry->m_sText = text;
  entry->m_sTemplate = templateName ? templateName : "";
  entry->m_Samples.assign(samples, samples + byteCount / 2);
  entry->m_uSize = byteCount;
  entry->m_Speaker = speaker;
  entry->m_iPriority = priority;
  entry->m_iKind = kind;
  entry->m_pPlayer = m_pPlayer;
  for (std::size_t i = 0; i < m_Entries.size();)
  {
    const SPhraseEntry& queued = *m_Entries[i];
    if (queued.isPlaying())
    {
      ++i;
      continue;
    }
    // A waiting phrase gives way to a more urgent one from the same speaker. The capacity is
    // tested after the loop, so the newcomer can use the freed place.
    if (queued.m_Speaker.m_iID == speaker.m_iID && queued.m_iPriority < priority)
    {
      m_Entries.erase(m_Entries.begin() + std::ptrdiff_t(i));
      continue;
    }
    if (queued.m_sTemplate == entry->m_sTemplate)
      return;
    ++i;
  }
  if (std::int32_t(m_Entries.size()) >= m_iCapacity)
    return;
  m_Entries.push_back(std::move(entry));
}

void CPhraseQueue::update(float step)
{
  if (!m_pPlayer)
    return;
  if (m_Entries.empty())
  {
    m_iGap = m_iGapReset;
    return;
  }
  if (m_Entries.front()->isFinished())
  {
    m_Entries.erase(m_Entries.begin());
    m_iGap = m_iGapReset;
    if (m_Entries.empty())
      return;
  }
  // A gap of 5 lets the phrase begin on the fifth update; the gap then stays 0 and each update
  // steps the entry.
  if (m_iGap != 0)
    --m_iGap;
  if (m_iGap == 0)
    stepEntry(*m_Entries.front(), step);
}

void CPhraseQueue::stepEntry(SPhraseEntry& entry, float step)
{
  CPhrasePlayer* player = entry.m_pPlayer;
  if (entry.m_uSize != 0)
  {
    if (entry.m_iOffset >= 0)
    {
      if (entry.m_iOffset < entry.m_uSize || entry.m_fTimer >= TIMER_EPSILON)
        entry.m_fTimer -= step;
    }
    else
    {
      player->beginPhrase(entry.m_iKind, entry.m_Speaker);
      player->showPhraseText(entry.m_Speaker, entry.m_sText.c_str());
    }
  }
  if (entry.m_fTimer > TIMER_EPSILON)
    return;
  // Four bytes of samples give offsets 0, 2 and 4; at 4 no sample is left and the phrase ends.
  entry.m_iOffset = std::int16_t(entry.m_iOffset + 2);
  std::uint16_t sample = 0;
  if (entry.m_iOffset < entry.m_uSize)
  {
    entry.m_fTimer = SAMPLE_TIMEOUT;
    sample = entry.m_Samples[std::size_t(entry.m_iOffset / 2)];
  }
  if (sample != 0)
    player->playPhraseSample(sample, entry.m_iKind, entry.m_Speaker);
  else
    player->endPhrase();
}

void CPhraseQueue::purgeOthers()
{
  // A phrase already playing stays, so that its end is still reported to the player.
  std::erase_if(m_Entries, [](const std::unique_ptr<SPhraseEntry>& entry) {
    return entry->m_iKind == 3 && !entry->isPlaying();
  });
}

void CPhraseQueue::onSampleFinished()
{
  if (m_Entries.empty())
    return;
  SPhraseEntry& entry = *m_Entries.front();
  if (entry.m_iOffset < 0 || entry.m_uSize == 0 || !(entry.m_iOffset < entry.m_uSize || entry.m_fTimer >= TIMER_EPSILON))
    return;
  entry.m_fTimer = 0.0f;
  if (entry.m_iOffset >= entry.m_uSize)
    entry.m_pPlayer->endPhrase();
}
} // namespace SimulationSystem
