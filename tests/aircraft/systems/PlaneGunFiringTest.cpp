// Gun firing of an owned aircraft: the dispersion generator, the case limit, the gun service,
// flashes and a shot the world refuses.
#include "tests/aircraft/systems/GunWorld.h"

#include "interfaces/flightmodel/Gun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using namespace SimulationSystem;
using PlaneTest::GunWorldTest;

// Pins the generator to fixed numbers: one call moves the state on, returns the first value and
// writes its partner through the reference. The state is an integer and has to match exactly; the
// two floats get a small tolerance for rounding in the maths library.
TEST(GunDispersion, GaussianPairFromStateZero)
{
  std::uint32_t state = 0;
  float second = 0.0f;
  const float first = randomGaussianPair(state, second);
  EXPECT_EQ(state, 1196435762u);
  EXPECT_NEAR(first, -0.8554399f, 1e-5f);
  EXPECT_NEAR(second, -0.7249316f, 1e-5f);
}

// Runs one stream of 200000 values from state 0, so the outcome is the same on each run. The
// limits are wide for that size: the mean's standard error is 1/√200000 ≈ 0.0022 against 0.01, the
// variance's √(2/200000) ≈ 0.0032 against 0.02.
TEST(GunDispersion, PairsAreStandardNormal)
{
  constexpr int PAIRS = 100000;
  std::uint32_t state = 0;
  std::vector<double> values;
  values.reserve(2 * PAIRS);
  for (int i = 0; i < PAIRS; ++i)
  {
    float second = 0.0f;
    values.push_back(randomGaussianPair(state, second));
    values.push_back(second);
  }
  double sum = 0.0;
  for (double v : values)
    sum += v;
  const double mean = sum / double(values.size());
  double squares = 0.0;
  for (double v : values)
    squares += (v - mean) * (v - mean);
  EXPECT_NEAR(mean, 0.0, 0.01);
  EXPECT_NEAR(squares / double(values.size()), 1.0, 0.02);
  // The distance below treats the index as the value's rank, so the values have to be in ascending
  // order.
  std::sort(values.begin(), values.end());
  double distance = 0.0;
  const double n = double(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
  {
    // The standard normal distribution function through erfc: a value of 0 gives 0.5 · erfc(0) =
    // 0.5.
    const double cdf = 0.5 * std::erfc(-values[i] / std::sqrt(2.0));
    // At the i-th sorted value the measured distribution jumps from i/n to (i + 1)/n, so the
    // largest gap (the Kolmogorov-Smirnov distance) can lie on either side of the jump.
    distance = std::max({distance, std::fabs(cdf - double(i) / n), std::fabs(double(i + 1) / n - cdf)});
  }
  EXPECT_LT(distance, 0.005);
}

TEST(GunCases, TwentyRoundsASecondGiveTenCasesAlsoAcrossTheClockWrap)
{
  // The second start lies 256 ms before the 32-bit millisecond clock wraps: round 6, at 300 ms,
  // already reads 44.
  for (const std::uint32_t start : {0u, 0xFFFFFF00u})
  {
    SCOPED_TRACE(start);
    // The flag tells "no case yet" from "a case at time 0". With start 0 the first round has now
    // == last, and without the flag the count would be 9 instead of 10.
    bool ejected = false;
    std::uint32_t last = 0;
    int cases = 0;
    // A round every 50 ms for one second.
    for (int round = 0; round < 20; ++round)
    {
      const std::uint32_t now = start + std::uint32_t(round * 50);
      // Round 1 comes 50 ms after the first case and is refused, round 2 comes after 100 ms and is
      // due, so an interval of exactly the limit has to count. Rounds 0, 2, ... 18 make the ten
      // cases.
      if (!isCaseDue(ejected, now, last, 0.1))
        continue;
      ejected = true;
      last = now;
      ++cases;
    }
    EXPECT_EQ(cases, 10);
  }
  // 0xFFFFFFF0 is 16 ms before the wrap: 16 + 5 = 21 ms is under the limit of 100, 16 + 90 = 106
  // ms is over it. The unsigned difference gives both without a special case.
  EXPECT_FALSE(isCaseDue(true, 5u, 0xFFFFFFF0u, 0.1)) << "21 ms across the wrap";
  EXPECT_TRUE(isCaseDue(true, 90u, 0xFFFFFFF0u, 0.1)) << "106 ms across the wrap";
}

class PlaneGunFiringTest : public GunWorldTest
{
protected:
  // A shipped fighter taken through flight model, weapon mode, guns and payload in that order.
  // Null means the aircraft or its flight model could not be made, so callers assert on the result
  // before using it.
  CPlane* eightGuns()
  {
    CPlane* made = make("fighter_c.txt");
    if (!made || !made->initTVK())
      return nullptr;
    made->setWeaponMods(1);
    made->initGunsAndAmmunition();
    made->setPayloadVariant(0);
    // Reading the reports also empties the list, so a test afterwards sees just what its own calls
    // raise.
    reports();
    return made;
  }

  // Service states after each flight-model step until the gun is idle again, repeats dropped.
  static std::vector<int> serviceRun(CPlane* plane, int gun, double dt, double& elapsed)
  {
    std::vector<int> states;
    elapsed = 0.0;
    // The bound turns a service that never ends into a failed comparison instead of a hang; at
    // 0.01 s a step it allows 20 s of simulated time.
    for (int step = 0; step < 2000; ++step)
    {
      plane->TVKObjectSimulate(dt);
      elapsed += dt;
      const int state = plane->getGun(gun).m_iServiceState;
      // Drops consecutive repeats but would record a state entered a second time.
      if (states.empty() || states.back() != state)
        states.push_back(state);
      // Idle is stored before the loop ends, so a finished run closes with -1 and one that ran out
      // of steps does not.
      if (state == -1)
        break;
    }
    return states;
  }
};

TEST_F(PlaneGunFiringTest, AServiceCocksInPositionOrMovesThereAndBack)
{
  struct SCase
  {
    const char* m_sLines;
    // The first range, 0 to 0.5, contains the resting travel 0, so the gun is cocked where it
    // stands. The second starts at 0.2, so the carriage has to travel first, which gives the
    // longer chain.
    std::vector<int> m_States;
  };
  // The carriage rests at travel 0.
  for (const SCase& c : {SCase{"CockingPosition = 0, 0.5\nAfterServiceOperationDelay = 0.5\n", {3, 2, -1}},
                         SCase{"CockingPosition = 0.2, 0.8\nAfterServiceOperationDelay = 0.5\n", {9, 8, 7, 6, 5, 2, -1}}})
  {
    SCOPED_TRACE(c.m_sLines);
    CPlane* plane = armed("[WeaponMode 0]\n" + gunBlock(0, c.m_sLines) + "[end]\n");
    ASSERT_NE(plane, nullptr);
    ASSERT_NE(plane->getGun(0).m_pGun, nullptr);
    plane->gunCocking(0);
    // The request alone puts the gun in state 0; the service advances in the simulation steps that
    // follow.
    EXPECT_EQ(plane->getGun(0).m_iServiceState, 0);
    double elapsed = 0.0;
    EXPECT_EQ(serviceRun(plane, 0, 0.01, elapsed), c.m_States);
  }
}

TEST_F(PlaneGunFiringTest, TwoRequestsServeTheLowerIndexWhileTheOtherWaitsInOne)
{
  CPlane* plane = eightGuns();
  ASSERT_NE(plane, nullptr);
  // Gun 4 asks first on purpose: the order of service comes from the index, not from the order of
  // the requests.
  plane->gunCocking(4);
  plane->gunCocking(2);
  plane->TVKObjectSimulate(0.01);
  EXPECT_EQ(plane->getGun(2).m_iServiceState, 9);
  EXPECT_EQ(plane->getGun(4).m_iServiceState, 1);
  for (int step = 0; step < 2000 && plane->getGun(2).m_iServiceState != -1; ++step)
  {
    plane->TVKObjectSimulate(0.01);
    // The step in which gun 2 becomes idle is left out, because gun 4 may or may not leave its
    // waiting state within that same step.
    if (plane->getGun(2).m_iServiceState != -1)
    {
      ASSERT_EQ(plane->getGun(4).m_iServiceState, 1);
    }
  }
  EXPECT_EQ(plane->getGun(2).m_iServiceState, -1);
  plane->TVKObjectSimulate(0.01);
  EXPECT_NE(plane->getGun(4).m_iServiceState, 1) << "its turn once the first is idle";
}

TEST_F(PlaneGunFiringTest, AShotTheWorldRefusesIsReportedAndReleasesNoMass)
{
  CPlane* plane = eightGuns();
  ASSERT_NE(plane, nullptr);
  const double mass = plane->getAeroplane()->getMass();
  const int rounds = plane->getGun(2).m_iRounds;
  // 22 is the result for a bullet that was not created; slot 12 below ends with 21, so a caller
  // can tell the two failures apart.
  EXPECT_EQ(plane->gunShot(2, 0.02), 22);
  const auto list = reports();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].m_sMethod, "SimulationSystem::CPlane::gunShot");
  // rfind with position 0 looks at the start of the text alone, which makes it a prefix test.
  EXPECT_EQ(list[0].m_sText.rfind("Error inside CPlane::gunShot(...):\n\nBullet \"", 0), 0u) << list[0].m_sText;
  EXPECT_NE(list[0].m_sText.find("\" has not created!\n\nAirplane model name: \""), std::string::npos);
  // Compared exactly: the mass must not be touched at all, as taking a round off and adding it
  // back could leave a rounding error.
  EXPECT_EQ(plane->getAeroplane()->getMass(), mass);
  EXPECT_EQ(plane->getGun(2).m_iRounds, rounds);
  EXPECT_EQ(plane->gunShot(12, 0.02), 21);
}

