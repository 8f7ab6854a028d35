// The damage-state draw arguments an aircraft this server flies latches for its fragments and
// network images: each is published as a byte of commands 2035..2042 once it held still for a step,
// so a value that moves every step never goes out.
#include "aircraft/object/Plane.h"
#include "aircraft/animation/CommandBytes.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/ProcessState.h"

#include <algorithm>

namespace SimulationSystem
{
namespace
{
constexpr std::uint16_t LATCH_FLAGS = 2;
constexpr int RANGE_ENTRIES = 10;
constexpr int RANGE_GROUPS = 2;
constexpr int RANGE_BYTES = 2;
constexpr int NOSE_ENTRIES = 10;
constexpr int NOSE_BYTES = 4;
constexpr int GROUP_ENTRIES = 5;
constexpr int GROUP_BYTES = 4;
// The nose word's bytes and the group words published go together, one group per nose byte.
static_assert(NOSE_BYTES == GROUP_BYTES);
constexpr std::int32_t RANGE_ARGS[3] = {12600, 12620, 12860};
constexpr std::int32_t WWI_RANGE_ARG = 12810;

// The published words' commands, in the order of CDamageLatches.
constexpr std::int32_t WORD_COMMANDS[CDamageLatches::WORDS] = {
  NET_CMD_RANGES,     NET_CMD_RANGES + 1, NET_CMD_RANGES + 2, NET_CMD_GROUPS,
  NET_CMD_GROUPS + 1, NET_CMD_GROUPS + 2, NET_CMD_GROUPS + 3, NET_CMD_NOSE};
constexpr int FIRST_GROUP_WORD = 3;
constexpr int NOSE_WORD = 7;

// The latch of a cache after the parts, publishing into a word's byte or nowhere.
CDamageLatches::SLatch latchOf(int cache, int word, int byte)
{
  return {nullptr, std::int16_t(cache), std::int8_t(word), std::uint8_t(byte)};
}

// The arguments the step reads, in its order: the parts, the three ranges, then per nose entry its
// argument and its group's; beside them the latches of all but the parts.
void listLatchReads(CDrawArgumentReads& reads, std::vector<CDamageLatches::SLatch>& latches, bool wwi)
{
  for (int j = 0; j < SAeroplaneFragment::CACHE_PARTS; ++j)
    reads.add(22001 + 10 * j);
  for (int r = 0; r < 3; ++r)
    for (int g = 0; g < RANGE_GROUPS; ++g)
      for (int i = 0; i < RANGE_ENTRIES; ++i)
      {
        reads.add(r == 2 && wwi ? WWI_RANGE_ARG + g : RANGE_ARGS[r] + 10 * g + i);
        const int cache = SAeroplaneFragment::RANGE_CACHE + SAeroplaneFragment::CACHE_RANGE * r + 10 * g + i;
        latches.push_back(latchOf(cache, i < RANGE_BYTES ? r : CDamageLatches::NO_WORD, RANGE_BYTES * g + i));
      }
  for (int j = 0; j < NOSE_ENTRIES; ++j)
  {
    const bool published = j < NOSE_BYTES;
    reads.add(NET_ARG_GEAR_FLOOR + 10 * j);
    latches.push_back(latchOf(j, published ? NOSE_WORD : CDamageLatches::NO_WORD, j));
    for (int i = 0; i < GROUP_ENTRIES; ++i)
    {
      reads.add(13100 + 10 * j + i);
      const bool byte = published && i < GROUP_BYTES;
      latches.push_back(latchOf(SAeroplaneFragment::groupCache(j, i),
                                byte ? FIRST_GROUP_WORD + j : CDamageLatches::NO_WORD, i));
    }
  }
}

// The word with the held bytes: zeros only, unless a latch went through one of them.
std::uint32_t withHeld(std::uint32_t word, const CDamageLatches::SHeld& held, int w)
{
  const unsigned mask = held.m_Masks[w];
  return held.m_Taken[w] ? withBytes(word, held.m_Bytes[w], mask) : word & ~BYTE_SLOT_MASKS[mask & 0xF];
}

// The held bytes written into the word's command, read once and written once; a command made here
// moves the entries kept.
void publish(CPhysicsBody& body, SCommandHints& hints, const CDamageLatches::SHeld& held, int w)
{
  if (!held.m_Masks[w])
    return;
  CPhysicsBody::CCommandMap& commands = body.getCommands();
  SAnimationVal* entry = hints.latchWordEntry(commands, WORD_COMMANDS[w], w);
  if (!entry)
  {
    body.setCommandI(WORD_COMMANDS[w], withHeld(0u, held, w), LATCH_FLAGS);
    hints.keepCockpitEntries(commands);
    return;
  }
  entry->m_uPrevValue = entry->m_uValue;
  entry->m_uValue = withHeld(entry->m_uValue, held, w);
}
static_assert(CDamageLatches::WORDS == SCommandHints::LATCH_WORDS);
} // namespace

void CPlane::damageStateLatches(CQuickVector<SAnimationVal>&)
{
  if (!m_pAeroplane)
    return;
  CDamageLatches& latches = m_DamageLatches;
  const int era = m_contentType == TVK::CContentType::CONTENT_WWI ? 1 : 0;
  if (latches.era() != era)
  {
    latches.reads() = CDrawArgumentReads();
    std::vector<CDamageLatches::SLatch> listed;
    listLatchReads(latches.reads(), listed, era == 1);
    latches.list(era, listed);
  }
  const float* const* read = latches.reads().places(m_pAeroplane->getDrawArguments());
  double* caches = m_fragmentState.m_ArgCaches;
  for (int k = 0; k < SAeroplaneFragment::BOMB_DOORS; ++k)
    m_fragmentState.m_BombDoors[k] = m_BombDoors.getDoor(k).m_fPosition;
  static_assert(SAeroplaneFragment::CACHE_PARTS % 4 == 0);
  const CDamageLatches::SHeld& held =
    latches.step(caches, caches + SAeroplaneFragment::PARTS_CACHE, read, SAeroplaneFragment::CACHE_PARTS);
  m_CommandHints.keepCockpitEntries(getCommands());
  for (int w = 0; w < CDamageLatches::WORDS; ++w)
    publish(*this, m_CommandHints, held, w);
}
} // namespace SimulationSystem
