/*
 * Stores float values by id in pages that are created on the first write. The page table maps the
 * high bits of an id to an offset in one shared value array, and ids in pages without storage read
 * as a constant zero.
 */
#include "interfaces/flightmodel/DrawArguments.h"

#include "interfaces/flightmodel/DebugInfo.h"

#include <atomic>
#include <cmath>

namespace TVK
{
namespace
{
void reportRange(int line, const char* method, int id)
{
  CDebugInfo::errorMessage(RESULT_OUT_OF_RANGE, 1, 1, line, method, "The draw argument is out of range: [0...%i]!\nid = %i",
                           CDrawArguments::MAX_ID, id);
}
constexpr float UNWRITTEN = 0.0f;

std::uint64_t nextLayout()
{
  // One atomic counter serves all tables, so separate tables draw different numbers; 0 is never
  // handed out.
  static std::atomic<std::uint64_t> s_Layouts{0};
  return ++s_Layouts;
}
} // namespace

CDrawArguments::CDrawArguments() : m_uLayout(nextLayout())
{
  m_PageStart.fill(NO_PAGE);
}

const float* CDrawArguments::place(int id) const
{
  if (!inRange(id))
    return &UNWRITTEN;
  const std::int32_t page = m_PageStart[std::size_t(id >> PAGE_BITS)];
  return page < 0 ? &UNWRITTEN : &m_Values[std::size_t(page + (id & (PAGE_SIZE - 1)))];
}

float CDrawArguments::reportGet(int id) const
{
  reportRange(__LINE__, "TVK::CAeroplane::getDrawArgument", id);
  return 0.0f;
}

int CDrawArguments::reserveSlot(int id)
{
  if (!inRange(id))
    return -1;
  std::int32_t& page = m_PageStart[std::size_t(id >> PAGE_BITS)];
  if (page < 0)
  {
    page = std::int32_t(m_Values.size());
    m_Values.resize(m_Values.size() + PAGE_SIZE, 0.0f);
    // Growing the array may move it and leave earlier pointers from place() dangling; the new
    // number marks that change.
    m_uLayout = nextLayout();
  }
  return page + (id & (PAGE_SIZE - 1));
}

RESULT CDrawArguments::set(int id, float value)
{
  if (!inRange(id))
  {
    reportRange(__LINE__, "TVK::CAeroplane::setDrawArgument", id);
    return RESULT_OUT_OF_RANGE;
  }
  // Tested before a slot is reserved, so a rejected value creates no page.
  if (!std::isfinite(value))
    return RESULT_BAD_INPUT;
  setSlot(reserveSlot(id), value);
  return RESULT_OK;
}
} // namespace TVK
