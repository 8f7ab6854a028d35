// What a turret answers its controllers before they aim or fire: aiming permission by canopy,
// hatch and gun damage, readiness of the position, the line of fire against its carrier, sights
// and attack distances by target class, and the position accessors.
#include "tests/objects/controllers/ControllerWorld.h"
#include "turrets/Turret.h"
#include "turrets/TurretsMachineGun.h"
#include "vehicles/ObjectTypes.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using namespace SimulationSystem;
using namespace ControllerTest;
namespace fs = std::filesystem;

// One gun section, ending in a newline so that copies can be strung together: two copies in a
// description give the turret guns 0 and 1. The path is that of the gun file SetUp writes.
constexpr const char* TURRET_PERMISSION_GUN = "[TurretsGun]\nGunType = \"LuaScripts/WorldObjects/Guns/TestGun.txt\"\n[end]\n";

// Each test describes its turrets as text, stores every text through add(), then builds objects
// with make() and asks them questions. Drive them by simulate(), update() or direct setters, and
// keep new descriptions ahead of the first make().
class TurretPermissionTest : public ControllerWorldTest
{
protected:
  void registerClasses(CGameObjectFactory& factory) override
  {
    // The name must match the class_name line that add() puts at the head of every description.
    factory.registerCreator("CTurret", new CNetCreator<CTurret>);
  }

  void SetUp() override
  {
    // The base fixture is set up before anything is written. Descriptions name these two files
    // with the prefix LuaScripts/WorldObjects/, which write() is not given.
    ControllerWorldTest::SetUp();
    write("Guns/TestGun.txt", "Name = \"TestGun\"\nGage = 7.92\nShotRate = 600\n");
    write("Bullets/A.txt", "Gage = 7.92\nMass = 0.01\n");
  }

  // The factory catalogues the folder at its first object: every text is written first.
  std::string add(const std::string& text)
  {
    // The running number gives each description its own file, so a later text in the same test
    // cannot overwrite an earlier one. The count restarts at 0 with every test, as GoogleTest
    // builds a fresh fixture.
    const std::string name = "Turret" + std::to_string(m_iCount++) + ".txt";
    write(name, "class_name = CTurret\n" + text);
    return name;
  }

  // Writes and builds in one go, so it suits a test with a single turret. With several, call add()
  // for all of them first and make() afterwards.
  CTurret* turret(const std::string& text) { return make<CTurret>(add(text)); }

  int m_iCount = 0;
};

