// Control-system damage links read from "CONTROL_SYSTEM_DM", the force-feedback update period,
// the terrain shake's factors, goggles and the oxygen a client's aircraft offers.
#include "tests/aircraft/object/PlaneWorld.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/ControlSystem.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/registry/CommonSettings.h"

#include <cstdlib>

namespace PlaneTest
{
namespace
{
using Reports = std::vector<std::pair<int, std::string>>;

// Builds aircraft from shipped files or from text and checks what their flight model and settings
// make of them. A test first makes the aircraft, then calls initTVK(), because the control system,
// the mass and the engines are reached through the aeroplane. Reports collect in a shared list, so
// a test takes them once to drop earlier ones and again to compare those of the call under test.
// Time passes only through steps(), in slices of 0.02 s.
class PlaneControlLinksTest : public PlaneWorldTest
{
protected:
  // Follows the pointers unchecked, so call it only after initTVK() has succeeded.
  int links(CPlane* plane) { return plane->getAeroplane()->getPointerToControlSystem()->getLinksCount(); }

  // Gives null when the file makes no aircraft or its flight model fails, so the caller has to
  // assert the result before using it.
  CPlane* parked(const char* file, int startMode)
  {
    CPlane* made = make(file);
    if (!made || !made->initTVK())
      return nullptr;
    made->setStartMode(startMode);
    made->setMissionAngles(0.0f, 0.0f, 0.0f);
    made->setPosition(0.0, 0.0, 0.0);
    return made;
  }