// The shot counters follow the flight-model gun's firing flag through gunsShooting: the burst
// counter rises at the start and every 5 s of fire, a gun's counter at each change, modulo 256.
TEST_F(PlaneGunFiringTest, ShootingCountsBurstsAndFiringChanges)
{
  struct SCase
  {
    int m_iSteps;
    std::uint8_t m_Burst;
  };
  // 3 s and 12 s at 50 Hz.
  for (const SCase& c : {SCase{150, 1}, SCase{600, 3}})
  {
    SCOPED_TRACE(c.m_iSteps);
    CPlane* plane = eightGuns();
    ASSERT_NE(plane, nullptr);
    TVK::CGun* gun = plane->getGun(2).m_pGun.get();
    ASSERT_NE(gun, nullptr);
    // The flag is set by hand, so the counters are tested without a round being fired.
    gun->m_bFiring = true;
    for (int step = 0; step < c.m_iSteps; ++step)
      plane->gunsShooting(0.02);
    // 600 steps of 0.02 s are 12 s: the burst counter rises at the start, at 5 s and at 10 s,
    // which makes 3.
    EXPECT_EQ(plane->getShotCounter(0), c.m_Burst);
    // Counter 0 holds the bursts and gun n has counter 1 + n. Steady fire is a single change
    // however long it lasts.
    EXPECT_EQ(plane->getShotCounter(1 + 2), 1);
    EXPECT_EQ(plane->getShotCounter(1 + 3), 0);
  }
  CPlane* plane = eightGuns();
  ASSERT_NE(plane, nullptr);
  TVK::CGun* gun = plane->getGun(2).m_pGun.get();
  ASSERT_NE(gun, nullptr);
  for (int change = 1; change <= 256; ++change)
  {
    // Odd changes start the fire and even ones stop it, so 256 changes hold 128 starts, each too
    // short for the 5 s rise.
    gun->m_bFiring = change % 2 == 1;
    plane->gunsShooting(0.02);
    if (change == 255)
    {
      EXPECT_EQ(plane->getShotCounter(1 + 2), 255);
    }
  }
  EXPECT_EQ(plane->getShotCounter(1 + 2), 0) << "255 wraps to 0";
  EXPECT_EQ(plane->getShotCounter(0), 128) << "a burst for each start";
}

