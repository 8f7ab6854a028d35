#include "app/controller/PeriodClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
struct SLook
{
  std::uint64_t m_uNow;
  bool m_bTaken;
  std::uint64_t m_uLeft; // msUntilDue after the look
};

struct SCase
{
  const char* m_pName;
  std::uint64_t m_uPeriod;
  std::uint64_t m_uStart;
  std::vector<SLook> m_Looks;
};
} // namespace

// Due at the start, then once per period counted from the start whatever the looks in between;
// periods missed together are taken once, late, and the next stays on the start's grid.
TEST(PeriodClock, PeriodsCountFromTheStartAndAreTakenOnce)
{
  const SCase cases[] = {
    {"start and each boundary", 2000, 500, {{500, true, 2000}, {500, false, 2000}, {2499, false, 1}, {2500, true, 2000}}},
    {"looks between boundaries", 2000, 0, {{0, true, 2000}, {10, false, 1990}, {1990, false, 10}, {2010, true, 1990}}},
    {"several missed count once", 1000, 0, {{0, true, 1000}, {3500, true, 500}, {3600, false, 400}, {4000, true, 1000}}},
    {"the first look comes late", 5250, 100, {{6000, true, 4600}, {10600, true, 5250}}},
    {"before the start", 1000, 5000, {{4000, false, 1000}, {5000, true, 1000}}},
  };
  for (const SCase& c : cases)
  {
    CPeriodClock clock(c.m_uPeriod);
    clock.start(c.m_uStart);
    for (const SLook& look : c.m_Looks)
    {
      EXPECT_EQ(clock.take(look.m_uNow), look.m_bTaken) << c.m_pName << " at " << look.m_uNow;
      EXPECT_EQ(clock.msUntilDue(look.m_uNow), look.m_uLeft) << c.m_pName << " at " << look.m_uNow;
    }
  }
}

// Periods of 200, 525 and 1000 passes of 10 ms from one start fall together as the pass counts
// did: the player list and the notification every 10 s, all three every 210 s.
TEST(PeriodClock, TheControllersPeriodsMeetAsThePassCountsDid)
{
  CPeriodClock players(2000);
  CPeriodClock state(5250);
  CPeriodClock notify(10000);
  for (CPeriodClock* clock : {&players, &state, &notify})
    clock->start(0);
  std::vector<std::uint64_t> all;
  int playerLists = 0;
  for (std::uint64_t now = 0; now <= 420000; now += 10)
  {
    const bool p = players.take(now);
    const bool s = state.take(now);
    const bool n = notify.take(now);
    playerLists += p;
    if (n)
    {
      EXPECT_TRUE(p) << now;
    }
    if (p && s && n)
      all.push_back(now);
  }
  EXPECT_EQ(playerLists, 211);
  EXPECT_EQ(all, (std::vector<std::uint64_t>{0, 210000, 420000}));
}
