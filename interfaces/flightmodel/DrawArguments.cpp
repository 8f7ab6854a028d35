#include "interfaces/flightmodel/DrawArguments.h"

#include "interfaces/flightmodel/DebugInfo.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
namespace
{
bool inRange(int id)
{
  return id >= 0 && id <= CDrawArguments::MAX_ID;
}

void reportRange(int line, const char* method, int id)
{
  CDebugInfo::errorMessage(RESULT_OUT_OF_RANGE, 1, 1, line, method, "The draw argument is out of range: [0...%i]!\nid = %i",
                           CDrawArguments::MAX_ID, id);
}
} // namespace

int CDrawArguments::find(int id) const
{
  const auto at = std::lower_bound(m_Index.begin(), m_Index.end(), std::make_pair(id, -1));
  return at != m_Index.end() && at->first == id ? at->second : -1;
}

float CDrawArguments::get(int id) const
{
  if (!inRange(id))
  {
    reportRange(__LINE__, "TVK::CAeroplane::getDrawArgument", id);
    return 0.0f;
  }
  const int slot = find(id);
  return slot < 0 ? 0.0f : m_Values[std::size_t(slot)];
}

int CDrawArguments::reserveSlot(int id)
{
  if (!inRange(id))
    return -1;
  const int slot = find(id);
  if (slot >= 0)
    return slot;
  m_Ids.push_back(id);
  m_Values.push_back(0.0f);
  const std::pair<int, int> entry(id, int(m_Ids.size()) - 1);
  m_Index.insert(std::lower_bound(m_Index.begin(), m_Index.end(), entry), entry);
  return entry.second;
}

RESULT CDrawArguments::set(int id, float value)
{
  if (!inRange(id))
  {
    reportRange(__LINE__, "TVK::CAeroplane::setDrawArgument", id);
    return RESULT_OUT_OF_RANGE;
  }
  if (!std::isfinite(value))
    return RESULT_BAD_INPUT;
  setSlot(reserveSlot(id), value);
  return RESULT_OK;
}
} // namespace TVK
