/*
 * Applies explosions to single collision convexes of a flying fighter and reads back what they
 * did: the life of the items, the counter of blasts and the waves raised in the atmosphere. The
 * fixture holds one set of blast parameters, and its helpers find a convex by node name and put
 * the blast above the origin. The wave count is kept from one look to the next, so flying() takes
 * a first look to set the baseline.
 */
#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Bullet.h"
#include "interfaces/flightmodel/Item.h"
#include "tests/aircraft/object/PlaneWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace SimulationSystem;

class PlaneBlastTest : public PlaneTest::PlaneWorldTest
{
protected:
  void SetUp() override
  {
    PlaneWorldTest::SetUp();
    // Only the first row of the armour parameters is filled; the others stay zero.
    m_Blast[0] = {5000.0f, 10.0f, 0.0f, 10.0f};
    m_Info.m_fRadius = 10.0f;
    // The info keeps a pointer to the fixture's own array, so both live as long as the test and a
    // change to m_Blast would reach each blast that uses m_Info.
    m_Info.m_pBlastArmor = m_Blast;
    m_Info.m_fTNTEquivalent = 2.0f;
  }

  CPlane* flying()
  {
    CPlane* made = plane(fighter());
    EXPECT_TRUE(made && made->initTVK());
    const double position[3] = {0.0, 1000.0, 0.0}, angles[3] = {}, speed[3] = {100.0, 0.0, 0.0}, rotation[3] = {};
    EXPECT_EQ(made->getAeroplane()->setInTheFlight(position, angles, speed, rotation, true), TVK::RESULT_OK);
    // As the aircraft's options make it after its first steps.
    made->getAeroplane()->setVulnerable(1.0);
    takeReports();
    // Swallows the waves already there, so the next call counts from zero for this aircraft.
    waves(*made);
    return made;
  }

  // A name that is not found, or a missing shape, fails the test and returns null. applyExplosion
  // then does nothing, so the later checks of the test may fail as well.
  static const Collision::CConvexInstance* convex(const CPlane& made, const std::string& name)
  {
    const Collision::CAnimatedObject* shape = made.getActiveCollisionBounds();
    for (int i = 0; shape && i < shape->getInstanceCount(); ++i)
      if (shape->getInstance(i)->getNode()->getName() == name)
        return shape->getInstance(i);
    ADD_FAILURE() << name;
    return nullptr;
  }

  static double life(const CPlane& made, int item) { return made.getAeroplane()->getPointersToItems()[item]->getLife(); }

  // A blast on the convex: hit point at the origin, face normal +y, centre above it.
  void blast(CPlane& made, const std::string& name, double height = 2.0, const SExplosionInfo* info = nullptr)
  {
    const double centre[3] = {0.0, height, 0.0}, point[3] = {0.0, 0.0, 0.0};
    const float normal[3] = {0.0f, 1.0f, 0.0f};
    made.applyExplosion(info ? info : &m_Info, centre, 0x4001, convex(made, name), point, normal);
  }

  // The blast waves the aircraft raised since the last look.
  std::size_t waves(const CPlane& made)
  {
    std::size_t count = 0;
    // The atmosphere's list also holds waves of other objects, hence the comparison by id.
    for (const auto& wave : TVK::CAtmosphere::instance()->getBlastWaves())
      count += wave.m_iObjectId == made.getId();
    // With 3 waves found now and 2 at the last look, 1 is returned and 3 is kept. The baseline is
    // one number for the fixture, so the helper suits one aircraft per test.
    const std::size_t raised = count - m_uWaves;
    m_uWaves = count;
    return raised;
  }

  TVK::ArmorParameters m_Blast[TVK::CBullet::ARMOR_PARAMETERS] = {};
  SExplosionInfo m_Info;
  std::size_t m_uWaves = 0;
};

TEST_F(PlaneBlastTest, ABlastStrikesTheMappedItemAndRaisesAWave)
{
  CPlane* made = flying();
  ASSERT_NE(made, nullptr);
  // The counter starts at -1, so the first blast brings it to 0 and not to 1.
  EXPECT_EQ(made->getBlastHitCounter(), -1);
  blast(*made, "Ailer_L_0");
  EXPECT_LT(life(*made, 10), 1.0);
  // Item 11 belongs to the right aileron; only the item mapped to the struck convex may lose life.
  EXPECT_EQ(life(*made, 11), 1.0);
  EXPECT_EQ(made->getBlastHitCounter(), 0);
  EXPECT_EQ(waves(*made), 1u);
  EXPECT_TRUE(takeReports().empty());
}