// "MinCartridgeCaseTime" of the aircraft's configuration is the shortest wall-clock interval
// between two cases a gun throws: 0 throws every case of a quick run, the shipped 0.1 s and a long
// one only the first.
TEST_F(PlaneGunFiringTest, TheConfiguredCaseIntervalLimitsTheCasesThrown)
{
  const std::string factory = "LuaScripts/WorldObjects/BatchFactory.txt";
  std::filesystem::copy(m_Source / factory, m_Root / factory);
  load();
  std::ifstream in(m_Root / PLANES / "fighter_c.txt");
  const std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The line break belongs to the key, so the replacement below swaps the whole line.
  const std::string key = "MinCartridgeCaseTime = 0.1\n";
  const std::size_t at = shipped.find(key);
  ASSERT_NE(at, std::string::npos);
  struct SCase
  {
    const char* m_sSeconds;
    int m_iCases;
  };
  for (const SCase& c : {SCase{"0.1", 1}, SCase{"0", 5}, SCase{"1000", 1}})
  {
    SCOPED_TRACE(c.m_sSeconds);
    std::string text = shipped;
    text.replace(at, key.size(), std::string("MinCartridgeCaseTime = ") + c.m_sSeconds + "\n");
    CPlane* made = plane(text);
    ASSERT_TRUE(made && made->initTVK());
    made->setWeaponMods(1);
    made->initGunsAndAmmunition();
    made->setPayloadVariant(0);
    int thrown = 0;
    const auto start = std::chrono::steady_clock::now();
    // A run of 0.25 s at an interval of 0.1 s may throw up to min(5, 1 + 2) = 3 cases, so one to
    // three pass. An interval of 0 is handled apart, which also avoids dividing by it.
    for (int round = 0; round < 5; ++round)
      thrown += made->ejectCartridgeCase(2, false) == TVK::RESULT_OK;
    // The interval is wall-clock time: a run that a loaded machine slows past it throws a case
    // for each interval gone by.
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double interval = std::stod(c.m_sSeconds);
    const int most = interval > 0.0 ? std::min(5, 1 + int(elapsed / interval)) : 5;
    EXPECT_GE(thrown, c.m_iCases);
    EXPECT_LE(thrown, std::max(c.m_iCases, most)) << elapsed << " s";
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(PlaneGunFiringTest, FlashGroupsIdleAtTheirLowValue)
{
  CPlane* plane = eightGuns();
  ASSERT_NE(plane, nullptr);
  // One step with no shot fired: each group has to hold 0.82, the value it also falls back to
  // after a flash.
  plane->gunFlashAnimationsSimulate(0.02);
  for (double value : plane->getGunFiring().m_FlashValues)
    EXPECT_DOUBLE_EQ(value, 0.82);
}
} // namespace
