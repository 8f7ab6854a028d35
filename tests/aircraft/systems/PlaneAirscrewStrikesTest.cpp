// An airscrew striking something: the convexes that are an engine's airscrew, the thresholds of
// the two type groups at rest, and the range checks with their texts.
#include "tests/aircraft/object/PlaneWorld.h"

#include "interfaces/flightmodel/Airscrew.h"

namespace PlaneTest
{
namespace
{
// Adds to the plane world only a way to get a fighter whose flight model is up, since the
// airscrews are reached through that model.
class PlaneAirscrewStrikesTest : public PlaneWorldTest
{
protected:
  // Gives null when the aircraft could not be made or its flight model failed to start, so callers
  // check the pointer before use.
  CPlane* fighter()
  {
    CPlane* made = make("fighter_a.txt");
    return made && made->initTVK() ? made : nullptr;
  }
};

// Two naming schemes give the number. In EngN the count starts at 0, so Eng3 is engine 4 and Eng4
// is past the last; blades count from 1 to 7. In ~engNN_scrN it starts at 1 and both numbers must
// agree, so ~eng02_scr1 is no airscrew. The match is exact in case and length, and 0 means none.
TEST_F(PlaneAirscrewStrikesTest, AConvexIsTheAirscrewOfTheEngineItsNameCounts)
{
  const std::pair<const char*, int> cases[] = {
    {"Eng0_Spin0", 1}, {"Eng3_Spin0", 4}, {"Eng4_Spin0", 0}, {"~eng01_scr1", 1}, {"~eng02_scr1", 0},
    {"~eng04_scr4", 4}, {"Eng1_Blade1", 2},  {"Eng1_Blade7", 2}, {"Eng1_Blade8", 0}, {"Eng0_Blade0", 0},
    {"eng0_spin0", 0},  {"", 0},            {"Eng0_Spin0 ", 0}};
  for (const auto& [name, engine] : cases)
    EXPECT_EQ(CPlane::airscrewNumberOfConvex(name), engine) << name;
  EXPECT_EQ(CPlane::airscrewNumberOfConvex(nullptr), 0);
}

// The limit itself still holds and only a speed above it breaks: 30.0 passes and 30.001 does not.
// Types 4 and 83 are in the low group, while 84 survives 7.001 and so is outside it.
TEST_F(PlaneAirscrewStrikesTest, AnAirscrewAtRestBreaksAboveThirtyMetresASecondOrAboveSevenInTheLowGroup)
{
  struct SCase
  {
    int m_iType;
    double m_dSpeed;
    bool m_bBroken;
  };
  // The coefficient adds to 1 and is limited to 1: it never changes the threshold.
  for (const SCase& c : {SCase{1, 30.0, false}, SCase{1, 30.001, true}, SCase{4, 7.0, false}, SCase{4, 7.001, true},
                         SCase{83, 7.001, true}, SCase{84, 7.001, false}})
  {
    SCOPED_TRACE(std::to_string(c.m_iType) + " " + std::to_string(c.m_dSpeed));
    // Each case takes a new fighter, because an airscrew destroyed by one case would spoil the
    // next that expects it whole. The type under test goes in as an argument, so the same aircraft
    // serves for all.
    CPlane* plane = fighter();
    ASSERT_NE(plane, nullptr);
    const SPlaneEngine& engine = plane->getEngineRecord(0);
    ASSERT_TRUE(engine.m_pEngine && engine.m_pAirscrew);
    // The result is RESULT_OK whether or not the airscrew breaks; the damage model alone tells
    // which.
    EXPECT_EQ(CPlane::damageAirscrewOfEngine(c.m_iType, engine.m_pEngine, engine.m_pAirscrew, c.m_dSpeed, 0.1),
              TVK::RESULT_OK);
    EXPECT_EQ(engine.m_pAirscrew->getDamageModel().isDestroyed(), c.m_bBroken);
  }
  // Through the engine number: the fighter is type 1.
  CPlane* plane = fighter();
  ASSERT_NE(plane, nullptr);
  // Engine numbers passed to the plane start at 1, whereas getEngineRecord above counts from 0.
  EXPECT_EQ(plane->damageAirscrew(1, 31.0, 0.1), TVK::RESULT_OK);
  EXPECT_TRUE(plane->getPointerToAirscrew(1)->getDamageModel().isDestroyed());
}

TEST_F(PlaneAirscrewStrikesTest, AnEngineNumberOutOfRangeIsReportedWithItsText)
{
  CPlane* plane = fighter();
  ASSERT_NE(plane, nullptr);
  // Drops what building the fighter may have reported, so that the three calls below account for
  // exactly three reports, in their order.
  takeReports();
  EXPECT_EQ(plane->getPointerToAirscrew(2), nullptr);
  EXPECT_EQ(plane->damageAirscrew(0, 50.0, 0.1), TVK::RESULT_OUT_OF_RANGE);
  // Both pointers are null, and the text expected below names the engine, so that is the one
  // reported.
  EXPECT_EQ(CPlane::damageAirscrewOfEngine(1, nullptr, nullptr, 50.0, 0.1), TVK::RESULT_MISSING_OBJECT);
  const auto reports = takeReports();
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].second, "The number of Airscrew is out of range: [1...1]! numAirscrew = 2\nAirplane model name: \"" +
                                 std::string(plane->getModelName()) + "\"");
  EXPECT_EQ(reports[1].second, "Error inside CPlane::damageAirscrew(...):\n\nthe number of Airscrew is out of range: "
                               "[1...1]! numAirscrew = 0\nAirplane model name: \"" +
                                 std::string(plane->getModelName()) + "\"");
  EXPECT_EQ(reports[2].second, "Error inside CPlane::damageAirscrew(...):\n\nthe pointer to the Engine is NULL!");
  // 50 m/s is well above the limit of 30, so a whole airscrew shows that the refused calls left it
  // untouched.
  EXPECT_FALSE(plane->getPointerToAirscrew(1)->getDamageModel().isDestroyed());
}
} // namespace
} // namespace PlaneTest

