/*
 * Drives the explosion of an aircraft step by step and counts the debris, fireballs and
 * detonations it leaves in the batch factory. A test sets the explosion flag on the airframe and
 * then calls updateExplosion() by hand: the second call explodes the aircraft, and later ones make
 * it a wreck. Height above the surface, the slope of the path and water below choose one of five
 * kinds. The objects of earlier aircraft stay in the same world, so tests with several aircraft
 * mostly compare counts before and after.
 */
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "effects/ordnance/AttachedStores.h"
#include "interfaces/flightmodel/FuelSystem.h"
#include "interfaces/flightmodel/Randomizer.h"
#include "tests/aircraft/object/PlaneWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace SimulationSystem;

// The index is the kind of explosion: 0 in the air, 1 along the ground, 2 into the ground, 3 along
// the water, 4 into the water. DETONATIONS keeps the same order, so one index checks both tables,
// and they must be changed together.
constexpr const char* DEBRIS[5] = {"LuaScripts\\WorldObjects\\Trash\\ExplosionPlaneAir.txt",
                                   "LuaScripts\\WorldObjects\\Trash\\ExplosionPlaneAlongGnd.txt",
                                   "LuaScripts\\WorldObjects\\Trash\\ExplosionPlaneGnd.txt",
                                   "LuaScripts\\WorldObjects\\Trash\\ExplosionPlaneAlongWtr.txt",
                                   "LuaScripts\\WorldObjects\\Trash\\ExplosionPlaneWtr.txt"};
constexpr const char* FIREBALL = "LuaScripts/WorldObjects/Trash/ExplosionPlaneFireball.txt";
constexpr const char* DETONATIONS[5] = {"LuaScripts/WorldObjects/Explosions/Detonation/PlaneAir.txt",
                                        "LuaScripts/WorldObjects/Explosions/Detonation/PlaneAlongGnd.txt",
                                        "LuaScripts/WorldObjects/Explosions/Detonation/PlaneGnd.txt",
                                        "LuaScripts/WorldObjects/Explosions/Detonation/PlaneAlongWtr.txt",
                                        "LuaScripts/WorldObjects/Explosions/Detonation/PlaneWtr.txt"};
constexpr const char* DETONATION_AIR = DETONATIONS[0];
constexpr const char* TANK_SLOW = "LuaScripts/WorldObjects/Explosions/Detonation/FuelTankGnd.txt";
constexpr const char* TANK_FAST = "LuaScripts/WorldObjects/Explosions/Detonation/FuelTank.txt";

// The aircraft in a world with a batch factory and the shipped explosions and debris.
class PlaneExplosionTest : public PlaneTest::PlaneWorldTest
{
protected:
  void SetUp() override
  {
    PlaneWorldTest::SetUp();
    // The factory's script and the folders below go under m_Root before load(), and the assertion
    // after it makes sure that the world got its factory.
    write("LuaScripts/WorldObjects/BatchFactory.txt", "class_name = CBatchFactory\n");
    for (const char* folder :
         {"LuaScripts/WorldObjects/Trash", "LuaScripts/WorldObjects/Explosions/Detonation", "LuaScripts/WorldObjects/Bombs"})
    {
      // The copy is flat: copy_file throws on a subfolder, and also when the target already
      // exists, so each folder is copied once per test.
      std::filesystem::create_directories(m_Root / folder);
      for (const auto& entry : std::filesystem::directory_iterator(m_Source / folder))
        std::filesystem::copy_file(entry.path(), m_Root / folder / entry.path().filename());
    }
    // A lake 2 m deep east of the field.
    load("  Water = 400 -300 1000 300 2\n");
    ASSERT_NE(m_World.getBatchFactory(), nullptr);
  }

  // Started in the air at the height with the nose (and the path) the angle below the horizon.
  CPlane* flying(double height, double diveDegrees)
  {
    CPlane* made = plane(fighter());
    EXPECT_TRUE(made && made->initTVK());
    made->setStartMode(0);
    // Degrees become radians, and a nose below the horizon is a negative angle: a dive of 30 gives
    // about -0.52.
    made->setMissionAngles(0.0f, 0.0f, float(-diveDegrees * M_PI / 180.0));
    made->setPosition(0.0, height, 0.0);
    // One world step puts the flight model's state on the body.
    made->CPhysicsBody::update(0.02);
    takeReports();
    return made;
  }

  // Started in the air over x at the height above the surface, flown one world frame: the aircraft
  // publishes its dive as its velocity and has sunk about a metre.
  CPlane* diving(double x, double height, double diveDegrees)
  {
    CPlane* made = plane(fighter());
    EXPECT_TRUE(made && made->initTVK());
    made->setStartMode(0);
    made->setMissionAngles(0.0f, 0.0f, float(-diveDegrees * M_PI / 180.0));
    // The extra metre makes up for the sinking in the frame below. A height of 3 starts 4 m above
    // the surface, and the aircraft is then still between 1 and 5 m, where the near-surface kinds
    // apply.
    made->setPosition(x, height + 1.0, 0.0);
    m_World.simulateFrame(0.02f);
    takeReports();
    return made;
  }

