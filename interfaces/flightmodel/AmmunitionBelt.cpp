/*
 * Keeps a belt of rounds, separators and empty places, and answers how many rounds and magazines
 * remain from any position without walking the elements. Two binary indexed trees, one for rounds
 * and one for separators, hold partial sums beside the element array. Loading and taking pass
 * through count, which keeps trees and round total in step with the elements; init must size them
 * all first.
 */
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
  // The trees count from 1, hence the extra place: index 0 has no lowest set bit, so count's loop
  // could not advance from it.
  m_Rounds.assign(std::size_t(elements) + 1, 0);
  m_Separators.assign(std::size_t(elements) + 1, 0);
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
  // The old status leaves the sums before the element is overwritten and the new one enters after,
  // so reloading an occupied place counts it once.
  count(index, e.m_uStatus, -1);
  e = load ? SElement{(unsigned char)status, status == STATUS_ROUND && misfire} : SElement{};
  count(index, e.m_uStatus, 1);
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
  // An index off the belt also reads as empty, so this check guards the array accesses below.
  if (getCartridgeStatus(index) == STATUS_EMPTY)
    return false;
  count(index, m_Elements[std::size_t(index)].m_uStatus, -1);
  m_Elements[std::size_t(index)] = SElement{};
  return true;
}

void CAmmunitionBelt::count(int index, int status, int change)
{
  std::vector<int>* tree = status == STATUS_ROUND ? &m_Rounds : status == STATUS_SEPARATOR ? &m_Separators : nullptr;
  if (!tree)
    return;
  m_iRoundsLeft += status == STATUS_ROUND ? change : 0;
  // Adding the lowest set bit visits each node whose span covers the element: in a belt of 8,
  // index 4 updates nodes 5, 6 and 8.
  for (std::size_t i = std::size_t(index) + 1; i < tree->size(); i += i & (~i + 1))
    (*tree)[i] += change;
}

int CAmmunitionBelt::prefix(const std::vector<int>& tree, int end)
{
  int sum = 0;
  // Sums the elements before end by clearing the lowest set bit each time: end 6 adds node 6
  // (indices 4 and 5) and node 4 (indices 0 to 3).
  for (std::size_t i = std::size_t(std::clamp(end, 0, int(tree.size()) - 1)); i > 0; i &= i - 1)
    sum += tree[i];
  return sum;
}

int CAmmunitionBelt::nextSeparator(int index) const
{
  // The separator numbered one past those before index, found by descending the tree.
  int wanted = prefix(m_Separators, index) + 1;
  std::size_t at = 0;
  std::size_t step = 1;
  while (step * 2 < m_Separators.size())
    step *= 2;
  // A step is taken while the nodes passed hold fewer separators than wanted. With 8 elements,
  // separators at 2 and 5 and index 3, wanted is 2: it passes node 4, then node 5, and returns 5.
  // With none left it returns the element count.
  for (; step > 0; step /= 2)
    if (at + step < m_Separators.size() && m_Separators[at + step] < wanted)
      at += step, wanted -= m_Separators[at];
  return int(at);
}

int CAmmunitionBelt::getRoundsLeft(int index) const
{
  if (index <= 0)
    return std::max(0, m_iRoundsLeft);
  return std::max(0, m_iRoundsLeft - prefix(m_Rounds, index));
}

int CAmmunitionBelt::getNumMagazines(int index) const
{
  if (m_Elements.empty())
    return 0;
  // A separator at index itself is not counted: with separators at 2 and 5, index 0 gives 3
  // magazines and index 2 gives 2.
  const int from = std::clamp(index, 0, getElementsCount() - 1) + 1;
  return 1 + prefix(m_Separators, getElementsCount()) - prefix(m_Separators, from);
}

int CAmmunitionBelt::getNumCartridgesInMagazine(int index) const
{
  const int from = std::max(index, 0);
  if (from >= getElementsCount())
    return 0;
  // The magazine runs to the next separator after the element itself.
  const int end = nextSeparator(from + 1);
  // Empty places in the span add nothing, nor does a separator at from, which opens the magazine
  // behind it.
  return prefix(m_Rounds, end) - prefix(m_Rounds, from);
}
} // namespace TVK