// The prohibition on an open canopy needs both parts open: hatch 1.0 with canopy 0.04 still allows
// aiming, and so does canopy 0.06 with the hatch at 0.05. The prohibition on a closed canopy goes
// by the canopy value with the hatch left shut.
TEST_F(TurretPermissionTest, AimingFollowsTheCanopyTheHatchAndTheGunsOfThePosition)
{
  struct SCase
  {
    // The permission key under test, put ahead of the keys all rows share. Empty means no
    // restriction.
    const char* m_Keys;
    float m_fCanopy;
    // Hatch steps of 0.02 s at 0.05 each toward open.
    int m_iHatchSteps;
    bool m_bAllowed;
  };
  // The float opening is compared as a double: 0.94 lies below the double 0.94.
  const SCase cases[] = {
    {"NoAimingWhenOpened = 1", 0.06f, 0, true},
    {"NoAimingWhenOpened = 1", 0.06f, 1, true}, // a hatch at 0.05 is not yet open
    {"NoAimingWhenOpened = 1", 0.06f, 2, false},
    {"NoAimingWhenOpened = 1", 0.04f, 20, true},
    {"NoAimingWhenOpened = 1", 0.05f, 20, false}, // the float 0.05 lies above the double
    {"NoAimingWhenOpened = 1", 0.06f, 20, false},
    {"NoAimingWhenClosed = 1", 0.95f, 0, true},
    {"NoAimingWhenClosed = 1", 0.93f, 0, false},
    {"NoAimingWhenClosed = 1", 0.94f, 0, false},
    {"NoAimingWhenClosed = 1", 0.9400001f, 0, true},
    {"", 0.0f, 20, true},
  };
  // Names run parallel to the cases: names[i] belongs to cases[i]. They need a loop of their own
  // because building the first turret must wait for the last file.
  std::vector<std::string> names;
  // With canopytime = 0.4 one step of 0.02 s moves the hatch by 0.02 / 0.4 = 0.05, so two steps
  // reach 0.10 and twenty reach 1.0.
  for (const SCase& c : cases)
    names.push_back(add(std::string(c.m_Keys) + "\nAutoCanopy = 0\ncanopytime = 0.4\n[TurretsPos]\n[end]\n"));
  const std::string gunless = add("");
  for (std::size_t i = 0; i < std::size(cases); ++i)
  {
    const SCase& c = cases[i];
    CTurret* t = make<CTurret>(names[i]);
    ASSERT_NE(t, nullptr);
    // This only asks for the hatch to open; the steps below move it. A row with no steps therefore
    // keeps it shut.
    t->setHatchOpen(true);
    for (int step = 0; step < c.m_iHatchSteps; ++step)
      t->simulate(0.02f);
    // Set after the steps, so the value judged is exactly the row's, whatever simulate() did to
    // the canopy.
    t->setCanopyState(c.m_fCanopy);
    EXPECT_EQ(t->isAimingAllowed(), c.m_bAllowed) << c.m_Keys << " " << c.m_fCanopy << " " << c.m_iHatchSteps;
    EXPECT_EQ(t->allowsCrewAiming(), c.m_bAllowed);
    // Being denied is not enough to be told to stop: these descriptions lack
    // StopIfAimingProhibited, which the next test sets.
    EXPECT_FALSE(t->mustStopAiming());
  }
  // No positions: never.
  CTurret* none = make<CTurret>(gunless);
  EXPECT_FALSE(none->isAimingAllowed());
  EXPECT_FALSE(none->isLineOfFireClear());
}

TEST_F(TurretPermissionTest, DamagedGunsStopAimingAndFiringAndTheDeniedCameraFollows)
{
  const std::string gunless = add("NoAimIfGunsDamaged = 1\n[TurretsPos]\n[end]\n");
  const std::string armed = add("NoAimIfGunsDamaged = 1\nStopIfAimingProhibited = 1\nDenyDisabledTurretCamera = 1\n"
                                "[TurretsPos]\n[end]\n" + std::string(TURRET_PERMISSION_GUN) + TURRET_PERMISSION_GUN);
  // An empty gun list allows aiming, but a turret without guns is never ready.
  CTurret* empty = make<CTurret>(gunless);
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->isAimingAllowed());
  EXPECT_FALSE(empty->isPositionReady());

  CTurret* t = make<CTurret>(armed);
  ASSERT_NE(t, nullptr);
  // Two guns are needed to tell "one destroyed" from "all destroyed".
  ASSERT_EQ(t->getPosGunCount(), 2);
  // With no gun selected, one working gun is enough for readiness. Once a gun is selected, that
  // gun alone decides.
  ASSERT_EQ(t->getSelectedGun(), -1);
  EXPECT_TRUE(t->isAimingAllowed());
  EXPECT_TRUE(t->isPositionReady());
  // Damage of 1.0 counts as destroyed. Gun 1 is intact, so neither answer changes yet.
  t->getGun(0)->setGunDamage(1.0f);
  EXPECT_TRUE(t->isAimingAllowed());
  EXPECT_TRUE(t->isPositionReady());
  // The selected gun destroyed: not ready, though the other still lets the gunner aim.
  t->setSelectedGun(0);
  EXPECT_FALSE(t->isPositionReady());
  t->setSelectedGun(1);
  EXPECT_TRUE(t->isPositionReady());
  // Now no gun is left and aiming is denied. The two other keys of the description turn that
  // denial into an order to stop and a denied camera.
  t->getGun(1)->setGunDamage(1.0f);
  EXPECT_FALSE(t->isAimingAllowed());
  EXPECT_FALSE(t->isPositionReady());
  EXPECT_TRUE(t->mustStopAiming());
  EXPECT_TRUE(t->isTurretCameraDenied());
  // Just under 1.0 the gun works again, and all three answers recover without a simulation step.
  // Gun 0 stays destroyed throughout.
  t->getGun(1)->setGunDamage(0.99f);
  EXPECT_TRUE(t->isAimingAllowed());
  EXPECT_FALSE(t->mustStopAiming());
  EXPECT_FALSE(t->isTurretCameraDenied());
}

