// The aircraft's state queries, flags and hooks as the AI and the mission read and set them: blind
// sectors, the performance table and priority type of its AI file, flares, gear, the crew armour
// request and the weapon mode.
#include "tests/aircraft/object/PlaneWorld.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "objects/FlareStore.h"

#include <gtest/gtest.h>

#include <string>

using namespace PlaneTest;

namespace
{
class PlaneSystemQueriesTest : public PlaneWorldTest
{
protected:
  // An aircraft of its own class (so the pooled AI file is read afresh) with these AI file lines.
  CPlane* withAIFile(const std::string& performance)
  {
    const std::string type = "type" + std::to_string(m_iTypes++);
    write("LuaScripts/AI/" + type + ".txt", "[performance]\n" + performance + "[end]\n");
    return plane("class_name = CPlane\nplane_class = \"" + type + "\"\n");
  }
  int m_iTypes = 0;
};
} // namespace

// Straight ahead lies at azimuth and elevation 0: inside the blind sector (-10, 10, -5, 5) degrees
// (false), outside it off to the side, above it or on its edge; without sectors every direction
// is outside.
TEST_F(PlaneSystemQueriesTest, ADirectionInsideABlindSectorIsNotOutsideWithoutSectorsEveryOneIs)
{
  CPlane* blind = plane(fighter("SectorLimits = -10, 10, -5, 5\n"));
  CPlane* open = plane(fighter());
  ASSERT_NE(blind, nullptr);
  ASSERT_NE(open, nullptr);
  const double edge = std::tan(10.0 * M_PI / 180.0);
  struct SCase
  {
    const char* m_pName;
    Vec3f m_Direction;
    bool m_bOutside;
  };
  const SCase cases[] = {{"ahead", {1.0f, 0.0f, 0.0f}, false},
                         {"a little left and up", {1.0f, 0.05f, -0.1f}, false},
                         {"right", {1.0f, 0.0f, 1.0f}, true},
                         {"above", {1.0f, 0.5f, 0.0f}, true},
                         {"behind, a little right", {-1.0f, 0.0f, 0.1f}, true},
                         {"past the azimuth edge", {1.0f, 0.0f, float(edge * 1.01)}, true}};
  for (const SCase& c : cases)
  {
    EXPECT_EQ(blind->isOutsideSectorLimits(c.m_Direction), c.m_bOutside) << c.m_pName;
    EXPECT_TRUE(open->isOutsideSectorLimits(c.m_Direction)) << c.m_pName;
  }
}

TEST_F(PlaneSystemQueriesTest, TheTurnOptimalTableInterpolatesAndHoldsItsEnds)
{
  CPlane* made = withAIFile("TurnOptimal_CAS_Alt = 0, 300\nTurnOptimal_CAS_Alt = 5000, 400\n");
  ASSERT_NE(made, nullptr);
  for (const auto& [altitude, cas] : {std::pair{2500.0f, 350.0f}, {5000.0f, 400.0f}, {8000.0f, 400.0f}, {-100.0f, 300.0f}})
    EXPECT_FLOAT_EQ(made->getTurnOptimalCASAtAltitude(altitude), cas) << altitude;
}

TEST_F(PlaneSystemQueriesTest, PriorityTypesBelowThreeAreCheckedThreeAndFourAreTheirOwn)
{
  struct SCase
  {
    int m_iType;
    bool m_bChecked;
    bool m_bThreeOrFour;
  };
  for (const SCase& c : {SCase{0, true, false}, {2, true, false}, {3, false, true}, {4, false, true}, {5, false, false}})
  {
    CPlane* made = withAIFile("PriorityType = " + std::to_string(c.m_iType) + "\n");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->checkPriorityType(), c.m_bChecked) << c.m_iType;
    EXPECT_EQ(made->isPriorityType3or4(), c.m_bThreeOrFour) << c.m_iType;
  }
}

TEST_F(PlaneSystemQueriesTest, FlareCountsGearAndCanopyWithoutTheirObjects)
{
  CPlane* made = plane(fighter());
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made->getFlareStore(), nullptr);
  EXPECT_EQ(made->getFlareCount(5), -1);
  for (int colour = 0; colour <= 4; ++colour)
    EXPECT_EQ(made->getFlareCount(colour), made->getFlareStore()->getCount(colour)) << colour;
  EXPECT_TRUE(made->getGearDownCommand()) << "no flight model";
  EXPECT_TRUE(made->getOpenCanopyCommand());
  EXPECT_FALSE(made->getAeroplaneFlagB());
  EXPECT_FALSE(made->isEngineBurning(1));
  EXPECT_FALSE(made->hasEmergency());

  // The drone has no landing gear at all.
  CPlane* drone = make("drone_a.txt");
  ASSERT_NE(drone, nullptr);
  ASSERT_TRUE(drone->initTVK());
  ASSERT_EQ(drone->getAeroplane()->getPointerToLandingGear(), nullptr);
  EXPECT_TRUE(drone->getGearDownCommand());
  EXPECT_FALSE(drone->getOpenCanopyCommand());
}

// The shipped AI-flown types keep a blind sector straight behind the tail; the pilotless drone fires
// no flares.
TEST_F(PlaneSystemQueriesTest, TheShippedTypesWatchBehindTheirTailTheDroneHasNoFlares)
{
  for (const char* file : {"fighter_a.txt", "twin_a.txt", "biplane_a.txt", "drone_a.txt"})
  {
    CPlane* made = make(file);
    ASSERT_NE(made, nullptr) << file;
    EXPECT_FALSE(made->isOutsideSectorLimits({-1.0f, 0.2f, 0.1f})) << file;
    EXPECT_FALSE(made->isOutsideSectorLimits({-1.0f, -0.2f, -0.1f})) << file;
    EXPECT_TRUE(made->isOutsideSectorLimits({1.0f, 0.0f, 0.0f})) << file;
    EXPECT_TRUE(made->isOutsideSectorLimits({0.0f, 0.0f, 1.0f})) << file;
    EXPECT_EQ(made->isFlareDisabled(), std::string(file) == "drone_a.txt") << file;
  }
}

// The crew armour request shows in command 20012 once it has held for more than 3 s, and goes the
// same way; the weapon mode is replicated as command 20013.
TEST_F(PlaneSystemQueriesTest, TheArmourRequestReachesCommand20012After3sTheWeaponModeIs20013)
{
  CPlane* made = plane(fighter());
  ASSERT_NE(made, nullptr);
  const auto armour = [made] {
    std::int32_t word = 0;
    made->getCommandValue(20012, &word);
    return (word & 0x04) != 0;
  };
  made->setCrewArmorRequest(true);
  for (int step = 0; step < 6; ++step)
    made->updateCrewArmor(0.5);
  EXPECT_FALSE(armour()) << "3 s";
  made->updateCrewArmor(0.5);
  EXPECT_TRUE(armour());
  made->setCrewArmorRequest(false);
  for (int step = 0; step < 7; ++step)
    made->updateCrewArmor(0.5);
  EXPECT_TRUE(armour()) << "the hold restarts";
  made->updateCrewArmor(0.5);
  EXPECT_FALSE(armour());

  made->setWeaponMode(5);
  std::int32_t mode = 0;
  EXPECT_TRUE(made->getCommandValue(20013, &mode));
  EXPECT_EQ(mode, 5);
  EXPECT_EQ(made->getWeaponMode(), 5);
}
