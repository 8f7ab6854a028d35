// Rearming at an airfield: the gun and holder needs with their range faults, the gun phase's
// unloading at half the gun's rearm time and loading at its end, the guns left idle when the
// service stops, and the refused rate.
#include "tests/aircraft/systems/GunWorld.h"

#include "interfaces/flightmodel/Aeroplane.h"

#include <gtest/gtest.h>

namespace
{
using namespace SimulationSystem;
using PlaneTest::GunWorldTest;

constexpr double RE_ARM_STEP = 0.02;
constexpr std::uint32_t RE_ARM_SERVICES = 0x11100u;

class PlaneReArmTest : public GunWorldTest
{
protected:
  // One 13 mm gun with 100 rounds and the rearm time, standing cold on the ground, one round
  // fired so that it needs rearming.
  CPlane* fired(const std::string& reArmTime = "20")
  {
    CPlane* made = armed("[WeaponMode 0]\n" + gunBlock(0, "ReArmTime = " + reArmTime + "\n") +
                         "[end]\n[GunAmmunition 0]\nRoundsInMagazine = 50\nReservedMagazines = 1\n"
                         "ExpendableMass = 30\n[end]\n[Ammunition 0]\nname = \"a\"\nGunAmmunition0 = 0\n[end]\n");
    if (!made)
      return nullptr;
    const double position[3] = {};
    EXPECT_EQ(made->getAeroplane()->setOnTheGround(position, 0.0, 0.0, 0), TVK::RESULT_OK);
    EXPECT_EQ(made->isGunNeedToReArm(0), TVK::RESULT_NOTHING_TO_DO) << "a full gun";
    EXPECT_EQ(made->releaseRoundMass(0), TVK::RESULT_OK);
    reports();
    return made;
  }

  static void steps(CPlane* made, double rate, int count)
  {
    for (int i = 0; i < count; ++i)
      ASSERT_EQ(made->reArm(rate, RE_ARM_STEP), TVK::RESULT_OK);
  }
};

TEST_F(PlaneReArmTest, TheNeedsReportTheirRanges)
{
  CPlane* made = fired();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->isGunNeedToReArm(0), TVK::RESULT_OK);
  EXPECT_EQ(made->isGunNeedToReArm(1), TVK::RESULT_NOTHING_TO_DO) << "no gun in the slot";
  EXPECT_EQ(made->isBombHolderNeedToReArm(0), TVK::RESULT_NOTHING_TO_DO) << "no holder";
  const std::string model = made->getModelName();
  const struct
  {
    TVK::RESULT result;
    const char* method;
    std::string text;
  } cases[] = {
    {made->isGunNeedToReArm(12), "SimulationSystem::CPlane::isGunNeedToReArm",
     "Gun index is out of range: [0...11]!\niGun = 12\nAirplane model name: \"" + model + "\""},
    {made->isBombHolderNeedToReArm(-1), "SimulationSystem::CPlane::isBombHolderNeedToReArm",
     "BombHolder index is out of range: [0...99]!\niBombHolder = -1\nAirplane model name: \"" + model + "\""},
  };
  const auto list = reports();
  ASSERT_EQ(list.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i)
  {
    EXPECT_EQ(cases[i].result, TVK::RESULT_OUT_OF_RANGE);
    EXPECT_EQ(list[i].m_iLevel, TVK::RESULT_OUT_OF_RANGE);
    EXPECT_EQ(list[i].m_sMethod, cases[i].method);
    EXPECT_EQ(list[i].m_sText, cases[i].text);
  }

  // A gun with a negative rearm time is never rearmed: the service has nothing to do.
  CPlane* never = fired("-1");
  ASSERT_NE(never, nullptr);
  EXPECT_EQ(never->isGunNeedToReArm(0), TVK::RESULT_NOTHING_TO_DO);
  never->filterMaintenance(RE_ARM_SERVICES);
  never->updateMaintenanceStatus(RE_ARM_STEP);
  EXPECT_EQ(never->getRearmState(), 4);
  made->filterMaintenance(RE_ARM_SERVICES);
  made->updateMaintenanceStatus(RE_ARM_STEP);
  EXPECT_EQ(made->getRearmState(), 2) << "needed, waiting for the request";
}

// ReArmTime 20 at rate 1: unloaded once past 10 s, loaded with the full belt at 20 s, then the
// later phases find nothing and the service ends with state 4; rate 10 takes 2 s.
TEST_F(PlaneReArmTest, AGunIsUnloadedAtHalfItsTimeAndLoadedAtItsEnd)
{
  for (const double rate : {1.0, 10.0})
  {
    SCOPED_TRACE(rate);
    CPlane* made = fired();
    ASSERT_NE(made, nullptr);
    const SPlaneGun& gun = made->getGun(0);
    const int half = int(10.0 / (rate * RE_ARM_STEP) + 0.5);
    steps(made, rate, half - 1);
    EXPECT_EQ(made->getReArmStage(), 1);
    EXPECT_EQ(gun.m_iServiceState, 11);
    EXPECT_TRUE(gun.m_bAmmunitionMassLoaded);
    EXPECT_EQ(gun.m_iRounds, 99);
    steps(made, rate, 2);
    EXPECT_FALSE(gun.m_bAmmunitionMassLoaded);
    EXPECT_EQ(gun.m_pBelt, nullptr);
    EXPECT_EQ(gun.m_iRounds, 0);
    steps(made, rate, half - 2);
    EXPECT_FALSE(gun.m_bAmmunitionMassLoaded) << "not before the rearm time";
    steps(made, rate, 1);
    EXPECT_TRUE(gun.m_bAmmunitionMassLoaded);
    EXPECT_NE(gun.m_pBelt, nullptr);
    EXPECT_EQ(gun.m_iRounds, 100);
    EXPECT_EQ(gun.m_iServiceState, -1);
    EXPECT_EQ(made->getReArmStage(), 0);
    EXPECT_EQ(made->getRearmState(), 4);
    EXPECT_FALSE(made->isRearmRequested());
    EXPECT_EQ(made->isGunNeedToReArm(0), TVK::RESULT_NOTHING_TO_DO);
    EXPECT_TRUE(reports().empty());
  }
}

// A service stopped mid-gun (the word gone) leaves the gun idle, so it can fire and be rearmed
// again; a rate of 0 is refused with its text and clears the state.
TEST_F(PlaneReArmTest, AStoppedServiceLeavesTheGunIdleAndARateOfZeroIsRefused)
{
  CPlane* made = fired();
  ASSERT_NE(made, nullptr);
  steps(made, 1.0, 10);
  ASSERT_EQ(made->getGun(0).m_iServiceState, 11);
  made->filterMaintenance(0);
  EXPECT_EQ(made->updateMaintenanceStatus(RE_ARM_STEP), TVK::RESULT_NOTHING_TO_DO);
  EXPECT_EQ(made->getGun(0).m_iServiceState, -1);
  EXPECT_EQ(made->getReArmStage(), 0);

  steps(made, 1.0, 10);
  ASSERT_EQ(made->getGun(0).m_iServiceState, 11);
  EXPECT_EQ(made->reArm(0.0, RE_ARM_STEP), TVK::RESULT_BAD_INPUT);
  EXPECT_EQ(made->getGun(0).m_iServiceState, -1);
  EXPECT_EQ(made->getRearmState(), 0);
  const auto list = reports();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].m_sText, "Rate of reArm <= 0!\nrate = 0.000000\nAirplane model name: \"" +
                               std::string(made->getModelName()) + "\"");
}
} // namespace