TEST_F(TurretPermissionTest, APendingChangeOrAGunnerNotUpAtTheGunIsNotReady)
{
  const std::string two = add("[TurretsPos]\n[end]\n[TurretsPos]\n[end]\n" + std::string(TURRET_PERMISSION_GUN));
  // The gun is the same as above; SeatArg is what gives this position a seat that has to come up
  // first.
  const std::string seated = add("[TurretsPos]\nSeatArg = 3\n[end]\n" + std::string(TURRET_PERMISSION_GUN));
  CTurret* t = make<CTurret>(two);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->isPositionReady());
  // No step follows, so the request stays pending while readiness is asked.
  t->requestPosition(0);
  ASSERT_EQ(t->getPendingPos(), 0);
  EXPECT_FALSE(t->isPositionReady());

  // The seat starts down (1.0), well above 0.01.
  CTurret* s = make<CTurret>(seated);
  ASSERT_NE(s, nullptr);
  // Checks the premise, so that the refusal below can be put down to the seat.
  ASSERT_GT(s->getPositions()[0].m_fSeatValue, 0.01f);
  EXPECT_FALSE(s->isPositionReady());
}

TEST_F(TurretPermissionTest, AttackDistancesGoByTheTargetsClass)
{
  // Three different distances, so each answer shows which key it came from.
  CTurret* t = turret("AttackDistance = 3000\nAttackDistanceTrgGnd = 800\nAttackDistanceTrgAir = 1200\n[TurretsPos]\n[end]\n");
  ASSERT_NE(t, nullptr);
  // The first flag stands for air and the second for ground. Air wins when both are set, and with
  // neither the general AttackDistance applies.
  EXPECT_FLOAT_EQ(t->getAttackDistance(true, true), 1200.0f);
  EXPECT_FLOAT_EQ(t->getAttackDistance(true, false), 1200.0f);
  EXPECT_FLOAT_EQ(t->getAttackDistance(false, true), 800.0f);
  EXPECT_FLOAT_EQ(t->getAttackDistance(false, false), 3000.0f);
  struct SCase
  {
    // A plain integer rather than the enumeration, so that -1 can be passed as well.
    std::int32_t m_iType;
    float m_fDistance;
  };
  const SCase cases[] = {
    {GOT_PLANE, 1200.0f}, {GOT_AEROSTAT, 1200.0f}, {GOT_AIRSHIP, 1200.0f},
    {GOT_VEHICLE, 800.0f}, {GOT_TANK, 800.0f}, {GOT_STATIC_VEHICLE, 800.0f}, {GOT_BOT, 800.0f},
    {GOT_TRACK, 800.0f}, {GOT_PHYS_PLATFORM, 800.0f}, {GOT_SHIP, 800.0f}, {GOT_SUBMARINE, 800.0f},
    {GOT_VEHICLE_TURRET, 3000.0f}, {GOT_NONE, 3000.0f}, {GOT_STATIC, 3000.0f}, {-1, 3000.0f},
  };
  for (const SCase& c : cases)
    EXPECT_FLOAT_EQ(t->getAttackDistanceForType(c.m_iType), c.m_fDistance) << c.m_iType;
}

