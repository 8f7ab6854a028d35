// The damage-state draw arguments an aircraft this server flies latches for its fragments and
// network images: each is published as a byte of commands 2035..2042 once it held still for a step,
// so a value that moves every step never goes out.
#include "aircraft/object/Plane.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/ProcessState.h"
#include "objects/ArgumentWord.h"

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

// The command word the step publishes bytes into: read once, written once when a byte changed.
class CLatchWord
{
public:
  CLatchWord(CPhysicsBody& body, std::int32_t command, std::int32_t& hint)
    : m_Body(body), m_iCommand(command), m_iHint(hint)
  {
  }
  ~CLatchWord()
  {
    if (!m_bTouched)
      return;
    if (m_iAt < 0)
      m_Body.setCommandI(m_iCommand, m_uWord, LATCH_FLAGS);
    else
    {
      SAnimationVal& entry = m_Body.getCommands().valueAt(m_iAt);
      entry.m_uPrevValue = entry.m_uValue;
      entry.m_uValue = m_uWord;
    }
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
    if (!m_bTouched)
    {
      m_iAt = SCommandHints::locate(m_Body.getCommands(), m_iCommand, m_iHint);
      m_uWord = m_iAt < 0 ? 0u : m_Body.getCommands().valueAt(m_iAt).m_uValue;
      m_bTouched = true;
    }
    m_uWord = withCommandByte(m_uWord, byte, float(latched));
  }

private:
  CPhysicsBody& m_Body;
  std::int32_t m_iCommand;
  std::int32_t& m_iHint;
  int m_iAt = -1;
  std::uint32_t m_uWord = 0;
  bool m_bTouched = false;
};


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
  for (int j = 0; j < SAeroplaneFragment::CACHE_PARTS; ++j)
    caches[SAeroplaneFragment::PARTS_CACHE + j] = **read++;
  for (int k = 0; k < SAeroplaneFragment::BOMB_DOORS; ++k)
    m_fragmentState.m_BombDoors[k] = m_BombDoors.getDoor(k).m_fPosition;
  for (int r = 0; r < 3; ++r)
  {
    CLatchWord word(*this, NET_CMD_RANGES + r, m_CommandHints.latch(NET_CMD_RANGES + r));
    double* latches = caches + SAeroplaneFragment::RANGE_CACHE + SAeroplaneFragment::CACHE_RANGE * r;
    for (int g = 0; g < RANGE_GROUPS; ++g)
    {
      for (int i = 0; i < RANGE_BYTES; ++i)
        word.latch(latches[10 * g + i], **read++, RANGE_BYTES * g + i);
      settleLatches(latches + 10 * g + RANGE_BYTES, read, RANGE_ENTRIES - RANGE_BYTES);
    }
  }
  CLatchWord nose(*this, NET_CMD_NOSE, m_CommandHints.latch(NET_CMD_NOSE));
  for (int j = 0; j < NOSE_BYTES; ++j)
  {
    nose.latch(caches[j], **read++, j);
    CLatchWord group(*this, NET_CMD_GROUPS + j, m_CommandHints.latch(NET_CMD_GROUPS + j));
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
