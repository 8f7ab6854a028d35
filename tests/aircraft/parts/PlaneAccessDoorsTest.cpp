/*
 * Checks two pieces of the aircraft code: the text that names a chain of config blocks in an error
 * message, and the opening of access doors by damage. The block cases append to one shared error
 * text, which is reset before each of them. The door cases build a fighter, put its flight model
 * in the air and drain the reports of that setup, so a report found afterwards comes from the door
 * call.
 */
#include "aircraft/parts/BlockPath.h"
#include "interfaces/flightmodel/Randomizer.h"
#include "tests/aircraft/object/PlaneWorld.h"

#include <gtest/gtest.h>

namespace
{
using namespace SimulationSystem;

TEST(BlockPath, TheChainOfBlocksToTheFaultyValue)
{
  const SBlockInfo c{"C", 2, nullptr};
  // A value of -1 leaves the number out, so this block prints as [B], while the 0 of Engine below
  // is printed. Each block points at the one printed after it, which is why the last is declared
  // first.
  const SBlockInfo b{"B", -1, &c};
  const SBlockInfo a{"A", 1, &b};
  const SBlockInfo zero{"Engine", 0, nullptr};
  const SBlockInfo longName{std::string(5000, 'n'), 3, nullptr};
  struct SCase
  {
    const SBlockInfo* m_pInfo;
    bool m_bFirst;
    std::string m_sAdded;
  };
  const SCase cases[] = {
    {&a, true, "\n\nBlock [A=1]->[B]->[C=2]"},
    {&a, false, "->[A=1]->[B]->[C=2]"},
    {&zero, true, "\n\nBlock [Engine=0]"},
    {nullptr, true, ""},
    // Each piece is formatted into 4096 bytes: a longer name is cut.
    {&longName, true, "\n\nBlock [" + std::string(4095, 'n') + "=3]"},
  };
  for (const SCase& c : cases)
  {
    // The function appends to this text, so each case starts from a known word; the null chain
    // must leave exactly "Error".
    planeConfigErrorText() = "Error";
    addBlockPathToErrorText(c.m_pInfo, c.m_bFirst);
    EXPECT_EQ(planeConfigErrorText(), "Error" + c.m_sAdded);
  }
  // The text outlives the test, and what stayed in it would show up in a later message.
  planeConfigErrorText().clear();
}

class PlaneAccessDoorsTest : public PlaneTest::PlaneWorldTest
{
protected:
  CPlane* flying()
  {
    CPlane* made = plane(fighter());
    EXPECT_TRUE(made && made->initTVK());
    const double position[3] = {0.0, 1000.0, 0.0}, angles[3] = {}, speed[3] = {100.0, 0.0, 0.0}, rotation[3] = {};
    EXPECT_EQ(made->getAeroplane()->setInTheFlight(position, angles, speed, rotation, true), TVK::RESULT_OK);
    takeReports();
    return made;
  }
};

TEST_F(PlaneAccessDoorsTest, ADoorOpensWhenTheEventOccursAndItIsShut)
{
  CPlane* made = flying();
  ASSERT_NE(made, nullptr);
  TVK::CAeroplane* aeroplane = made->getAeroplane();
  // The event does not occur.
  EXPECT_EQ(made->accessDoorDamage(13200, 0.0), TVK::RESULT_NOTHING_TO_DO);
  EXPECT_EQ(aeroplane->getDrawArgument(13200), 0.0f);
  // Already open: left alone even when the event occurs.
  aeroplane->setDrawArgument(22005, 1.0f);
  EXPECT_EQ(made->accessDoorDamage(22005, 1.0), TVK::RESULT_NOTHING_TO_DO);
  EXPECT_EQ(made->getFragmentState().m_Overrides.count(22005), 0u);
  // Opened; this world has no batch factory to make the leaf's debris.
  EXPECT_EQ(made->accessDoorDamage(13210, 1.0), TVK::RESULT_NOT_CREATED);
  EXPECT_EQ(aeroplane->getDrawArgument(13210), 1.0f);
  // The opened door is recorded as an override besides its draw argument; the door that was
  // already open got no such record.
  EXPECT_EQ(made->getFragmentState().m_Overrides.at(13210), 1.0f);
  // The break-up timer had not passed its check interval: no sound of its own.
  EXPECT_EQ(made->getBreakUpSound(), 0.0);
  EXPECT_TRUE(takeReports().empty());
}

TEST_F(PlaneAccessDoorsTest, WithoutAFlightModelTheDoorIsReported)
{
  CPlane* made = plane(fighter());
  ASSERT_NE(made, nullptr);
  takeReports();
  EXPECT_EQ(made->accessDoorDamage(13200, 1.0), TVK::RESULT_MISSING_OBJECT);
  // Read directly and not through takeReports(), whose pairs carry only the level and the text,
  // because the method name is checked too. The reports then have to be cleared by hand.
  const auto reports = TVK::CDebugInfo::getReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].m_iLevel, 16);
  EXPECT_EQ(reports[0].m_sMethod, "SimulationSystem::CPlane::accessDoorDamage");
  EXPECT_EQ(reports[0].m_sText, "The pointer to the Airplane is NULL!\n\nAirplane class name: \"fighter_a\"");
  TVK::CDebugInfo::clearReports();
}
} // namespace