// The expectations are written as numbers, not enumerator names, so renumbering the types makes
// this test fail even if the code stays consistent with itself.
TEST(ObjectTypeClass, TheTablesOfTheVehicleTypes)
{
  std::vector<std::int32_t> vehicles;
  std::vector<std::int32_t> classes;
  for (std::int32_t type = 0; type <= GOT_WIRE; ++type)
  {
    if (isVehicleObjectType(type))
      vehicles.push_back(type);
    classes.push_back(objectTypeClass(type));
  }
  EXPECT_EQ(vehicles, (std::vector<std::int32_t>{4, 5, 6, 7, 36, 37}));
  // Types not named in the loops below are expected in class 0. Classes reach further than
  // isVehicleObjectType: 9 and 28 have class 1 without being vehicle types.
  std::vector<std::int32_t> expected(std::size_t(GOT_WIRE) + 1, 0);
  for (std::int32_t type : {1, 2, 3})
    expected[std::size_t(type)] = 2;
  for (std::int32_t type : {4, 6, 7, 9, 28, 37})
    expected[std::size_t(type)] = 1;
  for (std::int32_t type : {5, 36})
    expected[std::size_t(type)] = 3;
  EXPECT_EQ(classes, expected);
  EXPECT_EQ(objectTypeClass(1000), OBJECT_CLASS_OTHER);
}

// A sight counts while its group's life is strictly above the number beside it, and one such sight
// is enough.
TEST_F(TurretPermissionTest, SightsAreUsableOnlyAboveTheirThresholds)
{
  const std::string groups = "[dgroup SightA]\nLifeRate = 1\n[end]\n[dgroup SightB]\nLifeRate = 1\n[end]\n"
                             "[dgroup SightC]\nLifeRate = 1\n[end]\n";
  // Undamaged groups have a life of 1, which equals the threshold but does not exceed it, so all
  // three sights fail.
  const std::string atLife = add("[TurretsPos]\n[end]\n[Sights]\nSightDGroup = SightA, 1\nSightDGroup = SightB, 1\n"
                                 "SightDGroup = SightC, 1\n[end]\n" + groups);
  // The name without a group does not count, but neither does it spoil the valid sight after it.
  const std::string below = add("[TurretsPos]\n[end]\n[Sights]\nSightDGroup = missing, 0\nSightDGroup = SightA, 0.4\n"
                                "[end]\n" + groups);
  const std::string missing = add("[TurretsPos]\n[end]\n[Sights]\nSightDGroup = missing, 0\n[end]\n");
  // Without a [Sights] section there is nothing to lose, and the answer is yes.
  const std::string bare = add("[TurretsPos]\n[end]\n");
  EXPECT_FALSE(make<CTurret>(atLife)->isSightUsable());
  CTurret* t = make<CTurret>(below);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->isSightUsable());
  // Life falls from 1 to about 0.4, which is no longer above the threshold of 0.4.
  t->findGroupByName("SightA")->applyDamage(-1, 0.6f);
  EXPECT_FALSE(t->isSightUsable());
  EXPECT_FALSE(make<CTurret>(missing)->isSightUsable());
  EXPECT_TRUE(make<CTurret>(bare)->isSightUsable());
}

