#include "base/LineThrottle.h"

std::string CLineThrottle::pass(std::int64_t sender, const std::string& kind, const std::string& text, double now)
{
  if (m_Entries.size() >= MAX_KEYS)
    forgetQuiet(now);
  auto [it, fresh] = m_Entries.try_emplace(SKey{sender, kind});
  SEntry& entry = it->second;
  if (!fresh && now - entry.m_dLast < m_dPeriod)
  {
    ++entry.m_uHeld;
    return {};
  }
  std::string line = text;
  if (entry.m_uHeld)
    line += " (" + std::to_string(entry.m_uHeld) + " more held back)";
  entry = {now, 0};
  return line;
}

void CLineThrottle::forgetQuiet(double now)
{
  // Kinds quiet for a period go (what they held back is then never said); should every kind be
  // busy, they all go, which costs at most one more line each.
  std::erase_if(m_Entries, [&](const auto& item) { return now - item.second.m_dLast >= m_dPeriod; });
  if (m_Entries.size() >= MAX_KEYS)
    m_Entries.clear();
}