  // The qualified call runs CPhysicsBody's own update without virtual dispatch. 50 steps make one
  // second.
  static void steps(CPlane& plane, int count)
  {
    for (int i = 0; i < count; ++i)
      plane.CPhysicsBody::update(0.02f);
  }
};

TEST_F(PlaneControlLinksTest, TheShippedFighterAndBomberLinkTheirSurfacesWithoutAReport)
{
  for (const auto& [file, count] : {std::pair{"fighter_a.txt", 8}, std::pair{"bomber_a.txt", 10}})
  {
    SCOPED_TRACE(file);
    CPlane* plane = make(file);
    ASSERT_NE(plane, nullptr);
    // Drops what loading the file reported, so that the comparison below covers initTVK() alone.
    takeReports();
    ASSERT_TRUE(plane->initTVK());
    EXPECT_EQ(links(plane), count);
    EXPECT_EQ(takeReports(), Reports());
  }
}

TEST_F(PlaneControlLinksTest, FaultyBlocksAndLinesAreReportedAndSkippedAndTheRestAdded)
{
  const std::string file = fileName(0);
  // Only the last Link line is valid in both its block and its values. The Rudder's line is well
  // formed but falls with its block, whose ID is negative.
  CPlane* plane = this->plane(fighter("[CONTROL_SYSTEM_DM]\n"
                                      "Stray = 1\n"
                                      "[Wing 1]\n[end]\n"
                                      "[Rudder -1]\nLink = 0, 0, \"Fuse_Ctl_5\", 1, 1, 1\n[end]\n"
                                      "[ElevatorL 2]\n"
                                      "Link = 0, 0, \"Nope_0\", 1, 1, 1\n"
                                      "Link = 0, 0, \"Fuse_Ctl_5\"\n"
                                      "Link = -1, 0, \"Fuse_Ctl_5\", 1, 1, 1\n"
                                      "Link = 0, -3, \"Fuse_Ctl_5\", 1, 1, 1\n"
                                      "Link = 0, 0, \"Fuse_Ctl_5\", 200, 30, 40\n"
                                      "[end]\n"
                                      "[end]\n"));
  ASSERT_NE(plane, nullptr);
  takeReports();
  ASSERT_TRUE(plane->initTVK());
  EXPECT_EQ(links(plane), 1) << "the last line, after every faulty one";
  const std::string path = PLANES + file;
  const std::string head = "File name:\n\"" + path + "\"\n\nBlock: [CONTROL_SYSTEM_DM]\nControlSurface: [ElevatorL=2]\n\n";
  // The vectors are compared in order, so the sequence of reports is checked too. The missing
  // convex gives two of them, one naming the model and one naming the block. "String #2" is the
  // second Link line of the ElevatorL block, the one that stops after three values, so lines count
  // from 1.
  const Reports expected = {
    {1, "File name:\n\"" + path + "\"\n\nBlock [CONTROL_SYSTEM_DM]:\n\nUnknown variable found!"},
    {1, "File name:\n\"" + path + "\"\n\nBlock [CONTROL_SYSTEM_DM]:\n\nUnknown internal block found!\nBlock name: \"Wing\""},
    {20, "File name:\n\"" + path + "\"\n\nBlock: [CONTROL_SYSTEM_DM]\nControlSurface = \"Rudder\"\n\nID < 0! (ID = -1)"},
    {25, "Convex \"Nope_0\" is absent in the collision-map!\n\nAirplane model name: \"Fighter A\""},
    {25, head + "Convex \"Nope_0\" does not exist!"},
    {1, head + "Unknown or uncomlete variable found!\nString #2"},
    {25, head + "GroupID < 0! (GroupID = -1)"},
    {25, head + "LineID < 0! (LineID = -3)"},
  };
  EXPECT_EQ(takeReports(), expected);
}

// The period is process-wide and read once: each case runs in a process of its own.
TEST_F(PlaneControlLinksTest, TheForceFeedbackPeriodIsTheClampedInverseOfTheSettingReadOnce)
{
  // In this style the child process starts the test program afresh instead of continuing a fork,
  // so no period read earlier in the parent is carried over.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct SCase
  {
    const char* m_sName;
    const char* m_sSettings; // null: no settings store
    double m_dPeriod;
    bool m_bReported;
  };
  // The frequency is held to 0.5 to 10 and then inverted: 20 becomes 10 and gives 0.1 s, 0.2
  // becomes 0.5 and gives 2 s. A store without the key gives 0.1 s and no report, while no store
  // at all counts as 0 and is reported.
  const SCase cases[] = {
    {"20 is out of range", "[force_feedback]\nupdate_freq = 20\n", 0.1, true},
    {"0.2 is out of range", "[force_feedback]\nupdate_freq = 0.2\n", 2.0, true},
    {"the default", "[network]\ntcp_port = 1\n", 0.1, false},
    {"no settings store reads 0", nullptr, 2.0, true},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sName);
    // Runs in the child, where a failed expectation would not reach the parent's result. Each
    // check is therefore folded into one flag that becomes the exit code.
    auto run = [&c] {
      CCommonSettings store;
      CCommonSettings* saved = g_pCommonSettings;
      g_pCommonSettings = c.m_sSettings ? &store : nullptr;
      if (c.m_sSettings)
        store.LoadFromText(c.m_sSettings);
      TVK::CDebugInfo::clearReports();
      bool fine = CPlane::initFFB_updateRealTimePeriod() && std::abs(CPlane::getFFB_updateRealTimePeriod() - c.m_dPeriod) < 1e-12;
      const auto reports = TVK::CDebugInfo::getReports();
      fine = fine && reports.size() == (c.m_bReported ? 1u : 0u);
      // The test for an empty list keeps reports[0] from being read when the expected report did
      // not come.
      if (c.m_bReported && !reports.empty())
        fine = fine && reports[0].m_iLevel == 21 &&
               reports[0].m_sText.find("The FFB updates frequency in \"startup.cfg\" file is out of range: [0.5 ... 10.0]!") !=
                 std::string::npos;
      // Read once: another setting later changes nothing.
      store.LoadFromText("[force_feedback]\nupdate_freq = 1\n");
      // A second reading would give 1 / 1 = 1 s, which differs from both expected periods, so it
      // could not go unnoticed.
      g_pCommonSettings = &store;
      fine = fine && CPlane::initFFB_updateRealTimePeriod() && std::abs(CPlane::getFFB_updateRealTimePeriod() - c.m_dPeriod) < 1e-12;
      g_pCommonSettings = saved;
      std::_Exit(fine ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(PlaneControlLinksTest, TerrainShakeLoadIsTheForceOverTheWeightScaledBySpeed)
{
  CPlane* plane = make("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  // Neither start value is a valid result here, so the zeros below show that the failing call
  // wrote both outputs.
  double load = -1.0, factor = -1.0;
  EXPECT_FALSE(plane->calcGLoadFactorAndSpeedFactor(1.0, 15.0, 30.0, 300.0, 2.0, load, factor));
  EXPECT_EQ(load, 0.0);
  EXPECT_EQ(factor, 0.0);
  EXPECT_EQ(takeReports(), (Reports{{2, "ASSERTE!"}})) << "no flight model, no mass";
  ASSERT_TRUE(plane->initTVK());
  const double weight = plane->getAeroplane()->getMass() * TVK::g_SeaLevelGravitation;
  struct SCase
  {
    double m_dForce, m_dSpeed, m_dLoad, m_dFactor;
  };
  // The load follows the force in weights and stops at 1 either way: 0.5 gives 0.5, 5 gives 1 and
  // -1.5 gives -1. The factor is the speed over 300, at most 1: 15 / 300 = 0.05, and 600 gives 1.
  for (const SCase& c : {SCase{2.0 * weight, 15.0, 1.0, 0.05}, SCase{5.0 * weight, 60.0, 1.0, 0.2},
                         SCase{-1.5 * weight, 600.0, -1.0, 1.0}, SCase{0.5 * weight, 30.0, 0.5, 0.1}})
  {
    SCOPED_TRACE(c.m_dForce / weight);
    ASSERT_TRUE(plane->calcGLoadFactorAndSpeedFactor(c.m_dForce, c.m_dSpeed, 30.0, 300.0, 2.0, load, factor));
    EXPECT_NEAR(load, c.m_dLoad, 1e-12);
    EXPECT_NEAR(factor, c.m_dFactor, 1e-12);
  }
}

TEST_F(PlaneControlLinksTest, AParkedAircraftWithItsEnginesOffNeedsNoGogglesUntilOneRuns)
{
  CPlane* plane = parked("fighter_a.txt", 2);
  ASSERT_NE(plane, nullptr);
  // 200 steps are 4 s, longer than the wear timer needs, so goggles still off mean there was no
  // reason for them.
  steps(*plane, 200);
  EXPECT_FALSE(plane->isGogglesOn());
  TVK::CEngine* engine = plane->getAeroplane()->getPointerToEngine(1);
  engine->startEngine();
  int step = 0;
  // The limit of 1000 steps, 20 s, ends the loop if the engine never catches; the assertion after
  // it then fails.
  for (; step < 1000 && !engine->getState(); ++step)
    steps(*plane, 1);
  ASSERT_TRUE(engine->getState());
  // The wear timer puts them on after more than 3 s with a reason.
  steps(*plane, 160);
  EXPECT_TRUE(plane->isGogglesOn());
}

TEST_F(PlaneControlLinksTest, AClientsAircraftOffersOxygenByBit0x2000OfCommand2001)
{
  CPlane* image = networkImage(fighter());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->getOxygenSupply(), 0.0f);
  image->setCommandI(2001, 0x2000, 0);
  EXPECT_EQ(image->getOxygenSupply(), 1.0f);
  // Sets the thirteen bits below 0x2000 and clears that one, so a reader that looked at a lower
  // bit would still offer oxygen.
  image->setCommandI(2001, 0x1FFF, 0);
  EXPECT_EQ(image->getOxygenSupply(), 0.0f);
}
} // namespace
} // namespace PlaneTest