TEST_F(TurretPermissionTest, PositionsGunsAimPointsAndCameraLocksByIndex)
{
  // Position 0 has only the kept direction; position 1 has the camera lock, two joints and the
  // gun. The ammunition set leads through gunammunition0 = 1 to the section with 10 rounds.
  const std::string text = add("[TurretsPos]\nKeepUserDirection = 1\n[end]\n[TurretsPos]\nLockTurretCamera = 1\n"
                               "[Joint]\n[end]\n[Joint]\n[end]\n[end]\n[TurretsGun]\nLinkedTurretPos = 1\n"
                               "GunType = \"LuaScripts/WorldObjects/Guns/TestGun.txt\"\n[end]\n[ammunition0]\n"
                               "gunammunition0 = 1\n[end]\n[gunammunition1]\n"
                               "bulletconfig = \"LuaScripts/WorldObjects/Bullets/A.txt\"\nRoundsInMagazine = 10\n[end]\n");
  const std::string none = add("");
  CTurret* t = make<CTurret>(text);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->getPosCount(), 2);
  // Position 1 is current from the start, so the camera lock and gun list checked below are its
  // own.
  ASSERT_EQ(t->getCurrentPosIndex(), 1);
  EXPECT_EQ(t->getPos(1), t->getCurrentPos());
  EXPECT_EQ(t->getPos(2), nullptr);
  EXPECT_EQ(t->getPos(-1), nullptr);
  EXPECT_TRUE(t->isTurretCameraLocked());
  // The current position's gun list.
  EXPECT_EQ(t->getPosGunCount(), 1);
  EXPECT_EQ(t->getPosGun(0), t->getGun(0));
  EXPECT_EQ(t->getPosGun(1), nullptr);
  EXPECT_EQ(t->getPosGun(-1), nullptr);
  CTurretsPos* pos = t->getCurrentPos();
  // Addresses are compared, not values: the accessor must hand out the position's own axis, not a
  // copy.
  EXPECT_EQ(pos->getAxis(0), &pos->getAxes()[0]);
  EXPECT_EQ(pos->getAxis(1), &pos->getAxes()[1]);
  EXPECT_EQ(pos->getAxis(2), nullptr);
  EXPECT_EQ(pos->getAxis(-1), nullptr);
  EXPECT_EQ(&pos->getWorldMatrix(), &pos->m_WorldMatrix);
  // Kept user directions.
  EXPECT_TRUE(t->anyPosKeepsUserDirection());
  EXPECT_FALSE(t->anyPosHasAimPoint());
  // Set on position 0 while 1 is current, so the query has to look through all positions.
  t->getPos(0)->setAimPoint(true);
  EXPECT_TRUE(t->anyPosHasAimPoint());
  t->clearAimPoints();
  EXPECT_FALSE(t->anyPosHasAimPoint());
  // A gun of limited ammunition with no more than the rounds asked for.
  CTurretsGun* gun = t->getGun(0);
  gun->setLimitedAmmo(true);
  const std::int32_t rounds = gun->getRounds(true, gun->getAmmunitionSetIndex());
  ASSERT_EQ(rounds, 10);
  // The second argument is the position, and its guns must hold more than the rounds asked for: 10
  // exceeds 9, but not 10.
  EXPECT_TRUE(t->posGunsHaveRounds(rounds - 1, 1));
  EXPECT_FALSE(t->posGunsHaveRounds(rounds, 1));
  EXPECT_TRUE(t->posGunsHaveRounds(rounds, 0)); // no guns
  // Position 2 does not exist. That gives false, unlike an existing position without guns.
  EXPECT_FALSE(t->posGunsHaveRounds(0, 2));

  CTurret* empty = make<CTurret>(none);
  EXPECT_EQ(empty->getPosCount(), 0);
  EXPECT_EQ(empty->getCurrentPos(), nullptr);
  EXPECT_EQ(empty->getPosGunCount(), 0);
  EXPECT_TRUE(empty->isTurretCameraLocked());
  EXPECT_FALSE(empty->anyPosKeepsUserDirection());
  // Index 0 gave true above for a position without guns; here there is no such position.
  EXPECT_FALSE(empty->posGunsHaveRounds(0, 0));
}
} // namespace

namespace
{
// The line of fire against the carrier, a unit box at the origin: the turret hangs 5 m from it.
class TurretLineOfFireTest : public TurretPermissionTest
{
protected:
  void SetUp() override
  {
    TurretPermissionTest::SetUp();
    fs::create_directories(m_Root / "collision");
    fs::copy_file(sourceData("collision/box.col"), m_Root / "collision/box.col");
    // The [attach 0] section is the place that attachChild() below refers to by index 0.
    const std::string carrier = add("collisionbody = collision/box.col\n[attach 0]\n[end]\n[TurretsPos]\n[end]\n");
    const std::string gunner = add("[TurretsPos]\n[end]\n" + std::string(TURRET_PERMISSION_GUN));
    m_pCarrier = make<CTurret>(carrier);
    m_pTurret = make<CTurret>(gunner);
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use both pointers
    // unchecked.
    ASSERT_TRUE(m_pCarrier && m_pTurret);
    ASSERT_TRUE(m_pCarrier->attachChild(m_pTurret, 0));
    face(1.0);
  }

