/*
 * Checks which engine a propeller node's name belongs to, and that a newly made network image
 * gives no airscrew speed.
 */
#include "aircraft/parts/NamedPlanePart.h"
#include "tests/aircraft/object/PlaneWorld.h"

#include <gtest/gtest.h>

namespace
{
TEST(EngineSpinners, EngineOfAPropellerNode)
{
  struct SCase
  {
    const char* m_szName;
    int m_iEngine;
  };
  // Eng names count from 0 and the result from 1, so Eng1_Blade2 gives 2, while ~eng02_scr3
  // already counts from 1 and gives 2. A result of 0 means no propeller node. Spin takes only 0,
  // and Blade and scr take 1 to 7.
  const SCase cases[] = {
    {"Eng0_Spin0", 1},  {"Eng1_Blade2", 2},  {"Eng3_Blade7", 4},  {"Eng4_Spin0", 0},   {"Eng0_Blade0", 0},
    {"Eng0_Blade8", 0}, {"Eng0_Spin1", 0},   {"eng0_spin0", 0},   {"~eng01_scr1", 1},  {"~eng01_scr2", 1},
    {"~eng02_scr3", 2}, {"~eng04_scr7", 4},  {"~eng01_scr8", 0},  {"~eng00_scr1", 0},  {"~eng05_scr1", 0},
    {"~eng01", 0},      {"Eng0_Blade1x", 0}, {"Fuse_Ctl_0", 0},   {"", 0},             {nullptr, 0},
    {"Eng2_Spin0", 3},  {"Eng3_Blade1", 4},  {"Eng1_Spin00", 0},  {"Eng10_Spin0", 0},  {"Eng-1_Spin0", 0},
    {"~eng03_scr5", 3}, {"~eng1_scr1", 0},   {"~eng01_scr0", 0},  {"~eng01_scr11", 0}, {"Eng0_Blade1\0", 1},
  };
  for (const SCase& c : cases)
    EXPECT_EQ(SimulationSystem::countEngineSpinners(c.m_szName), c.m_iEngine) << (c.m_szName ? c.m_szName : "null");
}

using PlaneAirscrewTest = PlaneTest::PlaneWorldTest;

// The image has had no state from a peer, so 0 is expected for each index, -1 included.
TEST_F(PlaneAirscrewTest, ImagePropellerSpeedOnlyForItsEngines)
{
  SimulationSystem::CPlane* twin = networkImage("class_name = CPlane\nplane_class = \"twin_a\"\n");
  ASSERT_NE(twin, nullptr);
  for (int engine : {-1, 0, 1, 2, 3, 5})
    EXPECT_EQ(twin->getNetImageAirscrewRPM(engine), 0.0) << engine;
}
} // namespace
