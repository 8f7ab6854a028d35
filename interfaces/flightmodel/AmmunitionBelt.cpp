#include "interfaces/flightmodel/AmmunitionBelt.h"

#include "interfaces/flightmodel/DebugInfo.h"

#include <algorithm>

namespace TVK
{
RESULT CAmmunitionBelt::init(double caliber, int elements)
{
  if (elements < 1 || elements > MAX_ELEMENTS)
    return CDebugInfo::errorMessage(RESULT_OUT_OF_RANGE, 1, 1, __LINE__, "TVK::CAmmunitionBelt::init",
                                    "Number of elements is out of range: [1...%i]!\nnumElements = %i", MAX_ELEMENTS,
                                    elements);
  m_dCaliber = caliber;
  m_Elements.assign(std::size_t(elements), SElement{});
  m_iRoundsLeft = 0;
  return RESULT_OK;
}

bool CAmmunitionBelt::inRange(int index, const char* method) const
{
  if (index >= 0 && index < getElementsCount())
    return true;
  CDebugInfo::errorMessage(RESULT_OUT_OF_RANGE, 1, 1, __LINE__, method,
                           "Element index is out of range: [0...%i]!\nindex = %i", getElementsCount() - 1, index);
  return false;
}

RESULT CAmmunitionBelt::loadElement(int index, int status, bool load, bool misfire)
{
  if (!inRange(index, "TVK::CAmmunitionBelt::loadElement"))
    return -RESULT_OUT_OF_RANGE;
  if (status != STATUS_EMPTY && status != STATUS_ROUND && status != STATUS_SEPARATOR)
    return -CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, "TVK::CAmmunitionBelt::loadElement",
                                     "Unknown cartridge status %i!", status);
  SElement& e = m_Elements[std::size_t(index)];
  m_iRoundsLeft -= e.m_uStatus == STATUS_ROUND;
  e = load ? SElement{(unsigned char)status, status == STATUS_ROUND && misfire} : SElement{};
  m_iRoundsLeft += e.m_uStatus == STATUS_ROUND;
  return RESULT_OK;
}

RESULT CAmmunitionBelt::clearElement(int index)
{
  return loadElement(index, STATUS_EMPTY, false, false);
}

int CAmmunitionBelt::getCartridgeStatus(int index) const
{
  return index >= 0 && index < getElementsCount() ? m_Elements[std::size_t(index)].m_uStatus : STATUS_EMPTY;
}

bool CAmmunitionBelt::isMisfire(int index) const
{
  return index >= 0 && index < getElementsCount() && m_Elements[std::size_t(index)].m_bMisfire;
}

bool CAmmunitionBelt::takeElement(int index)
{
  if (getCartridgeStatus(index) == STATUS_EMPTY)
    return false;
  m_iRoundsLeft -= m_Elements[std::size_t(index)].m_uStatus == STATUS_ROUND;
  m_Elements[std::size_t(index)] = SElement{};
  return true;
}

int CAmmunitionBelt::getRoundsLeft(int index) const
{
  if (index <= 0)
    return std::max(0, m_iRoundsLeft);
  const auto from = m_Elements.begin() + std::min<std::ptrdiff_t>(index, getElementsCount());
  return int(std::count_if(from, m_Elements.end(), [](const SElement& e) { return e.m_uStatus == STATUS_ROUND; }));
}

int CAmmunitionBelt::getNumMagazines(int index) const
{
  if (m_Elements.empty())
    return 0;
  const auto from = m_Elements.begin() + std::clamp<std::ptrdiff_t>(index, 0, getElementsCount() - 1);
  return 1 + int(std::count_if(from + 1, m_Elements.end(),
                               [](const SElement& e) { return e.m_uStatus == STATUS_SEPARATOR; }));
}

int CAmmunitionBelt::getNumCartridgesInMagazine(int index) const
{
  int rounds = 0;
  for (int i = std::max(index, 0); i < getElementsCount(); ++i)
  {
    const int status = m_Elements[std::size_t(i)].m_uStatus;
    if (status == STATUS_SEPARATOR && i > index)
      break;
    rounds += status == STATUS_ROUND;
  }
  return rounds;
}
} // namespace TVK