  // The turret 5 m behind the box along x, its gun along +x (1) or -x (-1).
  void face(double sign)
  {
    Matrix4d local = Matrix4d::identity();
    // Flipping x and z together is a half turn about y. Flipping x alone would mirror the turret.
    local.m[0][0] = sign;
    local.m[2][2] = sign;
    local.m[3][0] = -5.0;
    m_pTurret->setLocalMatrix(local);
    // World matrices are passed down from the carrier, so this has to follow each change of the
    // local one.
    m_pCarrier->propagateWorldMatrix(nullptr);
  }

  // One world step of the turret.
  void step() { m_pTurret->update(0.02); }

  CTurret* m_pCarrier = nullptr;
  CTurret* m_pTurret = nullptr;
};

TEST_F(TurretLineOfFireTest, TheFirstTestIsAtStepElevenAndItsResultIsKeptInBetween)
{
  // Pointing away: clear, but not before the first test.
  face(-1.0);
  for (int i = 1; i <= 10; ++i)
  {
    step();
    EXPECT_FALSE(m_pTurret->isLineOfFireClear()) << i;
  }
  // Until this step the answer was "not clear", although nothing stood in the way: an untested
  // line counts as blocked.
  step();
  ASSERT_EQ(m_pTurret->getUpdateCount(), 11);
  EXPECT_TRUE(m_pTurret->isLineOfFireClear());
  // Turned onto the carrier: the cached answer holds for ten steps, the eleventh sees the box.
  face(1.0);
  for (int i = 12; i <= 21; ++i)
  {
    step();
    EXPECT_TRUE(m_pTurret->isLineOfFireClear()) << i;
  }
  // Step 22, eleven after the first test.
  step();
  EXPECT_FALSE(m_pTurret->isLineOfFireClear());
}

TEST_F(TurretLineOfFireTest, OnlyTheSegmentFromOneAndAHalfToTwentyMetresCounts)
{
  struct SCase
  {
    // Distance from the turret to the box's centre; its faces lie 0.5 m nearer and farther. At 2.1
    // the box covers 1.6 to 2.6 m and blocks, at 0.9 it ends at 1.4 m, short of the segment. At
    // 20.4 it begins at 19.9 m and blocks, at 20.6 only at 20.1 m.
    double m_dBehind;
    bool m_bClear;
  };
  // The box spans 0.5 m either side of the carrier's origin.
  const SCase cases[] = {{5.0, false}, {2.1, false}, {0.9, true}, {20.4, false}, {20.6, true}};
  int steps = 0;
  for (const SCase& c : cases)
  {
    Matrix4d local = Matrix4d::identity();
    local.m[3][0] = -c.m_dBehind;
    m_pTurret->setLocalMatrix(local);
    m_pCarrier->propagateWorldMatrix(nullptr);
    // Eleven steps take in exactly one test, made after the move, so no row reads the answer of
    // the row before.
    for (int i = 0; i < 11; ++i, ++steps)
      step();
    EXPECT_EQ(m_pTurret->isLineOfFireClear(), c.m_bClear) << c.m_dBehind;
  }
  // Without a parent the last result stays, and the count still moves on.
  m_pCarrier->detachChild(m_pTurret);
  for (int i = 0; i < 11; ++i)
    step();
  // This is the clear result of the last row, at 20.6 m.
  EXPECT_TRUE(m_pTurret->isLineOfFireClear());
}
} // namespace
