// The engine, pilot, ordnance and gun queries the AI reads, on aircraft the world made: neutral
// values out of range, the hanging stores counted by holder, the main gun's lead and flight time.
#include "effects/ordnance/AttachedStores.h"
#include "effects/ordnance/Rocket.h"
#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/flightmodel/Pilot.h"
#include "tests/aircraft/systems/GunWorld.h"

#include <cmath>
#include <limits>
#include <string>

using namespace PlaneTest;

namespace
{
// Seconds per payload step: 200 steps cover 4 s and 30 steps cover 0.6 s.
constexpr double STEP = 0.02;
constexpr const char* SC50 = "LuaScripts/WorldObjects/Bombs/SC50.txt";
constexpr const char* RS82 = "LuaScripts/WorldObjects/Rockets/RS82.txt";

// Builds on the gun world and adds real bombs and rockets, so that holders, hung stores and guns
// can be queried on one aircraft.
class PlaneEngineOrdnanceQueriesTest : public GunWorldTest
{
protected:
  // Copies the bundled store folders into the test's root, overwriting files already there, and
  // only then calls load(), so the stores are in place when it runs.
  void SetUp() override
  {
    GunWorldTest::SetUp();
    for (const char* folder : {"Bombs", "Rockets"})
      fs::copy(m_Source / "LuaScripts/WorldObjects" / folder, m_Root / "LuaScripts/WorldObjects" / folder,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    load();
  }

  // An aircraft with its flight model, level at 1000 m and 100 m/s, with the payload variant.
  CPlane* flying(CPlane* made, int variant)
  {
    // A null aircraft or a failed flight model gives null, which the tests stop on with ASSERT_NE.
    // Helpers can therefore pass the result of plane() or make() straight in.
    if (!made || !made->initTVK())
      return nullptr;
    const double position[3] = {0.0, 1000.0, 0.0}, angles[3] = {}, speed[3] = {100.0, 0.0, 0.0}, rotation[3] = {};
    EXPECT_EQ(made->getAeroplane()->setInTheFlight(position, angles, speed, rotation, false), TVK::RESULT_OK);
    // The payload variant is chosen after the flight has started, and the reports of both steps
    // are dropped together.
    made->setPayloadVariant(variant);
    takeReports();
    return made;
  }

  // Holders on sites 20, 21 and 22 (the second with the attach id given) carrying a bomb, a
  // rocket (on a 1 m rail) and a bomb.
  CPlane* threeHolders(int secondSite = 21)
  {
    // One ammunition variant names a store for each of the three holders: bomb, rocket, bomb. It
    // is variant 0, the one flying() is asked for below.
    std::string lines = "[Ammunition 0]\nname = \"Mixed\"\nBomb0 = 0, \"" + std::string(SC50) + "\"\nBomb1 = 1, \"" +
                        RS82 + "\"\nBomb2 = 2, \"" + SC50 + "\"\n[end]\n";
    // The parameter changes only the AttachIdx of the middle holder; the block for site 21 is
    // written either way. Passing 0 thus gives a holder without an attach id on an aircraft that
    // still has all three sites.
    const int sites[3] = {20, secondSite, 22};
    for (int h = 0; h < 3; ++h)
      lines += "[BombHolder " + std::to_string(h) + "]\nAttachIdx = " + std::to_string(sites[h]) +
               (h == 1 ? "\nPushRange = 1, 0, 0" : "") + "\n[end]\n[attach " + std::to_string(20 + h) +
               "]\nposition = 0, -1, " +
               std::to_string(h) + "\n[end]\n";
    // One payload step runs before the aircraft is handed out, so the tests count the stores after
    // it.
    CPlane* made = flying(plane(fighter(lines)), 0);
    if (made)
      made->payloadSimulate(STEP);
    return made;
  }

  // A further store of the path hung on the aircraft's site.
  CAttachedObject* hang(CPlane& made, const char* path, std::int32_t site)
  {
    // The store is attached by site number, not through a holder. That is how a site comes to
    // carry more stores than the single one its holder was loaded with.
    SObjectAttr attr;
    auto* store = dynamic_cast<CAttachedObject*>(m_World.createObject(path, 0, &attr));
    EXPECT_NE(store, nullptr);
    if (store)
    {
      EXPECT_TRUE(made.attachChild(store, site));
    }
    return store;
  }

  // The bundled fighter with its guns loaded, in flight.
  CPlane* gunFighter()
  {
    CPlane* made = flying(make("fighter_a.txt"), 0);
    if (!made)
      return nullptr;
    // The weapon modification is set before the guns are built. The second takeReports() is needed
    // because flying() emptied the list before the guns were set up.
    made->setWeaponMods(1);
    made->initGunsAndAmmunition();
    takeReports();
    return made;
  }

  // A fixed problem: a target 800 m ahead at the same height, crossing towards +z at 50 m/s, with
  // 2000 passed as the first argument. The time is not handed back.
  static bool solve(CPlane& made, double aim[3], double velocity[3])
  {
    const double target[3] = {800.0, 1000.0, 0.0}, targetVelocity[3] = {0.0, 0.0, 50.0};
    // Has to match the 100 m/s along +x that flying() gives the aircraft.
    const float own[3] = {100.0f, 0.0f, 0.0f};
    double time = 0.0;
    return made.calcGunFiringSolution(2000.0f, aim, velocity, target, targetVelocity, nullptr, time, own);
  }
};

TEST_F(PlaneEngineOrdnanceQueriesTest, EngineQueriesOutOfRangeGiveTheirNeutralValues)
{
  CPlane* made = gunFighter();
  ASSERT_NE(made, nullptr);
  // These queries number engines from 1, so 0 and count + 1 are the nearest values outside the
  // range.
  const int count = made->getEnginesCount();
  ASSERT_GE(count, 1);
  for (int engine : {0, count + 1, -3})
  {
    SCOPED_TRACE(engine);
    // The on flag answers -1 here, which keeps "no such engine" apart from 0 for a stopped one.
    EXPECT_EQ(made->getEngineOnFlag(engine), -1);
    EXPECT_EQ(made->getEngineParameter(engine), 0.0f);
    EXPECT_EQ(made->getEngineStartMode(engine), 0u);
    EXPECT_FALSE(made->getEngineAECSFlag(engine));
  }
  // Engine 1 of the query is index 0 of isEngineRunning() and getEngineRecord().
  EXPECT_EQ(made->getEngineOnFlag(1), made->isEngineRunning(0) ? 1 : 0);
  EXPECT_EQ(made->getEngineParameter(1), float(made->getEngineRecord(0).m_dRPM));
  // Without a flight model every control query is neutral.
  CPlane* bare = plane(fighter());
  // initTVK() was not called on this one, so it has no flight model and no pilot to read from.
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->getEngineThrottle(1), 0.0);
  EXPECT_EQ(bare->getControlSystemState(), 0.0);
  EXPECT_EQ(bare->getFlapsCommand(), 0);
  EXPECT_EQ(bare->getFlapsPositionCommand(), 0);
  EXPECT_FALSE(bare->getAirBrakesCommand());
  EXPECT_FALSE(bare->getTailWheelLockCommand());
  EXPECT_FALSE(bare->getAeroplaneFlagA());
  EXPECT_EQ(bare->getPilotFlag15(), 0);
}

TEST_F(PlaneEngineOrdnanceQueriesTest, PilotSwitchGettersReadTheFlightModelPilotsBytes)
{
  CPlane* made = gunFighter();
  ASSERT_NE(made, nullptr);
  using Getter = std::uint8_t (CPlane::*)() const;
  // Pairs each switch index with its getter, so a getter wired to the wrong byte fails under its
  // own index. Indices 12 to 14 are not in the table, and switch 0 is checked separately below.
  const std::pair<int, Getter> getters[] = {
    {1, &CPlane::getPilotFlag1},   {2, &CPlane::getPilotFlag2},   {3, &CPlane::getPilotFlag3},
    {4, &CPlane::getPilotFlag4},   {5, &CPlane::getPilotFlag5},   {6, &CPlane::getPilotFlag6},
    {7, &CPlane::getPilotFlag7},   {8, &CPlane::getPilotFlag8},   {9, &CPlane::getPilotFlag9},
    {10, &CPlane::getPilotFlag10}, {11, &CPlane::getPilotFlag11}, {15, &CPlane::getPilotFlag15},
    {16, &CPlane::getPilotFlag16}, {17, &CPlane::getPilotFlag17}};
  for (const auto& [index, getter] : getters)
  {
    SCOPED_TRACE(index);
    // Off comes last, so the loop leaves every listed switch off. The check of switch 0 below
    // relies on that: switch 4 alone must raise it, and clearing switch 4 must lower it again.
    for (bool on : {true, false})
    {
      made->getPilot()->setSwitch(index, on);
      EXPECT_EQ((made->*getter)(), made->getPilot()->getSwitch(index));
      EXPECT_EQ((made->*getter)() != 0, on);
    }
  }
  // Switch 0 is the or of 1..7.
  made->getPilot()->setSwitch(4, true);
  EXPECT_EQ(made->getPilotFlag0(), 1);
  made->getPilot()->setSwitch(4, false);
  EXPECT_EQ(made->getPilotFlag0(), 0);
}

TEST_F(PlaneEngineOrdnanceQueriesTest, BombsAreCountedByHolderAndRocketsApart)
{
  CPlane* made = threeHolders();
  ASSERT_NE(made, nullptr);
  // The total covers the bombs on sites 20 and 22; the rocket on site 21 appears only in
  // countAttachedOrdnance().
  EXPECT_EQ(made->getAttachedOrdnanceTotal(), 2u);
  EXPECT_EQ(made->countAttachedOrdnance(), 1u);
  // Three bombs on the first point, a pod of three rockets on the second.
  hang(*made, SC50, 20);
  hang(*made, SC50, 20);
  hang(*made, RS82, 21);
  hang(*made, RS82, 21);
  // Two more bombs on site 20 make 2 + 2 = 4, and two more rockets on site 21 make 1 + 2 = 3. Each
  // count ignores the other kind.
  EXPECT_EQ(made->getAttachedOrdnanceTotal(), 4u);
  EXPECT_EQ(made->countAttachedOrdnance(), 3u);
  EXPECT_FALSE(made->hasParachuteCargo());
  // A launched rocket's holder adds nothing once it flies.
  made->setOrdnanceControlEnabled(true);
  ASSERT_EQ(made->getBombHolder(1).m_iStatus, BHS_LOADED);
  const CAttachedObject* rocket = made->getBombHolder(1).m_pObject;
  ASSERT_NE(rocket, nullptr);
  made->launchRocketHolder(1, 0.0f);
  // The rocket first has to run along its rail, so the loop steps until it flies free, for at most
  // 4 s. The assertion after it tells a timeout from success.
  for (int i = 0; i < 200 && !rocket->isInFreeFlight(); ++i)
    made->payloadSimulate(STEP);
  ASSERT_TRUE(rocket->isInFreeFlight());
  // The two rockets hung by hand are still on site 21, yet the count drops to 0: a launched holder
  // takes its whole site out of the count.
  EXPECT_EQ(made->countAttachedOrdnance(), 0u);
  EXPECT_EQ(made->getAttachedOrdnanceTotal(), 4u);
}

TEST_F(PlaneEngineOrdnanceQueriesTest, AHolderWithoutAttachIdEndsTheWalk)
{
  CPlane* made = threeHolders(0);
  ASSERT_NE(made, nullptr);
  // The extra bomb makes a walk that carried on easy to spot: it would count 1 + 2 = 3 bombs
  // instead of 1. The rocket count is 0 because the walk stops at the rocket's own holder.
  hang(*made, SC50, 22);
  EXPECT_EQ(made->getAttachedOrdnanceTotal(), 1u);
  EXPECT_EQ(made->countAttachedOrdnance(), 0u);
}

TEST_F(PlaneEngineOrdnanceQueriesTest, ACargoContainerOrTheInfoFlagMeansParachuteCargo)
{
  CPlane* made = threeHolders();
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(made->hasParachuteCargo());
  hang(*made, "LuaScripts/WorldObjects/Bombs/SupplyContainer.txt", 22);
  EXPECT_TRUE(made->hasParachuteCargo());
  // A fresh aircraft without the container, so the flag alone must bring the answer.
  CPlane* flagged = threeHolders();
  ASSERT_NE(flagged, nullptr);
  flagged->setInfoFlags(0x100);
  EXPECT_TRUE(flagged->hasParachuteCargo());
}

TEST_F(PlaneEngineOrdnanceQueriesTest, TheActiveRecordNeedsOrdnanceControlAndAValidPrediction)
{
  CPlane* made = threeHolders();
  ASSERT_NE(made, nullptr);
  double point[3] = {}, value = -1.0;
  // Bombs are hanging at this point, so the refusal comes from the disabled control alone.
  made->setOrdnanceControlEnabled(false);
  EXPECT_FALSE(made->findActiveOrdnanceRecord(point, value, false));
  made->setOrdnanceControlEnabled(true);
  // The first bomb's drop prediction becomes valid within a few steps.
  for (int i = 0; i < 30 && !made->getBombHolder(0).m_PredictionValid[0]; ++i)
    made->payloadSimulate(STEP);
  ASSERT_TRUE(made->getBombHolder(0).m_PredictionValid[0]);
  // The outputs must equal the first holder's impact point and flight time exactly: they are
  // passed on, not worked out again.
  ASSERT_TRUE(made->findActiveOrdnanceRecord(point, value, false));
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(point[k], made->getBombHolder(0).m_ImpactPoint[k]);
  EXPECT_EQ(value, made->getBombHolder(0).m_dFlightTime);
}

TEST_F(PlaneEngineOrdnanceQueriesTest, TheBlastCounterCountsChangedPointsOnly)
{
  CPlane* made = plane(fighter());
  ASSERT_NE(made, nullptr);
  // The two points differ in z alone, so a change in one component is enough to count.
  const double a[3] = {1.0, 2.0, 3.0}, b[3] = {1.0, 2.0, 4.0};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // y and z repeat those of b, the point stored just before, so only the NaN could make this one
  // count as changed.
  const double withNaN[3] = {nan, 2.0, 4.0};
  made->setLastBlastPoint(a);
  // The count is taken after the first point was set, so the test does not depend on whether that
  // first call counted.
  const std::int32_t first = made->getBlastHitCounter();
  made->setLastBlastPoint(a);
  EXPECT_EQ(made->getBlastHitCounter(), first);
  made->setLastBlastPoint(b);
  EXPECT_EQ(made->getBlastHitCounter(), first + 1);
  // Kept as the original compares: a NaN component counts as equal.
  made->setLastBlastPoint(withNaN);
  EXPECT_EQ(made->getBlastHitCounter(), first + 1);
}

TEST_F(PlaneEngineOrdnanceQueriesTest, IndexedTextsQueueByAttachIdAndEmptyTextsChangeNothing)
{
  CPlane* made = plane(fighter());
  ASSERT_NE(made, nullptr);
  made->setIndexedText(5, "LuaScripts/WorldObjects/Turrets/a.txt");
  made->setIndexedText(5, "");
  made->setIndexedText(5, nullptr);
  made->setIndexedText(2, "LuaScripts/WorldObjects/Turrets/b.txt");
  // Two entries remain: the empty and the null text neither added one nor cleared the text waiting
  // for id 5.
  ASSERT_EQ(made->getPendingAttachments().size(), 2u);
  EXPECT_EQ(made->getPendingAttachments().at(5), "LuaScripts/WorldObjects/Turrets/a.txt");
  made->setIndexedText(5, "LuaScripts/WorldObjects/Turrets/c.txt");
  EXPECT_EQ(made->getPendingAttachments().at(5), "LuaScripts/WorldObjects/Turrets/c.txt");
  // Id 2 was queued after id 5 but comes first, since the entries are ordered by attach id and not
  // by arrival.
  EXPECT_EQ(made->getPendingAttachments().begin()->first, 2);
}

TEST_F(PlaneEngineOrdnanceQueriesTest, StateQueriesReadTheirRecordsAndAbsentEffectsAreZero)
{
  CPlane* made = gunFighter();
  ASSERT_NE(made, nullptr);
  // No effect carries this id, and the query answers 0 instead of failing.
  EXPECT_EQ(made->getFuelSystemEffectIntensity(12345), 0.0f);
  EXPECT_EQ(made->getReFuelState(), made->getRefuelState());
  EXPECT_EQ(made->getReArmState(), made->getRearmState());
  EXPECT_EQ(made->getRePairState(), made->getRepairState());
  EXPECT_EQ(made->getAntiGSuitEffect(), made->isAntiGSuitSupported() ? made->getAntiGSuitPressure() : 0.0);
  int rounds = 0;
  // Adds up the belts directly as an independent check. Empty gun slots and guns without a belt
  // are skipped, and the sum must be above 0 so that the comparison does not pass on 0 == 0.
  for (int g = 0; g < CPlane::MAX_GUNS; ++g)
    if (const TVK::CGun* gun = made->getGun(g).m_pGun.get(); gun && gun->m_pAmmunitionBelt)
      rounds += gun->m_pAmmunitionBelt->m_iRoundsLeft;
  EXPECT_GT(rounds, 0);
  EXPECT_EQ(made->getTotalGunRounds(), rounds);
}

TEST_F(PlaneEngineOrdnanceQueriesTest, TheMainGunAimsAndAnEmptyOneHandsTheAimToTheFirstLoadedGun)
{
  CPlane* made = gunFighter();
  ASSERT_NE(made, nullptr);
  double aim[3] = {}, velocity[3] = {};
  ASSERT_TRUE(solve(*made, aim, velocity));
  // The lead points roughly at the target, the bullet leaves at about its muzzle speed.
  EXPECT_GT(aim[0], 600.0);
  // The target drifts towards +z, so a correct lead has to point to that side as well.
  EXPECT_GT(aim[2], 0.0);
  const double speed = std::hypot(velocity[0], velocity[1], velocity[2]);
  EXPECT_GT(speed, 500.0);
  // Guns 0..2 emptied: gun 0 cannot fire, gun 3 aims for it.
  for (int g = 0; g < 3; ++g)
    made->gunUnLoading(g);
  // Both checks set the scene: the main gun is empty and gun 3 still has rounds, so a solution can
  // only come from another gun standing in.
  ASSERT_EQ(made->getGun(0).m_iRounds, 0);
  ASSERT_GT(made->getGun(3).m_iRounds, 0);
  EXPECT_TRUE(solve(*made, aim, velocity));
  // With every gun empty there is no solution and no muzzle for the main gun's queries.
  for (int g = 3; g < CPlane::MAX_GUNS; ++g)
    made->gunUnLoading(g);
  EXPECT_FALSE(solve(*made, aim, velocity));
  // With no gun left to fire, position and velocity are expected as plain zeros, which callers can
  // recognise.
  const CPlane::SShotParameters shot = made->getMainGunShotParameters();
  for (int k = 0; k < 3; ++k)
    EXPECT_TRUE(shot.m_Position[k] == 0.0 && shot.m_Velocity[k] == 0.0);
}

TEST_F(PlaneEngineOrdnanceQueriesTest, TheFlightTimeWritesTheSecondOutputOnlyWhenItWasSet)
{
  CPlane* made = gunFighter();
  ASSERT_NE(made, nullptr);
  const CPlane::SShotParameters shot = made->getMainGunShotParameters();
  // The muzzle sits close to the aircraft's 1000 m, and the bullet leaves along +x, where the nose
  // points.
  EXPECT_NEAR(shot.m_Position[1], 1000.0, 5.0);
  EXPECT_GT(shot.m_Velocity[0], 500.0);
  // The last argument is read as well as written. Passed as 0 it stays 0; passed as 1 in the
  // second call it receives a speed, while the flight time is the same in both.
  double time = 0.0, kept = 0.0;
  ASSERT_TRUE(made->calcMainGunBulletFlightTime(500.0f, time, kept));
  EXPECT_GT(time, 0.0);
  EXPECT_EQ(kept, 0.0);
  double again = 0.0, speed = 1.0;
  ASSERT_TRUE(made->calcMainGunBulletFlightTime(500.0f, again, speed));
  EXPECT_EQ(again, time);
  EXPECT_GT(speed, 1.0);
  // The bullet has lost speed on its way, so the value lies below the muzzle speed computed from
  // the shot parameters.
  EXPECT_LT(speed, std::hypot(shot.m_Velocity[0], shot.m_Velocity[1], shot.m_Velocity[2]));
}

TEST_F(PlaneEngineOrdnanceQueriesTest, AMuzzleVelocityIsTheGunPointsBulletPlusTheAircraftsOwn)
{
  CPlane* made = gunFighter();
  ASSERT_NE(made, nullptr);
  double velocity[3] = {}, position[3] = {};
  made->calcGunMuzzleVelocity(velocity, 0, 800.0f, position);
  // 800 m/s from the gun plus the aircraft's own 100 m/s along +x gives 900.
  EXPECT_NEAR(velocity[0], 900.0, 1.0);
  EXPECT_NEAR(velocity[1], 0.0, 1.0);
  // The height is the aircraft's 1000 m plus the gun's own offset; in level flight the axes line
  // up, so the offset adds directly.
  EXPECT_NEAR(position[1], 1000.0 + made->getGun(0).m_Coord[1], 0.5);
  // An index outside the gun points gives a still bullet.
  made->calcGunMuzzleVelocity(velocity, CPlane::MAX_GUNS, 800.0f, nullptr);
  // The array still held about 900 from the call above, so the zeros show that it was written. A
  // null position is accepted here too.
  EXPECT_TRUE(velocity[0] == 0.0 && velocity[1] == 0.0 && velocity[2] == 0.0);
}
} // namespace