  // A script without a handler gives -1, which keeps it apart from a handler that has no objects,
  // 0.
  std::int32_t count(const char* path)
  {
    CBatchHandler* handler = m_World.getBatchFactory()->findHandlerByScript(path);
    return handler ? handler->getObjectCount() : -1;
  }
};

TEST_F(PlaneExplosionTest, TheExplosionFollowsAStepAfterTheFlightModelReportsItAndHidesTheAircraft)
{
  CPlane* made = flying(1000.0, 0.0);
  ASSERT_NE(made, nullptr);
  // Without the flag a step does nothing, so the explosion further down can only come from
  // setExplosion().
  made->updateExplosion(0.02);
  EXPECT_FALSE(made->isExploded());
  made->getAeroplane()->getAirframe().setExplosion();
  // This step only takes note of the flag; the explosion itself waits for the next one.
  made->updateExplosion(0.02);
  EXPECT_FALSE(made->isExploded());
  made->updateExplosion(0.02);
  EXPECT_TRUE(made->isExploded());
  // The explosion of the aircraft marks the tanks as exploded too, which is why the later call for
  // the tanks adds nothing.
  EXPECT_TRUE(made->areTanksExploded());
  for (const auto& r : takeReports())
    ADD_FAILURE() << r.second;
  EXPECT_EQ(count(DEBRIS[0]), 1);
  // The number of fireballs is drawn at random, so only its range can be checked without a seed.
  EXPECT_GE(count(FIREBALL), 2);
  EXPECT_LE(count(FIREBALL), 5);
  EXPECT_EQ(count(DETONATION_AIR), 1);
  EXPECT_FALSE(made->isWrecked());
  // The explosion came at the second step after the flag. Four more make six, and the sixth turns
  // the aircraft into a wreck.
  for (int i = 0; i < 4; ++i)
    made->updateExplosion(0.02);
  EXPECT_TRUE(made->isWrecked());
  // Once only.
  made->explosionAirplane(-1);
  made->explosionFuelTanks(-1);
  EXPECT_EQ(count(DEBRIS[0]), 1);
  EXPECT_EQ(count(DETONATION_AIR), 1);
  EXPECT_EQ(count(TANK_SLOW) + count(TANK_FAST), 0);
}

TEST_F(PlaneExplosionTest, AMomentAfterTheExplosionTheStoreAndTheCrewLeave)
{
  // A fighter with a pilot's seat and one store on a holder.
  CPlane* made = plane(fighter("[attach 0]\n[end]\n[BombHolder 0]\nAttachIdx = 20\n[end]\n[attach 20]\n"
                               "position = 0, -1, 0\n[end]\n[Ammunition 0]\nname = \"One\"\nBomb0 = 0, "
                               "\"LuaScripts/WorldObjects/Bombs/SC50.txt\"\n[end]\n"));
  ASSERT_TRUE(made && made->initTVK());
  made->setStartMode(0);
  made->setPosition(0.0, 1000.0, 0.0);
  made->setPayloadVariant(0);
  // The store is on the holder after this step; choosing the variant comes first.
  made->payloadSimulate(0.02);
  CPhysicsBody* store = made->getBombHolder(0).m_pObject;
  ASSERT_NE(store, nullptr);
  const std::string file = fileName(m_iFiles++);
  write(PLANES + file, "class_name = CBot\n");
  auto* pilot = dynamic_cast<CPhysicsBody*>(m_World.createObject((PLANES + file).c_str(), 0, nullptr));
  // The pilot takes attach point 0, the empty [attach 0] block of the config above, while the
  // store hangs on point 20.
  ASSERT_TRUE(pilot && made->attachChild(pilot, 0));
  const CPhysicsBody* leaving[] = {store, pilot};
  made->getAeroplane()->getAirframe().setExplosion();
  // Five steps are one short of the wreck. Both bodies must still be in place here, or the check
  // after the sixth step would not show when they leave.
  for (int i = 0; i < 5; ++i)
    made->updateExplosion(0.02);
  ASSERT_FALSE(made->isWrecked());
  for (const CPhysicsBody* body : leaving)
    EXPECT_EQ(body->getStateFlag(), 0);
  made->updateExplosion(0.02);
  ASSERT_TRUE(made->isWrecked());
  // The holder lets go of its pointer as the store leaves, so it does not refer to a body that is
  // going away.
  EXPECT_EQ(made->getBombHolder(0).m_pObject, nullptr);
  for (const CPhysicsBody* body : leaving)
    EXPECT_EQ(body->getStateFlag(), 1);
  EXPECT_EQ(made->getStateFlag(), 0) << "the aircraft goes by its own rule";
}

