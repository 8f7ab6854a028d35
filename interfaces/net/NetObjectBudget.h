#pragma once
// The new network objects one client may introduce: a bound on those it holds at once and a rate
// of introductions, so that a flood of first packets builds nothing on the host or on the other
// clients. A packet of an object the client already holds passes at the cost of a compare or a
// hash lookup.
#include "interfaces/net/NetObjectLimits.h"
#include "interfaces/net/NetRate.h"

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <utility>

class CNetObjectBudget
{
public:
  enum EAdmit
  {
    ADMIT_KNOWN,   // an object the client holds
    ADMIT_NEW,     // a new one, now held
    ADMIT_GONE,    // one it deleted lately: a late packet that would make it again
    ADMIT_REFUSED, // a new one beyond the budget
  };
  // An object is held for as long as the deletion of a GID keeps it from being reused.
  static constexpr double GONE_SECONDS = 30.0;

  explicit CNetObjectBudget(const SNetObjectLimits& limits);

  EAdmit admit(std::uint32_t gid, double now)
  {
    if (gid == m_uLast)
      return ADMIT_KNOWN;
    if (m_Live.count(gid))
    {
      m_uLast = gid;
      return ADMIT_KNOWN;
    }
    return admitNew(gid, now);
  }
  void forget(std::uint32_t gid, double now);

  std::size_t getLive() const { return m_Live.size(); }
  std::uint64_t getRefused() const { return m_uRefused; }
  // True once the refusals reached the limit's kick count.
  bool isOverdrawn() const { return m_Limits.m_iKickAfter > 0 && m_uRefused >= std::uint64_t(m_Limits.m_iKickAfter); }

private:
  EAdmit admitNew(std::uint32_t gid, double now);
  void pruneGone(double now);

  SNetObjectLimits m_Limits;
  CNetRate m_Rate;
  std::unordered_set<std::uint32_t> m_Live;
  // Deleted GIDs by deletion time, oldest first.
  std::unordered_map<std::uint32_t, double> m_Gone;
  std::deque<std::pair<std::uint32_t, double>> m_GoneOrder;
  std::uint32_t m_uLast = 0; // a client's GIDs never are 0: its index is in the low bits
  std::uint64_t m_uRefused = 0;
};
