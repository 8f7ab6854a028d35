// The surface probe on a flat landscape with raised decks, stepped at 50 Hz.
#include "interfaces/mission/DBLandscape.h"
#include "vehicles/SurfaceProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace SimulationSystem;
using MissionManagerSpace::DBLandscape;
using MissionManagerSpace::SLandscapeDesc;

namespace
{
constexpr float DT = 0.02f;
constexpr double START_X = 100.0;
constexpr double DECK_X = 110.0;

// Flat ground at 0; a deck of the given height from x = DECK_X on (0 for none).
DBLandscape makeLandscape(double deckHeight)
{
  SLandscapeDesc desc;
  if (deckHeight > 0.0)
  {
    SLandscapeDesc::SRect deck;
    deck.m_dMinX = DECK_X;
    deck.m_dMaxX = 2000.0;
    deck.m_dMinZ = -100.0;
    deck.m_dMaxZ = 100.0;
    deck.m_dHeight = deckHeight;
    desc.m_Decks.push_back(deck);
  }
  return DBLandscape(desc);
}

SSurfaceProbe anchored(const DBLandscape& landscape, double x, double y, double z)
{
  SSurfaceProbe probe;
  probe.m_pLandscape = &landscape;
  probe.reset(x, y, z, 5);
  return probe;
}
} // namespace

TEST(SurfaceProbeTest, StartsFlatWithTheQueryDue)
{
  const SSurfaceProbe probe;
  EXPECT_EQ(probe.m_iMask, 5);
  EXPECT_EQ(probe.m_fAccumulatedTime, 10.0f);
  const float flat[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  for (int i = 0; i < 4; ++i)
  {
    EXPECT_EQ(probe.m_Plane[i], flat[i]);
    EXPECT_EQ(probe.m_PreviousPlane[i], flat[i]);
    EXPECT_EQ(probe.m_SmoothedPlane[i], double(flat[i]));
  }
  EXPECT_EQ(probe.m_bSampled, 0);
  EXPECT_EQ(probe.m_bForceQuery, 0);
}

TEST(SurfaceProbeTest, WithoutLandscapeTheSurfaceIsTheQueryPoint)
{
  SSurfaceProbe probe;
  probe.reset(1.0, 2.5, 3.0, 5);
  EXPECT_EQ(probe.m_CurrentPoint[1], 2.5);
  EXPECT_EQ(probe.m_StartPoint[0], 1.0);
  EXPECT_EQ(probe.m_dHeight, 2.5);
}

// A probe held on one point re-queries only when its age runs out: 3 s, 1 s when precise.
TEST(SurfaceProbeTest, StillPointIsRequeriedWhenItsAgeRunsOut)
{
  const DBLandscape landscape = makeLandscape(0.0);
  for (const bool precise : {false, true})
  {
    SSurfaceProbe probe = anchored(landscape, START_X, 1.0, 0.0);
    int last = 0;
    int queries = probe.m_iQueryCount;
    std::vector<int> gaps;
    for (int step = 1; step <= 700; ++step)
    {
      probe.sample(DT, START_X, 1.0, 0.0, nullptr, precise);
      if (probe.m_iQueryCount != queries)
      {
        gaps.push_back(step - last);
        last = step;
        queries = probe.m_iQueryCount;
      }
    }
    // The first gap may be shorter: the anchoring query leaves the motion from the previous
    // point in the acceleration until the next query.
    const int expected = precise ? 50 : 150;
    ASSERT_GE(gaps.size(), 3u);
    for (std::size_t i = 1; i < gaps.size(); ++i)
    {
      const int gap = gaps[i];
      EXPECT_GE(gap, expected) << precise;
      EXPECT_LE(gap, expected + 1) << precise;
    }
  }
}

// A point that jumps ahead of the surface point's prediction forces a query at once.
TEST(SurfaceProbeTest, JumpBeyondThePredictionForcesAQuery)
{
  struct SCase
  {
    double m_Jump;
    bool m_Precise;
    bool m_Queried;
  };
  const SCase cases[] = {{0.6, false, true}, {0.45, false, false}, {0.3, true, true}, {0.2, true, false}};
  const DBLandscape landscape = makeLandscape(0.0);
  for (const SCase& c : cases)
  {
    SSurfaceProbe probe = anchored(landscape, START_X, 1.0, 0.0);
    probe.sample(DT, START_X, 1.0, 0.0, nullptr, c.m_Precise);
    const int before = probe.m_iQueryCount;
    probe.sample(DT, START_X + c.m_Jump, 1.0, 0.0, nullptr, c.m_Precise);
    EXPECT_EQ(probe.m_iQueryCount != before, c.m_Queried) << c.m_Jump << " " << c.m_Precise;
    EXPECT_EQ(probe.m_bSampled != 0, c.m_Queried) << c.m_Jump << " " << c.m_Precise;
  }
}

// Driven at 5 m/s onto a deck: the step is first reported low by the eased offset (at most
// 0.5 m), whose root then falls by dt/4 a sample; a precise probe reports the deck at once.
TEST(SurfaceProbeTest, StepUpIsEasedInByTheRootOfItsOffset)
{
  struct SCase
  {
    double m_Deck;
    bool m_Precise;
    double m_FirstOffset;
  };
  const double quarterStep = DT / 4.0;
  const SCase cases[] = {{0.4, false, std::sqrt(0.4) - quarterStep},
                         {1.0, false, std::sqrt(0.5) - quarterStep},
                         {0.4, true, 0.0}};
  for (const SCase& c : cases)
  {
    const DBLandscape landscape = makeLandscape(c.m_Deck);
    SSurfaceProbe probe = anchored(landscape, START_X, 3.0, 0.0);
    double x = START_X;
    std::vector<double> roots;
    for (int step = 0; step < 600 && (roots.empty() || roots.back() > 0.0); ++step)
    {
      x += 5.0 * DT;
      const double h = probe.sample(DT, x, 3.0, 0.0, nullptr, c.m_Precise);
      if (h > 0.0)
        roots.push_back(std::sqrt(std::fmax(0.0, c.m_Deck - h)));
      else
        ASSERT_EQ(h, 0.0) << "no dip before the deck";
    }
    ASSERT_FALSE(roots.empty()) << c.m_Deck;
    EXPECT_NEAR(roots.front(), c.m_FirstOffset, 1e-9) << c.m_Deck << " " << c.m_Precise;
    for (std::size_t i = 1; i + 1 < roots.size(); ++i)
      ASSERT_NEAR(roots[i - 1] - roots[i], quarterStep, 1e-9) << c.m_Deck << " sample " << i;
    EXPECT_EQ(roots.back(), 0.0);
    EXPECT_LE(roots.size(), std::size_t(std::ceil(4.0 * c.m_FirstOffset / DT)) + 1);
  }
}
