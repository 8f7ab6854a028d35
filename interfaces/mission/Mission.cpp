/*
 * Answers lookups on a loaded mission and adds objects to it. Texts are decoded from UTF-8 once,
 * when stored, so a lookup only hands out a reference. areEnemies() rests on the country list,
 * where 0 covers both neutral and unlisted countries. The id-ordered map owns the objects, so a
 * pointer from getPointerById() is good only until that object is removed.
 */
#include "interfaces/mission/Mission.h"

#include "interfaces/mission/MCU.h"

namespace MissionManagerSpace
{
namespace
{
// UTF-8 to code points; a malformed byte stands for itself.
std::wstring widen(const std::string& utf8)
{
  std::wstring out;
  std::size_t i = 0;
  while (i < utf8.size())
  {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    std::size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // The lead byte keeps 5, 4 or 3 payload bits for 1, 2 or 3 followers: C3 A9 gives 3, then 3 <<
    // 6 | 0x29 = 0xE9.
    std::uint32_t code = extra ? (c & (0x3Fu >> extra)) : c;
    std::size_t k = 1;
    for (; k <= extra && i + k < utf8.size() && (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80; ++k)
      code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    // A sequence cut short or broken yields its lead byte alone, and the bytes after it are
    // decoded afresh.
    if (k <= extra)
      code = c, k = 1;
    out.push_back(wchar_t(code));
    i += k;
  }
  return out;
}
} // namespace

const std::wstring& MultiLanguageLocalizationTable::getLocalizedWString(int id) const
{
  // Static because the caller gets a reference, which must outlive this call.
  static const std::wstring kEmpty;
  auto found = m_Texts.find(id);
  return found == m_Texts.end() ? kEmpty : found->second;
}

void MultiLanguageLocalizationTable::setText(int id, const std::string& utf8)
{
  m_Texts[id] = widen(utf8);
}

Mission::~Mission() = default;

int Mission::getMissionCountryCoalition(int country) const
{
  for (const SMissionCountry& entry : m_Countries)
    if (entry.m_iCountry == country)
      return entry.m_iCoalition;
  return 0;
}

std::string Mission::getCoalitionName(int coalition)
{
  static const char* const names[] = {"Neutral", "Allies", "Axis"};
  if (coalition >= 0 && coalition < int(std::size(names)))
    return names[coalition];
  return "Coalition " + std::to_string(coalition);
}

bool Mission::areEnemies(int countryA, int countryB) const
{
  int a = getMissionCountryCoalition(countryA), b = getMissionCountryCoalition(countryB);
  return a != 0 && b != 0 && a != b;
}

MissionObject* Mission::getPointerById(int id) const
{
  auto found = m_Objects.find(id);
  return found == m_Objects.end() ? nullptr : found->second.get();
}

void Mission::setObjectCountry(MCU_TR_Entity* entity, int country)
{
  if (!entity)
    return;
  entity->setCountry(country);
  if (MissionObject* object = entity->getMissionObjectPointer())
    object->setCountry(country);
}

int Mission::addObject(std::unique_ptr<MissionObject> object, bool assignId)
{
  if (!object)
    return 0;
  // One past the highest id, so gaps are not refilled: ids 1 and 5 give 6.
  if (assignId)
    object->setId(m_Objects.empty() ? 1 : m_Objects.rbegin()->first + 1);
  int id = object->getId();
  // Ids start at 1, which leaves 0 free to mean refusal; a refused object is destroyed with the
  // parameter.
  if (id <= 0 || !m_Objects.emplace(id, std::move(object)).second)
    return 0;
  return id;
}
} // namespace MissionManagerSpace