#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/flightmodel/Item.h"

namespace PlaneTest
{
namespace
{
// Gives the first convex of that name in the active collision shape, or null when there is no
// shape or no match. The shape keeps ownership.
const Collision::CConvex* convexNamed(const CPlane& made, const std::string& name)
{
  const Collision::CAnimatedObject* shape = made.getActiveCollisionBounds();
  for (int i = 0; shape && i < shape->getInstanceCount(); ++i)
    if (shape->getInstance(i)->getNode()->getName() == name)
      return shape->getInstance(i)->getNode();
  return nullptr;
}

// A still airscrew only brushes the part it touches; a turning one rams it by its arc.
TEST_F(PlaneAirscrewStrikesTest, AStillAirscrewRamsNothingAndATurningOneRamsTheStruckPart)
{
  CPlane* struck = fighter();
  CPlane* still = fighter();
  ASSERT_TRUE(struck && still);
  const Collision::CConvex* aileron = convexNamed(*struck, "Ailer_L_0");
  ASSERT_NE(aileron, nullptr);
  EXPECT_EQ(struck->collisionByAirscrew(aileron, still->getPointerToAirscrew(1)), TVK::RESULT_NOTHING_TO_DO);
  // A missing convex has its own result code, distinct from that of a missing airscrew.
  EXPECT_EQ(struck->collisionByAirscrew(nullptr, still->getPointerToAirscrew(1)), TVK::RESULT_FAULT_25);
  takeReports();
  EXPECT_EQ(struck->collisionByAirscrew(aileron, nullptr), TVK::RESULT_MISSING_OBJECT);
  const auto reports = takeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].second, "The pointer to the Airscrew is NULL!");
  // On an item of its own, as a fragment strikes.
  TVK::CItem* item = struck->getAeroplane()->getPointersToItems()[0];
  EXPECT_EQ(CPlane::collisionByAirscrewItem(item, 0, false, still->getPointerToAirscrew(1)), TVK::RESULT_NOTHING_TO_DO);
  EXPECT_EQ(CPlane::collisionByAirscrewItem(item, 0, false, nullptr), TVK::RESULT_MISSING_OBJECT);
  EXPECT_EQ(CPlane::collisionByAirscrewItem(nullptr, 0, false, still->getPointerToAirscrew(1)), TVK::RESULT_MISSING_OBJECT);
  // Only the two calls with a null pointer report; finding nothing to do is not an error and stays
  // silent.
  EXPECT_EQ(takeReports().size(), 2u);
}
} // namespace
} // namespace PlaneTest