TEST_F(PlaneExplosionTest, TheAirKindThrowsTwoToFiveFireballsByTheDraw)
{
  struct SCase
  {
    // Seeds whose next draw is 0 and 0.99.
    std::uint32_t m_uSeed;
    int m_iFireballs;
  };
  for (const SCase& c : {SCase{634785765u, 2}, SCase{2482375768u, 5}})
  {
    CPlane* made = flying(1000.0, 0.0);
    ASSERT_NE(made, nullptr);
    // The fireballs of the first case are still in the factory when the second runs.
    const std::int32_t before = count(FIREBALL);
    made->getAeroplane()->getAirframe().setExplosion();
    made->updateExplosion(0.02);
    // Seeded after the first step and right before the exploding one, so the number of fireballs
    // takes the first draw. A draw of 0 gives the fewest, 0.99 the most.
    TVK::CRandomizer::instance()->seed(c.m_uSeed);
    made->updateExplosion(0.02);
    EXPECT_EQ(count(FIREBALL) - before, c.m_iFireballs) << c.m_uSeed;
  }
}

TEST_F(PlaneExplosionTest, BelowFiveMetresAGrazingPathExplodesAlongTheGround)
{
  struct SCase
  {
    double m_dHeight;
    double m_dDive;
    int m_iKind;
  };
  // Level flight (or none): the path runs along the ground below 5 m.
  for (const SCase& c : {SCase{3.0, 0.0, 1}, SCase{20.0, 0.0, 0}})
  {
    CPlane* made = flying(c.m_dHeight, c.m_dDive);
    ASSERT_NE(made, nullptr);
    // All five kinds are counted, so the check also finds debris of a wrong kind thrown besides
    // the right one.
    int before[5];
    for (int k = 0; k < 5; ++k)
      before[k] = count(DEBRIS[k]);
    made->getAeroplane()->getAirframe().setExplosion();
    made->updateExplosion(0.02);
    made->updateExplosion(0.02);
    for (int k = 0; k < 5; ++k)
      EXPECT_EQ(count(DEBRIS[k]) - before[k], k == c.m_iKind ? 1 : 0) << c.m_dHeight << " m, " << c.m_dDive << "°, kind " << k;
  }
}

TEST_F(PlaneExplosionTest, NearTheSurfaceTheDiveAndTheWaterChooseTheKind)
{
  struct SCase
  {
    double m_dX;
    // Height of the surface at that x: 0 on the field, 2 on the lake, as given in the Water line
    // of SetUp().
    double m_dSurface;
    double m_dDive;
    int m_iKind;
  };
  // Within 45° of the surface the path runs along it; the lake at x 400..1000 is water.
  for (const SCase& c : {SCase{0.0, 0.0, 30.0, 1}, SCase{0.0, 0.0, 60.0, 2}, SCase{700.0, 2.0, 30.0, 3},
                         SCase{700.0, 2.0, 60.0, 4}})
  {
    SCOPED_TRACE("x " + std::to_string(c.m_dX) + ", dive " + std::to_string(c.m_dDive));
    CPlane* made = diving(c.m_dX, c.m_dSurface + 3.0, c.m_dDive);
    ASSERT_NE(made, nullptr);
    const Vec3f v = made->getWorldVelocity();
    // The slope is worked out again from the velocity the aircraft publishes. With a velocity of
    // zero the angle would be 0, and the steep cases would stop here instead of failing later with
    // the wrong kind.
    ASSERT_NEAR(std::atan2(-v.y, v.x) * 180.0 / M_PI, c.m_dDive, 1.0);
    const double height = made->getWorldPosition().y - c.m_dSurface;
    ASSERT_GT(height, 1.0);
    // From 5 m up the air kind could take over, whatever the dive, so the height is made sure of
    // before the explosion.
    ASSERT_LT(height, 5.0);
    int before[5];
    for (int k = 0; k < 5; ++k)
      before[k] = count(DEBRIS[k]);
    const std::int32_t fireballs = count(FIREBALL);
    made->getAeroplane()->getAirframe().setExplosion();
    made->updateExplosion(0.02);
    made->updateExplosion(0.02);
    for (int k = 0; k < 5; ++k)
      EXPECT_EQ(count(DEBRIS[k]) - before[k], k == c.m_iKind ? 1 : 0) << "kind " << k;
    EXPECT_EQ(count(FIREBALL), fireballs) << "fireballs only in the air";
    // No count from before is needed: each kind comes up in one case only.
    EXPECT_EQ(count(DETONATIONS[c.m_iKind]), 1);
    for (const auto& r : takeReports())
      ADD_FAILURE() << r.second;
  }
}

TEST_F(PlaneExplosionTest, TheTanksBurstByTheFuelAboardAndTheFlight)
{
  CPlane* slow = flying(1.0, 0.0);
  ASSERT_NE(slow, nullptr);
  slow->explosionFuelTanks(7);
  EXPECT_EQ(count(TANK_SLOW), 1);
  EXPECT_EQ(count(TANK_FAST), 0);
  // The burst uses up the fuel, and the second call below must not add another detonation.
  EXPECT_EQ(slow->getAeroplane()->getPointerToFuelSystem()->getFuel(), 0.0);
  slow->explosionFuelTanks(7);
  EXPECT_EQ(count(TANK_SLOW), 1);
  // Only the starting height differs from the first aircraft, 1000 m against 1 m, and it leads to
  // the other detonation script.
  CPlane* fast = flying(1000.0, 0.0);
  ASSERT_NE(fast, nullptr);
  fast->explosionFuelTanks(7);
  EXPECT_EQ(count(TANK_FAST), 1);
}
} // namespace
