/*
 * Keeps count of the objects one client holds, refuses new ones beyond the live bound or the rate,
 * and remembers deleted GIDs for a while.
 */
#include "interfaces/net/NetObjectBudget.h"

CNetObjectBudget::CNetObjectBudget(const SNetObjectLimits& limits) : m_Limits(limits)
{
  m_Rate.setLimit(limits.m_iPerSecond, limits.m_dBurstSeconds);
}

CNetObjectBudget::EAdmit CNetObjectBudget::admitNew(std::uint32_t gid, double now)
{
  pruneGone(now);
  if (m_Gone.count(gid))
    return ADMIT_GONE;
  // The live bound is tested first, so a client that is full does not draw on its rate.
  if (m_Live.size() >= std::size_t(m_Limits.m_iMaxLive) || !m_Rate.take(1.0, now))
  {
    ++m_uRefused;
    return ADMIT_REFUSED;
  }
  m_Live.insert(gid);
  m_uLast = gid;
  return ADMIT_NEW;
}

void CNetObjectBudget::forget(std::uint32_t gid, double now)
{
  // Deleting a GID the client does not hold leaves no entry in m_Gone.
  if (!m_Live.erase(gid))
    return;
  // Otherwise the shortcut in admit() would go on reporting the deleted GID as known.
  if (m_uLast == gid)
    m_uLast = 0;
  pruneGone(now);
  m_Gone[gid] = now;
  m_GoneOrder.emplace_back(gid, now);
}

void CNetObjectBudget::pruneGone(double now)
{
  // A GID deleted again later has a newer entry in the order: only the one matching its time goes.
  while (!m_GoneOrder.empty() && now - m_GoneOrder.front().second >= GONE_SECONDS)
  {
    auto it = m_Gone.find(m_GoneOrder.front().first);
    if (it != m_Gone.end() && it->second == m_GoneOrder.front().second)
      m_Gone.erase(it);
    m_GoneOrder.pop_front();
  }
}