TEST_F(PlaneBlastTest, OnlyANewCentreCountsAnotherBlast)
{
  CPlane* made = flying();
  ASSERT_NE(made, nullptr);
  struct SCase
  {
    double m_Centre[3];
    std::int32_t m_iCounter;
  };
  const double nan = std::nan("");
  // The cases run in this order on one aircraft, each against the centre kept before it. A
  // repeated centre leaves the counter alone, a change of one coordinate by 0.5 raises it, and a
  // centre with a NaN is not counted. The origin counts like any other point.
  const SCase cases[] = {
    {{1.0, 2.0, 3.0}, 0}, {{1.0, 2.0, 3.0}, 0}, {{1.0, 2.0, 3.5}, 1}, {{nan, 2.0, 3.5}, 1}, {{0.0, 0.0, 0.0}, 2},
  };
  for (const SCase& c : cases)
  {
    made->setLastBlastPoint(c.m_Centre);
    EXPECT_EQ(made->getBlastHitCounter(), c.m_iCounter) << c.m_Centre[0] << ", " << c.m_Centre[2];
  }
}

TEST_F(PlaneBlastTest, AnInvulnerableAircraftTakesNothing)
{
  CPlane* made = flying();
  ASSERT_NE(made, nullptr);
  made->setOptionsVulnerable(0.0f);
  // A precondition: the options must have brought the vulnerability down to zero, or the checks
  // below would prove nothing.
  ASSERT_EQ(made->getVulnerable(), 0.0);
  blast(*made, "Ailer_L_0");
  EXPECT_EQ(life(*made, 10), 1.0);
  // The refusal comes before the centre is counted, so the counter still has its starting value.
  EXPECT_EQ(made->getBlastHitCounter(), -1);
  EXPECT_EQ(waves(*made), 0u);
}

TEST_F(PlaneBlastTest, InternalAndPropellerConvexesStrikeNoItem)
{
  CPlane* made = flying();
  ASSERT_NE(made, nullptr);
  // The blasts are close, 0.5 m from the face, so distance cannot be why the items stay whole.
  for (const char* name : {"~ftank01", "Eng0_Blade1", "Eng0_Spin0", "~eng01"})
    blast(*made, name, 0.5);
  EXPECT_EQ(life(*made, 0), 1.0);
  EXPECT_EQ(life(*made, 2), 1.0);
  // The counter moved once: every blast had the same centre.
  EXPECT_EQ(made->getBlastHitCounter(), 0);
  EXPECT_TRUE(takeReports().empty());
}

TEST_F(PlaneBlastTest, ACentreBehindTheFaceStrikesAsFromNoDistance)
{
  CPlane* made = flying();
  ASSERT_NE(made, nullptr);
  // The distance is taken along the face normal. Here it would be -3 m and is held at 0, so the
  // loss equals that of the next blast, which lies on the face itself.
  blast(*made, "Ailer_L_0", -3.0);
  blast(*made, "Ailer_R_0", 0.0);
  blast(*made, "Elev_L_0", 3.0);
  // 5000 × 0.01 over the item strength 500 × its life 0.2, falling to 0 at the radius of 10 m.
  EXPECT_NEAR(life(*made, 10), 0.5, 1e-6);
  EXPECT_EQ(life(*made, 10), life(*made, 11));
  // At 3 m of the 10 m radius the loss is 0.5 × (1 - 3 / 10) = 0.35, which leaves 0.65 of a full
  // life.
  EXPECT_NEAR(life(*made, 12), 0.65, 1e-6);
}

TEST_F(PlaneBlastTest, WithoutArmourParametersOrArgumentsNothingHappens)
{
  CPlane* made = flying();
  ASSERT_NE(made, nullptr);
  SExplosionInfo bare;
  // The charge is given, so the missing armour parameters are the only reason for the blast to be
  // ignored.
  bare.m_fTNTEquivalent = 2.0f;
  blast(*made, "Ailer_L_0", 2.0, &bare);
  const double centre[3] = {0.0, 2.0, 0.0}, point[3] = {};
  const float normal[3] = {0.0f, 1.0f, 0.0f};
  // Each of these three calls lacks one argument: the convex, the normal, then the info. All
  // others are valid, so each check is tested by itself.
  made->applyExplosion(&m_Info, centre, 1, nullptr, point, normal);
  made->applyExplosion(&m_Info, centre, 1, convex(*made, "Ailer_L_0"), point, nullptr);
  made->applyExplosion(nullptr, centre, 1, convex(*made, "Ailer_L_0"), point, normal);
  EXPECT_EQ(life(*made, 10), 1.0);
  // Not even the centre was registered: incomplete input is turned away before any state changes.
  EXPECT_EQ(made->getBlastHitCounter(), -1);
  EXPECT_EQ(waves(*made), 0u);
}
} // namespace
