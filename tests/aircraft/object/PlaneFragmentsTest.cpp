// Parts that break off an aircraft in flight: each becomes a fragment object of the aircraft's
// "Fragment" configuration with its own flight-model aeroplane, in the flight model's order, and
// the init data they are made from is made once.
#include "PlaneWorld.h"

#include "effects/batch/AeroplaneFragment.h"
#include "interfaces/flightmodel/DamageModel.h"
#include "interfaces/flightmodel/Item.h"

namespace PlaneTest
{
namespace
{
constexpr double FRAGMENTS_STEP = 0.02;
// The bundled fighter's wings.
constexpr int FRAGMENTS_WING_L = 2;
constexpr int WING_R = 4;

class PlaneFragmentsTest : public PlaneWorldTest
{
protected:
  void SetUp() override
  {
    PlaneWorldTest::SetUp();
    fs::create_directories(m_Root / "LuaScripts/WorldObjects/Trash");
    fs::copy_file(m_Source / "LuaScripts/WorldObjects/Trash/PlaneFragment.txt",
                  m_Root / "LuaScripts/WorldObjects/Trash/PlaneFragment.txt");
    // The factory catalogues the fragment configuration that is there now.
    load();
  }

  CPlane* flying()
  {
    CPlane* made = make("fighter_a.txt");
    if (!made || !made->initTVK())
      return nullptr;
    made->setStartMode(0);
    made->setMissionAngles(0.0f, 0.0f, 0.0f);
    made->setPosition(0.0, 1000.0, 0.0);
    return made;
  }

  static void breakOff(CPlane& plane, int item)
  {
    plane.getAeroplane()->getPointersToItems()[item]->getDamageModel().setLife(0.0);
  }

  std::vector<CAeroplaneFragment*> fragments()
  {
    std::vector<CAeroplaneFragment*> out;
    for (CPhysicsBody* body : m_World.getRootBodies())
      if (auto* fragment = dynamic_cast<CAeroplaneFragment*>(body))
        out.push_back(fragment);
    return out;
  }
};

TEST_F(PlaneFragmentsTest, TwoWingsBrokenInOneStepBecomeTwoFragmentsInTheFlightModelsOrder)
{
  CPlane* plane = flying();
  ASSERT_NE(plane, nullptr);
  plane->setSkin("desert");
  breakOff(*plane, WING_R);
  breakOff(*plane, FRAGMENTS_WING_L);
  plane->CPhysicsBody::update(FRAGMENTS_STEP);
  const std::vector<CAeroplaneFragment*> made = fragments();
  ASSERT_EQ(made.size(), 2u);
  for (CAeroplaneFragment* fragment : made)
  {
    EXPECT_EQ(fragment->getAttr().m_Flags0, SFragmentInitData::CREATION_KIND);
    EXPECT_EQ(fragment->getAttr().m_CountryID, 101);
    EXPECT_EQ(fragment->getSkin(), "desert");
    EXPECT_EQ(fragment->getPlaneType(), plane->getPlaneType());
    ASSERT_NE(fragment->getFragmentAeroplane(), nullptr);
  }
  // The lower item first: each fragment keeps only its own wing.
  EXPECT_TRUE(made[0]->getFragmentAeroplane()->getExistsItems()[FRAGMENTS_WING_L]);
  EXPECT_FALSE(made[0]->getFragmentAeroplane()->getExistsItems()[WING_R]);
  EXPECT_TRUE(made[1]->getFragmentAeroplane()->getExistsItems()[WING_R]);
  EXPECT_FALSE(plane->getAeroplane()->getExistsItems()[FRAGMENTS_WING_L]);
  EXPECT_FALSE(plane->getAeroplane()->getExistsItems()[WING_R]);
  // Nothing more to break: no more fragments.
  plane->CPhysicsBody::update(FRAGMENTS_STEP);
  EXPECT_EQ(fragments().size(), 2u);
}

TEST_F(PlaneFragmentsTest, AFragmentFallsInFineStepsAndLeavesAtTheEndOfItsLife)
{
  CPlane* plane = flying();
  ASSERT_NE(plane, nullptr);
  plane->setPosition(0.0, 30.0, 0.0);
  breakOff(*plane, FRAGMENTS_WING_L);
  plane->CPhysicsBody::update(FRAGMENTS_STEP);
  ASSERT_EQ(fragments().size(), 1u);
  CAeroplaneFragment* fragment = fragments()[0];
  const double start = fragment->getFragmentAeroplane()->getDynamicBody().getPosition().y;
  // The first step only counts; then, in its first second, five sub-steps of 0.004 s a step.
  fragment->CPhysicsBody::update(FRAGMENTS_STEP);
  EXPECT_EQ(fragment->getLastSubSteps(), 0);
  fragment->CPhysicsBody::update(FRAGMENTS_STEP);
  EXPECT_EQ(fragment->getLastSubSteps(), 5);
  EXPECT_EQ(fragment->getInternalStep(), 0.004f);
  // 20 s for a piece of no size, up to 60 s from 5 m.
  const double limit = fragment->getLifeLimit();
  const double size = fragment->getFragmentAeroplane()->getContactDistance();
  EXPECT_DOUBLE_EQ(limit, 20.0 + 40.0 * std::min(0.2 * size, 1.0));
  int steps = 2;
  for (; steps < 4000 && fragment->getStateFlag() == 0; ++steps)
    fragment->CPhysicsBody::update(FRAGMENTS_STEP);
  EXPECT_LT(fragment->getFragmentAeroplane()->getDynamicBody().getPosition().y, start);
  EXPECT_EQ(fragment->getStateFlag(), 1);
  EXPECT_GE(fragment->getLifeTime(), limit);
  EXPECT_LT(fragment->getLifeTime() - double(FRAGMENTS_STEP), limit);
}
} // namespace
} // namespace PlaneTest
