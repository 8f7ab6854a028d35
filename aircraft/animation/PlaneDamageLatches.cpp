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

// The command word the step publishes bytes into: the bytes that held are gathered and, once the
// word's latches are through, written in one go (read once, written once when a byte was held).
class CLatchWord
{
public:
  CLatchWord(CPhysicsBody& body, std::int32_t command, std::int32_t& hint)
    : m_Body(body), m_iCommand(command), m_iHint(hint)
  {
  }
  ~CLatchWord()
  {
    if (!m_uHeld)
      return;
    CPhysicsBody::CCommandMap& commands = m_Body.getCommands();
    const int at = SCommandHints::locate(commands, m_iCommand, m_iHint);
    if (at < 0)
    {
      m_Body.setCommandI(m_iCommand, withBytes(0u, m_Bytes, m_uHeld), LATCH_FLAGS);
      return;
    }
    SAnimationVal& entry = commands.valueAt(at);
    entry.m_uPrevValue = entry.m_uValue;
    entry.m_uValue = withBytes(entry.m_uValue, m_Bytes, m_uHeld);
  }
  CLatchWord(const CLatchWord&) = delete;
  CLatchWord& operator=(const CLatchWord&) = delete;

  // The latch takes a new value; a value equal to the latch publishes the byte.
  void latch(double& latched, float value, int byte)
  {
    if (double(value) != latched)
    {
      latched = value;
      return;
    }
    m_uHeld |= 1u << byte;
    m_Bytes[byte] = float(latched);
  }

private:
  CPhysicsBody& m_Body;
  std::int32_t m_iCommand;
  std::int32_t& m_iHint;
  unsigned m_uHeld = 0;
  float m_Bytes[4] = {};
};

// The parts' arguments, first in the reads: four never written read the shared zero.
void copyParts(double* parts, const float* const* read, const std::uint8_t* unwrittenFours)
{
  static_assert(SAeroplaneFragment::CACHE_PARTS % 4 == 0);
  for (int four = 0; four < SAeroplaneFragment::CACHE_PARTS / 4; ++four, parts += 4, read += 4)
  {
    if (unwrittenFours[four])
    {
      std::fill_n(parts, 4, 0.0);
      continue;
    }
    for (int i = 0; i < 4; ++i)
      parts[i] = *read[i];
  }
}

// Latches that publish nothing: each takes a value that moved and keeps one that held.
void settleLatches(double* latches, const float* const*& read, int count)
{
  for (int i = 0; i < count; ++i)
  {
    const double value = **read++;
    if (value != latches[i])
      latches[i] = value;
  }
}

// The arguments the step reads, in its order: the parts, the three ranges, then per nose entry its
// argument and its group's.
void listLatchReads(CDrawArgumentReads& reads, bool wwi)
{
  for (int j = 0; j < SAeroplaneFragment::CACHE_PARTS; ++j)
    reads.add(22001 + 10 * j);
  for (int r = 0; r < 3; ++r)
    for (int g = 0; g < RANGE_GROUPS; ++g)
      for (int i = 0; i < RANGE_ENTRIES; ++i)
        reads.add(r == 2 && wwi ? WWI_RANGE_ARG + g : RANGE_ARGS[r] + 10 * g + i);
  for (int j = 0; j < NOSE_ENTRIES; ++j)
  {
    reads.add(NET_ARG_GEAR_FLOOR + 10 * j);
    for (int i = 0; i < GROUP_ENTRIES; ++i)
      reads.add(13100 + 10 * j + i);
  }
}
} // namespace

void CPlane::damageStateLatches(CQuickVector<SAnimationVal>&)
{
  if (!m_pAeroplane)
    return;
  const bool wwi = m_contentType == TVK::CContentType::CONTENT_WWI;
  if (m_LatchReads.empty() || m_iLatchReadsEra != int(wwi))
  {
    m_LatchReads = CDrawArgumentReads();
    listLatchReads(m_LatchReads, wwi);
    m_iLatchReadsEra = int(wwi);
  }
  const float* const* read = m_LatchReads.places(m_pAeroplane->getDrawArguments());
  double* caches = m_fragmentState.m_ArgCaches;
  copyParts(caches + SAeroplaneFragment::PARTS_CACHE, read, m_LatchReads.unwrittenFours());
  read += SAeroplaneFragment::CACHE_PARTS;
  for (int k = 0; k < SAeroplaneFragment::BOMB_DOORS; ++k)
    m_fragmentState.m_BombDoors[k] = m_BombDoors.getDoor(k).m_fPosition;
  for (int r = 0; r < 3; ++r)
  {
    CLatchWord word(*this, NET_CMD_RANGES + r, m_CommandHints.word(NET_CMD_RANGES + r));
    double* latches = caches + SAeroplaneFragment::RANGE_CACHE + SAeroplaneFragment::CACHE_RANGE * r;
    for (int g = 0; g < RANGE_GROUPS; ++g)
    {
      for (int i = 0; i < RANGE_BYTES; ++i)
        word.latch(latches[10 * g + i], **read++, RANGE_BYTES * g + i);
      settleLatches(latches + 10 * g + RANGE_BYTES, read, RANGE_ENTRIES - RANGE_BYTES);
    }
  }
  CLatchWord nose(*this, NET_CMD_NOSE, m_CommandHints.word(NET_CMD_NOSE));
  for (int j = 0; j < NOSE_BYTES; ++j)
  {
    nose.latch(caches[j], **read++, j);
    CLatchWord group(*this, NET_CMD_GROUPS + j, m_CommandHints.word(NET_CMD_GROUPS + j));
    for (int i = 0; i < GROUP_BYTES; ++i)
      group.latch(caches[SAeroplaneFragment::groupCache(j, i)], **read++, i);
    settleLatches(caches + SAeroplaneFragment::groupCache(j, GROUP_BYTES), read, GROUP_ENTRIES - GROUP_BYTES);
  }
  // The groups past the published ones never touch their commands.
  for (int j = NOSE_BYTES; j < NOSE_ENTRIES; ++j)
  {
    settleLatches(caches + j, read, 1);
    settleLatches(caches + SAeroplaneFragment::groupCache(j, 0), read, GROUP_ENTRIES);
  }
}
} // namespace SimulationSystem
