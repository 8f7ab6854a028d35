// Items, hits, fire, break-up and the damage state a network image takes over, on the shipped
// types through the real aeroplane.
#include "FlightFixture.h"

#include "interfaces/flightmodel/Randomizer.h"
#include "tests/interfaces/common/TempDir.h"

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace flighttest
{
namespace
{
// Item indices of fighter_a.
constexpr int BASE = 0;
// The base item is 0 and is never broken off, so index 0 is free to mean "nothing" where an item
// number is returned. The others can become debris.
constexpr int TAIL = 1;
constexpr int WING_L = 2;
constexpr int WING_L_OUT = 3;
constexpr int WING_R = 4;
constexpr int WING_R_OUT = 5;
constexpr int REAR_FUSELAGE = 16;

SUnitPart unitPart(const CAeroplane& plane, int item, int part)
{
  SUnitPart out;
  out.m_iItem = item;
  out.m_iPart = part;
  // The name is filled in only for a valid index. Tests for bad indices can then build a part for
  // item 28 or -1 without reading past the item list.
  if (item >= 0 && item < plane.getNumItems())
    out.m_ConvexName.setName(plane.getPointersToItems()[item]->getName());
  return out;
}

// Makes a hit carrying two damage figures. The armoured flag decides which one counts: bullet(300,
// 100) takes 100, while the same hit without the flag would take 300.
SDirectHitToArmored bullet(double bare, double armored, bool isArmored = true)
{
  SDirectHitToArmored hit;
  hit.m_iAttacker = 7;
  hit.m_dCalibre = 12.7;
  hit.m_dDamage = bare;
  hit.m_dArmoredDamage = armored;
  hit.m_bArmored = isArmored;
  return hit;
}

std::vector<bool> existing(const CAeroplane& plane)
{
  // Copying the flags into a vector lets two aeroplanes, or an aeroplane and a literal, be
  // compared in one check.
  return std::vector<bool>(plane.getExistsItems(), plane.getExistsItems() + plane.getNumItems());
}

// Breaks off everything the aeroplane offers; answers the items named, in order.
std::vector<int> breakUp(CAeroplane& plane)
{
  std::vector<int> named;
  // The loop ends at 0, which means no part is waiting. It relies on disconnectPart() taking the
  // part off the waiting list; otherwise the same number would come back for ever.
  while (const int n = plane.getPartNumberForDisconnect())
  {
    SDebris debris;
    EXPECT_EQ(plane.disconnectPart(n, debris), RESULT_OK);
    named.push_back(n);
  }
  return named;
}
} // namespace

// Adds a fixed random sequence to the flight fixture. The shared randomizer is seeded after the
// base set-up and closed before the base tear-down, so each test draws the same numbers whichever
// tests ran before it.
class DamageTest : public FlightFixture
{
protected:
  void SetUp() override
  {
    FlightFixture::SetUp();
    CRandomizer::instance()->seed(12345);
  }
  // The shared randomizer goes with the test, as other tests expect a fresh one.
  void TearDown() override
  {
    CRandomizer::closeInstance();
    FlightFixture::TearDown();
  }
};

TEST_F(DamageTest, AMalformedItemDamageRowLeavesTheTypeOut)
{
  struct SCase
  {
    const char* m_szFrom;
    const char* m_szTo;
    // The line in the file that the report must name. The replacements contain no line break, so
    // the edit leaves the numbering as it was.
    int m_iLine;
  };
  // The base item never breaks off; a fire cannot spread to its own item; shares are 0..1.
  const SCase cases[] = {{"ItemDamage = 0, 0,", "ItemDamage = 0, 1,", 63},
                         {"0.1, 40, 0, 0.02", "0.1, 40, 2, 0.02", 65},
                         {"ItemDamage = 2, 1, 0.30", "ItemDamage = 2, 1, 1.30", 65},
                         {"ItemDamage = 1, 1, 0.0, 0.0, 0, -1, 0", "ItemDamage = 1, 1, 0.0, 0.0, 0, -1", 64},
                         {"ItemDamage = 1, 1,", "ItemDamage = 28, 1,", 64}};
  for (const SCase& c : cases)
  {
    CTempDir dir;
    for (const char* name : {"PlaneTypes.txt", "fighter_a.txt", "bomber_a.txt", "twin_a.txt", "biplane_a.txt", "drone_a.txt"})
    {
      // Binary mode keeps the line ends as they are in the shipped file, so the copy differs from
      // it only by the edit below.
      std::ifstream in(sourceFile(std::string("data/FlightModels/") + name), std::ios::binary);
      std::stringstream buffer;
      buffer << in.rdbuf();
      std::string text = buffer.str();
      if (std::strcmp(name, "fighter_a.txt") == 0)
      {
        const std::size_t at = text.find(c.m_szFrom);
        // If the data file is reworded, the test stops here; loading an unedited copy would prove
        // nothing about malformed rows.
        ASSERT_NE(at, std::string::npos) << c.m_szFrom;
        text.replace(at, std::strlen(c.m_szFrom), c.m_szTo);
      }
      dir.write(std::string("FlightModels/") + name, text);
    }
    CDebugInfo::clearReports();
    // Five type files are copied and one is spoilt, so four types load. The bad row costs only its
    // own type, which then answers 0, the number for an unknown name.
    EXPECT_EQ(CAeroplane::loadPlaneTypes(dir.file("FlightModels/PlaneTypes.txt").c_str()), 4) << c.m_szTo;
    EXPECT_EQ(CAeroplane::getPlaneType("fighter_a"), 0);
    // The reports were cleared before the load, so this counts that load alone. It also guards the
    // access to the first report below.
    ASSERT_EQ(CDebugInfo::getReports().size(), 1u);
    EXPECT_EQ(CDebugInfo::getReports()[0].m_sText,
              dir.file("FlightModels/fighter_a.txt") + ": malformed key \"ItemDamage\" on line " + std::to_string(c.m_iLine));
  }
}

TEST_F(DamageTest, ItemsComeFromTheDataWithTheirPartsAndFrames)
{
  auto plane = make("fighter_a");
  ASSERT_TRUE(plane);
  placeLevel(*plane, 1000.0, 120.0);
  ASSERT_EQ(plane->getNumItems(), 28);
  EXPECT_EQ(plane->getPointerToBaseItem(), plane->getPointersToItems()[0]);
  EXPECT_STREQ(plane->getPointerToBaseItem()->getName(), "Fuse_Ctl_0");
  EXPECT_EQ(existing(*plane), std::vector<bool>(28, true));
  const CItem& wing = *plane->getPointersToItems()[WING_L];
  EXPECT_EQ(wing.getParent(), BASE);
  ASSERT_EQ(wing.getParts().size(), 2u);
  EXPECT_STREQ(wing.getParts()[1].m_ConvexName.getName(), "~ftank01");
  // The part's stored number matches its place in the list, which lets a hit address a part by
  // index.
  EXPECT_EQ(wing.getParts()[1].m_iPart, 1);
  // The item's origin in the world is the body's point at the item's position.
  const CVector3D expected = plane->getDynamicBody().calcPosition_bcsByPosition_ocs(CVector3D(0.0, -0.5, -2.2));
  // The zero vector is the item's own origin, so this must give the item's place in the world.
  // Turning the result back into item coordinates has to return to zero.
  const CVector3D at = wing.calcPosition_wcsByPosition_ics(CVector3D());
  EXPECT_NEAR(at.x, expected.x, 1e-9);
  EXPECT_NEAR(at.y, expected.y, 1e-9);
  EXPECT_NEAR(at.z, expected.z, 1e-9);
  const CVector3D back = wing.calcPosition_icsByPosition_wcs(at);
  EXPECT_NEAR(back.length(), 0.0, 1e-9);
  // The mass shares of the shipped type add up to the whole aircraft.
  double shares = 0.0;
  for (int i = 0; i < plane->getNumItems(); ++i)
    shares += plane->getPointersToItems()[i]->getMassShare();
  EXPECT_NEAR(shares, 1.0, 1e-3);
}

TEST_F(DamageTest, HitsTakeLifeByTheRecordsDamage)
{
  struct SCase
  {
    const char* m_szName;
    double m_dVulnerable;
    SDirectHitToArmored m_Hit;
    double m_dLife;
  };
  // The left wing item's data life is 0.8: 500 × 0.8 damage destroys it.
  const SCase cases[] = {
    {"through the armour", 1.0, bullet(300.0, 100.0), 1.0 - 100.0 / 400.0},
    {"bare without the armour flag", 1.0, bullet(100.0, 0.0, false), 1.0 - 100.0 / 400.0},
    {"half vulnerable", 0.5, bullet(300.0, 100.0), 1.0 - 50.0 / 400.0},
    {"invulnerable", 0.0, bullet(300.0, 100.0), 1.0},
    {"more than the life", 1.0, bullet(900.0, 900.0), 0.0},
  };
  for (const SCase& c : cases)
  {
    // Every case gets a new aeroplane, as damage adds up and the expected lives all start from
    // 1.0.
    auto plane = make("fighter_a");
    // The factor scales the damage before it is taken from the life: 0.5 × 100 = 50, and 50 / 400
    // leaves 0.875. At 0.0 the hit still answers RESULT_OK but takes nothing.
    plane->setVulnerable(c.m_dVulnerable);
    plane->setDamageable(0.0);
    EXPECT_EQ(plane->directHit(unitPart(*plane, WING_L, 0), c.m_Hit), RESULT_OK) << c.m_szName;
    EXPECT_NEAR(plane->getPointersToItems()[WING_L]->getLife(), c.m_dLife, 1e-12) << c.m_szName;
  }
}

TEST_F(DamageTest, AnExplosionTakesTheBlastAndEveryFragment)
{
  auto plane = make("fighter_a");
  plane->setDamageable(0.0);
  SExplosionHitToArmored blast;
  blast.m_iCount = 1;
  blast.m_dBlastDamageProtected = 20.0;
  blast.m_dFragmentDamageProtected = 10.0;
  // The fragment damage counts once for each hit: 20 + 3 × 10 = 50, which leaves 1 - 50 / 400 =
  // 0.875.
  blast.m_iFragmentHits = 3;
  ASSERT_EQ(plane->explosionHit(unitPart(*plane, WING_R, 0), blast), RESULT_OK);
  EXPECT_NEAR(plane->getPointersToItems()[WING_R]->getLife(), 1.0 - 50.0 / 400.0, 1e-12);
  // At a steel density of 7850 kg/m³, 0.00785 kg is a cube of 1 cm. A convex body's mean projected
  // area is a quarter of its surface: 6 cm² / 4 = 1.5 cm², or 1.5e-4 m².
  EXPECT_NEAR(CDamageModel::getSteelFragmentProjectionArea(0.00785), 1.5e-4, 1e-12);
  EXPECT_EQ(CDamageModel::getSteelFragmentProjectionArea(0.0), 0.0);
}

TEST_F(DamageTest, IndicesOutOfRangeAreReportedAndWriteNothing)
{
  auto plane = make("fighter_a");
  struct SCase
  {
    int m_iItem, m_iPart;
    RESULT m_Result;
    const char* m_szText;
  };
  // Items are tried just past each end of 0 to 27, and a part just past the wing's two. The texts
  // are compared whole, so a change to the wording of a report has to be made here too.
  const SCase cases[] = {
    {28, 0, RESULT_OUT_OF_RANGE,
     "The Item Idx is out of range: [0...27]!\nitem = 28\n\nAirplane model name: \"Fighter A\""},
    {-1, 0, RESULT_OUT_OF_RANGE,
     "The Item Idx is out of range: [0...27]!\nitem = -1\n\nAirplane model name: \"Fighter A\""},
    {WING_L, 2, RESULT_OUT_OF_RANGE, "The part is out of range: [0...1]!\nitem = 2, part = 2"},
  };
  for (const SCase& c : cases)
  {
    CDebugInfo::clearReports();
    EXPECT_EQ(plane->directHit(unitPart(*plane, c.m_iItem, c.m_iPart), bullet(900.0, 900.0)), c.m_Result);
    ASSERT_EQ(CDebugInfo::getReports().size(), 1u);
    EXPECT_EQ(CDebugInfo::getReports()[0].m_sText, c.m_szText);
  }
  // The damage of 900 would have destroyed any item it reached, so full life everywhere shows that
  // nothing was written.
  for (int i = 0; i < plane->getNumItems(); ++i)
    EXPECT_EQ(plane->getPointersToItems()[i]->getLife(), 1.0);
}

TEST_F(DamageTest, SystemsOnTheItemTakeTheirShare)
{
  auto plane = make("fighter_a");
  plane->setDamageable(0.0);
  // The base item carries the engine and the fuselage tank.
  ASSERT_EQ(plane->directHit(unitPart(*plane, BASE, 16), bullet(200.0, 200.0)), RESULT_OK);
  // The engine takes the same 200 as the item it sits on, against a strength of 400, so half its
  // life is left.
  EXPECT_NEAR(plane->getPointerToEngine(1)->getDamageModel().getLife(), 1.0 - 200.0 / 400.0, 1e-12);
  EXPECT_NEAR(plane->getPointerToFuelSystem()->getFuelLeak(), CAirframe::TANK_HOLE_LEAK, 1e-12);
  // A wheel's leg item takes its post with it.
  const int leftLeg = 19;
  ASSERT_EQ(plane->directHit(unitPart(*plane, leftLeg, 0), bullet(200.0, 200.0)), RESULT_OK);
  EXPECT_NEAR(plane->getPointerToLandingGear()->getPointerToGearPost(0)->getLife(), 0.5, 1e-12);
}

TEST_F(DamageTest, ABurstOnTheLeftWingBreaksItOffAndRollsTheAircraftLeft)
{
  struct SCase
  {
    int m_iItem;
    double m_dRollSign;
  };
  // The same burst is flown on both sides. The sign turns the expected roll towards the lost wing:
  // negative to the left, positive to the right.
  for (const SCase c : {SCase{WING_L, -1.0}, SCase{WING_R, 1.0}})
  {
    auto plane = make("fighter_a");
    plane->setDamageable(0.0);
    placeLevel(*plane, 2000.0, 120.0);
    fly(*plane, 0.5);
    const double mass = plane->getMass();
    // Three hits of 100 leave a quarter of the life, and the wing must not be offered yet. The
    // fourth takes the last 0.25, and only then is the item number returned.
    for (int shot = 0; shot < 3; ++shot)
      plane->directHit(unitPart(*plane, c.m_iItem, 0), bullet(100.0, 100.0));
    EXPECT_NEAR(plane->getPointersToItems()[c.m_iItem]->getLife(), 0.25, 1e-12);
    EXPECT_EQ(plane->getPartNumberForDisconnect(), 0);
    plane->directHit(unitPart(*plane, c.m_iItem, 0), bullet(100.0, 100.0));
    ASSERT_EQ(plane->getPartNumberForDisconnect(), c.m_iItem);
    SDebris debris;
    ASSERT_EQ(plane->disconnectPart(c.m_iItem, debris), RESULT_OK);
    // The debris refers to the aeroplane's own item object and not to a copy, so what is done
    // through the debris shows on the aeroplane as well.
    EXPECT_EQ(debris.getCurrentItem(), plane->getPointersToItems()[c.m_iItem]);
    // The wing takes its outer panel, aileron, flap and gear leg with it.
    std::set<int> gone;
    for (int i = 0; i < plane->getNumItems(); ++i)
      if (!plane->getExistsItems()[i])
        gone.insert(i);
    const std::set<int> expected =
      c.m_iItem == WING_L ? std::set<int>{2, 3, 10, 14, 19, 21, 23} : std::set<int>{4, 5, 11, 15, 20, 22, 24};
    EXPECT_EQ(gone, expected);
    double lost = 0.0;
    for (int i : expected)
      lost += plane->getPointersToItems()[i]->getMassShare();
    EXPECT_NEAR(debris.m_dMass, lost * 4175.0, 1e-6);
    // The mass is compared right after the break-off, before the next step, so fuel burnt in
    // flight does not enter. 4175 is the mass that the shares are fractions of.
    EXPECT_NEAR(plane->getMass(), mass - lost * 4175.0, 1e-6);
    // The items that went with the wing are not offered again one by one; a single call removes
    // the whole branch.
    EXPECT_EQ(plane->getPartNumberForDisconnect(), 0);
    // The vertical speed is taken before the half second of flight, so that the loss of lift is
    // measured against this moment and not against zero.
    const double climb = plane->getDynamicBody().getVerticalSpeed();
    fly(*plane, 0.5);
    EXPECT_GT(c.m_dRollSign * plane->getDynamicBody().getRotationSpeed_ocs().x, 0.3);
    EXPECT_LT(plane->getDynamicBody().getVerticalSpeed(), climb - 1.0);
  }
}

TEST_F(DamageTest, AnEngineFireStopsTheEngineAndBurnsOutOrSpreadsToTheWingTank)
{
  int spread = 0, burntOut = 0;
  // Spreading is a matter of chance, so twenty seeds are flown. Any one flight may end either way;
  // the counters after the loop make sure that both ends were seen.
  for (std::uint32_t seed = 1; seed <= 20; ++seed)
  {
    CRandomizer::instance()->seed(seed);
    auto plane = make("fighter_a");
    placeLevel(*plane, 2000.0, 120.0);
    plane->getPointerToBaseItem()->getDamageModel().setFire(1.0);
    // Setting the fire does not write the draw argument. It still reads 0 here and follows once
    // the aeroplane has been stepped.
    EXPECT_EQ(plane->getDrawArgument(CAirframe::ITEM_FIRE_ARGUMENT), 0.0f);
    fly(*plane, 6.0);
    EXPECT_FALSE(plane->getPointerToEngine(1)->getState()) << seed;
    EXPECT_GT(plane->getDamageModel().getFire(), 0.0);
    EXPECT_GT(plane->getDrawArgument(CAirframe::ITEM_FIRE_ARGUMENT), 0.0f);
    // This brings the flight to 20.5 s. By then a fire may be found on the base item or the left
    // wing, but on no other item.
    fly(*plane, 14.5);
    for (int i = 0; i < plane->getNumItems(); ++i)
      if (i != WING_L && i != BASE)
      {
        EXPECT_EQ(plane->getPointersToItems()[i]->getFire(), 0.0) << seed << " item " << i;
      }
    // Without the wing's fire to spread back, the engine's has burnt out.
    const bool wingBurns = plane->getPointersToItems()[WING_L]->getFire() > 0.0;
    if (!wingBurns)
    {
      EXPECT_EQ(plane->getPointerToBaseItem()->getFire(), 0.0) << seed;
    }
    spread += wingBurns;
    burntOut += !wingBurns;
  }
  EXPECT_GT(spread, 0);
  EXPECT_GT(burntOut, 0);
}

TEST_F(DamageTest, TheSameHitsAndSeedGiveTheSameFiresAndBreakUp)
{
  auto run = [&](std::uint32_t seed) {
    // The seed is set before the aeroplane is made, so random draws during construction would
    // repeat as well.
    CRandomizer::instance()->seed(seed);
    auto plane = make("fighter_a");
    placeLevel(*plane, 2000.0, 120.0);
    std::vector<double> trace;
    for (int shot = 0; shot < 12; ++shot)
    {
      // Odd shots go to the base item and even ones to the left wing, with 0.2 s of flight between
      // them so that fires can develop and parts can come off.
      plane->directHit(unitPart(*plane, shot % 2 ? BASE : WING_L, 0), bullet(60.0, 60.0));
      fly(*plane, 0.2);
      for (int n : breakUp(*plane))
        trace.push_back(-n);
    }
    for (int i = 0; i < plane->getNumItems(); ++i)
      trace.push_back(plane->getPointersToItems()[i]->getFire()), trace.push_back(plane->getExistsItems()[i]);
    return trace;
  };
  // The traces are compared exactly, without a tolerance: the same seed must give the same numbers
  // to the last bit.
  EXPECT_EQ(run(99), run(99));
}

TEST_F(DamageTest, TheMissionsDamageLevels)
{
  struct SCase
  {
    int m_iLevel;
    RESULT m_Result;
    double m_dItemLife;
    double m_dAircraftLife;
  };
  // Levels 1 and 2 lower the items and the aircraft alike. Level 3 takes the aircraft's life and
  // destroys the engine but leaves the wing item whole. Levels 0 and 4 are refused and change
  // nothing.
  const SCase cases[] = {{1, RESULT_OK, 0.7, 0.7}, {2, RESULT_OK, 0.3, 0.3}, {3, RESULT_OK, 1.0, 0.0},
                         {0, RESULT_OUT_OF_RANGE, 1.0, 1.0}, {4, RESULT_OUT_OF_RANGE, 1.0, 1.0}};
  for (const SCase& c : cases)
  {
    auto plane = make("fighter_a");
    EXPECT_EQ(plane->setDamageLevel(c.m_iLevel), c.m_Result) << c.m_iLevel;
    EXPECT_NEAR(plane->getPointersToItems()[WING_L]->getLife(), c.m_dItemLife, 1e-12) << c.m_iLevel;
    EXPECT_NEAR(plane->getLife(), c.m_dAircraftLife, 1e-9) << c.m_iLevel;
    EXPECT_EQ(plane->getPointerToEngine(1)->getDamageModel().isDestroyed(), c.m_iLevel == 3);
  }
}

TEST_F(DamageTest, CockpitZonesTakeEnergyAndRepair)
{
  auto plane = make("fighter_a");
  EXPECT_EQ(plane->addCockpitDamage(1, 40.0), RESULT_OK);
  // The energies add up to 120, which is more than a zone can take, so the damage stays at its
  // limit of 1.0.
  EXPECT_EQ(plane->addCockpitDamage(1, 80.0), RESULT_OK);
  EXPECT_EQ(plane->getAirframe().getCockpitDamage(1), 1.0);
  // COCKPIT_ZONES is the number of zones, and so the first index that is out of range.
  EXPECT_EQ(plane->addCockpitDamage(CAirframe::COCKPIT_ZONES, 10.0), RESULT_OUT_OF_RANGE);
  EXPECT_TRUE(plane->getAirframe().isNeedToRepairCockpit());
  plane->getAirframe().repairCockpit(0.5);
  EXPECT_EQ(plane->getAirframe().getCockpitDamage(1), 0.5);
  plane->getAirframe().repairCockpit(1.0);
  EXPECT_FALSE(plane->getAirframe().isNeedToRepairCockpit());
}

TEST_F(DamageTest, RepairPutsLostPartsBackOnce)
{
  auto plane = make("fighter_a");
  plane->setDamageable(0.0);
  const double mass = plane->getMass();
  plane->directHit(unitPart(*plane, WING_R_OUT, 0), bullet(900.0, 900.0));
  // The outer panel has nothing further out that would be offered, and the wing itself stays on,
  // so it is the only number returned.
  EXPECT_EQ(breakUp(*plane), std::vector<int>{WING_R_OUT});
  EXPECT_TRUE(plane->getAirframe().isNeedToRepairStructuralFrame());
  EXPECT_TRUE(plane->getPointersToItems()[WING_R_OUT]->isNeedToRepairStructuralFrame());
  EXPECT_LT(plane->getMass(), mass);
  plane->getAirframe().repairStructuralFrame(1.0);
  EXPECT_EQ(existing(*plane), std::vector<bool>(28, true));
  EXPECT_TRUE(plane->isReConnectedParts());
  // Asking clears the flag. The first caller learns that parts were put back and the second is
  // told no, so a user of this must act on the first answer.
  EXPECT_FALSE(plane->isReConnectedParts());
  EXPECT_FALSE(plane->getAirframe().isNeedToRepairStructuralFrame());
  fly(*plane, 0.02);
  EXPECT_NEAR(plane->getMass(), mass, 1e-6);
}

TEST_F(DamageTest, ExternalForcesActForOneStepAtTheItem)
{
  auto plane = make("fighter_a");
  placeLevel(*plane, 2000.0, 120.0);
  // A twin without the force is flown step for step beside the first aeroplane. Taking its roll
  // rate away leaves only what the force did.
  auto reference = make("fighter_a");
  placeLevel(*reference, 2000.0, 120.0);
  // Lifting the left outer panel rolls the aircraft right.
  ASSERT_EQ(plane->getPointersToItems()[WING_L_OUT]->setExternalForce_ocs(CVector3D(0.0, 20000.0, 0.0)), RESULT_OK);
  ASSERT_EQ(plane->simulate(0.02), RESULT_OK);
  ASSERT_EQ(reference->simulate(0.02), RESULT_OK);
  const double kick = plane->getDynamicBody().getRotationSpeed_ocs().x - reference->getDynamicBody().getRotationSpeed_ocs().x;
  EXPECT_GT(kick, 0.0);
  ASSERT_EQ(plane->simulate(0.02), RESULT_OK);
  ASSERT_EQ(reference->simulate(0.02), RESULT_OK);
  const double after = plane->getDynamicBody().getRotationSpeed_ocs().x - reference->getDynamicBody().getRotationSpeed_ocs().x;
  // The force has to be gone after its one step. Acting again, it would roughly double the
  // difference in roll rate; the 5 % only leaves room for the aerodynamics.
  EXPECT_LT(after, kick * 1.05);
  EXPECT_EQ(plane->getPointersToItems()[WING_L_OUT]->setExternalForce_ocs(CVector3D(std::nan(""), 0.0, 0.0)),
            RESULT_BAD_INPUT);
}

// The tail (a quarter of the mass, most of the turning inertia) breaks off a fighter resting on
// its wheels; the tail wheel and the fin's ground point go with it.
TEST_F(DamageTest, AFighterThatLosesItsTailOnTheGroundSettlesOnWhatIsLeft)
{
  auto plane = make("fighter_a");
  plane->setDamageable(0.0);
  const double at[3] = {0.0, 1.6, 0.0};
  ASSERT_EQ(plane->setOnTheGround(at, 0.0, 12.0 * g_DegToRad, 0), RESULT_OK);
  plane->setControl(CONTROL_BRAKES, 1.0);
  // Two seconds on the brakes let the fighter settle on its wheels, so the motion measured later
  // comes from losing the tail.
  fly(*plane, 2.0);
  plane->directHit(unitPart(*plane, TAIL, 0), bullet(900.0, 900.0));
  ASSERT_EQ(plane->getPartNumberForDisconnect(), TAIL);
  SDebris debris;
  ASSERT_EQ(plane->disconnectPart(TAIL, debris), RESULT_OK);
  double fastest = 0.0, spin = 0.0;
  // The peaks are recorded throughout the five seconds, because a short, violent kick could have
  // died away by the end.
  fly(*plane, 5.0, [&](double) {
    fastest = std::max(fastest, plane->getDynamicBody().getSpeed_bcs().length());
    spin = std::max(spin, plane->getDynamicBody().getRotationSpeed_bcs().length());
  });
  // It tips back onto its stump. The ground pushed on the fin it no longer had, 8 m aft, against
  // the little inertia left: the wreck was thrown off at 900 m/s, spinning at 18,000 rad/s.
  EXPECT_LT(spin, 8.0);
  EXPECT_LT(fastest, 3.0);
  EXPECT_LT(position(*plane).y, 1.6);
  // Contact points of lost items must drop out: a point that still touches the ground has to
  // belong to an item that exists.
  for (const SContactPoint& point : plane->getGroundContact().getContactPoints())
    if (point.m_bContact)
    {
      EXPECT_TRUE(plane->getExistsItems()[point.m_iItem]) << point.m_iItem;
    }
}

// The tail's items, as point masses far aft, would take more yaw and pitch inertia than the whole
// type has: what breaks off takes its share of the type's inertia. The wreck keeps most of its roll
// inertia and about a quarter of its yaw inertia (it sat at the 5 % floor); the tail carries nearly
// all of the pitch inertia, which keeps the floor.
TEST_F(DamageTest, ALostTailTakesItsShareOfTheInertia)
{
  auto plane = make("fighter_a");
  plane->setDamageable(0.0);
  placeLevel(*plane, 2000.0, 120.0);
  const CDynamicBody& body = plane->getDynamicBody();
  // The values are copied out because the body is held by reference and will show the new inertia
  // after the break-off.
  const double before[3] = {body.getInertiaX(), body.getInertiaY(), body.getInertiaZ()};
  plane->directHit(unitPart(*plane, TAIL, 0), bullet(900.0, 900.0));
  ASSERT_EQ(plane->getPartNumberForDisconnect(), TAIL);
  SDebris debris;
  ASSERT_EQ(plane->disconnectPart(TAIL, debris), RESULT_OK);
  const double after[3] = {body.getInertiaX(), body.getInertiaY(), body.getInertiaZ()};
  EXPECT_GT(after[0], 0.9 * before[0]);
  EXPECT_GT(after[1], 0.2 * before[1]);
  EXPECT_LT(after[1], 0.4 * before[1]);
  // The pitch inertia ends exactly on its floor, 5 % of the value before, so no margin is needed
  // here.
  EXPECT_DOUBLE_EQ(after[2], 0.05 * before[2]);
}

TEST_F(DamageTest, AFragmentFliesWithTheDebrisItems)
{
  auto plane = make("fighter_a");
  plane->setDamageable(0.0);
  placeLevel(*plane, 2000.0, 120.0);
  plane->directHit(unitPart(*plane, REAR_FUSELAGE, 0), bullet(900.0, 900.0));
  ASSERT_EQ(plane->getPartNumberForDisconnect(), REAR_FUSELAGE);
  SDebris debris;
  ASSERT_EQ(plane->disconnectPart(REAR_FUSELAGE, debris), RESULT_OK);
  // createAeroplane() returns a bare pointer and the unique_ptr takes over its ownership. The
  // fragment has to be of the same type, because the debris names items by that type's indices.
  std::unique_ptr<CAeroplane> fragment(CAeroplane::createAeroplane(plane->getPlaneType()));
  ASSERT_EQ(fragment->init(debris), RESULT_OK);
  EXPECT_TRUE(fragment->isFragment());
  // Items keep their indices in the fragment: its base is item 16, not 0, and its item list has
  // the same numbering as the aeroplane's.
  EXPECT_EQ(fragment->getPointerToBaseItem()->getIndex(), REAR_FUSELAGE);
  EXPECT_NEAR(fragment->getMass(), debris.m_dMass, 1e-9);
  for (int i = 0; i < fragment->getNumItems(); ++i)
    EXPECT_EQ(fragment->getExistsItems()[i], debris.contains(i)) << i;
  EXPECT_NEAR((fragment->getDynamicBody().getPosition() - debris.m_Position).length(), 0.0, 1e-9);
  fly(*fragment, 2.0);
  EXPECT_LT(fragment->getDynamicBody().getVerticalSpeed(), -5.0);
  // The debris' current item can leave the picture.
  debris.getCurrentItem()->hideSystem();
  debris.getCurrentItem()->deleteSystem(true);
  // The deletion was made through the debris and is seen on the original aeroplane, since both
  // refer to the same item.
  EXPECT_TRUE(plane->getPointersToItems()[REAR_FUSELAGE]->isDeleted());
}

TEST_F(DamageTest, DrawArgumentsAreSparseAndBounded)
{
  auto plane = make("fighter_a");
  placeLevel(*plane, 1000.0, 120.0);
  EXPECT_EQ(plane->getDrawArgument(40000), 0.0f);
  EXPECT_EQ(plane->setDrawArgument(CDrawArguments::MAX_ID, 0.25f), RESULT_OK);
  EXPECT_EQ(plane->getDrawArgument(CDrawArguments::MAX_ID), 0.25f);
  // Writing the highest number must not make its neighbours appear; an argument never written
  // reads as 0.
  EXPECT_EQ(plane->getDrawArgument(CDrawArguments::MAX_ID - 1), 0.0f) << "a neighbour never written";
  CDebugInfo::clearReports();
  EXPECT_EQ(plane->setDrawArgument(CDrawArguments::MAX_ID + 1, 0.25f), RESULT_OUT_OF_RANGE);
  EXPECT_EQ(plane->getDrawArgument(-1), 0.0f);
  // One report comes from the refused write and one from the read of -1. Reading out of range
  // therefore answers 0 but is still reported, unlike reading an unwritten number inside the
  // range.
  ASSERT_EQ(CDebugInfo::getReports().size(), 2u);
  EXPECT_EQ(CDebugInfo::getReports()[0].m_sText, "The draw argument is out of range: [0...63400]!\nid = 63401");
  // The model writes what it animates: the gear is up in the air, the stick centred.
  plane->setControl(CONTROL_AILERON, 1.0);
  fly(*plane, 1.0);
  EXPECT_EQ(plane->getDrawArgument(10600), 0.0f);
  EXPECT_GT(plane->getDrawArgument(10221), 0.9f);
  EXPECT_EQ(plane->getDrawArgument(1), 0.0f) << "argument 1 is the body's state, not a surface";
}

TEST_F(DamageTest, AnImageTakesOverTheOwnersDamageState)
{
  auto owner = make("fighter_a");
  owner->setDamageable(0.0);
  placeLevel(*owner, 2000.0, 120.0);
  for (int item : {WING_L_OUT, WING_R_OUT, REAR_FUSELAGE})
    owner->directHit(unitPart(*owner, item, 0), bullet(900.0, 900.0));
  // This wing is left damaged but attached, at 1 - 100 / 400 = 0.75, so the image has a partial
  // life to take over as well as lost parts.
  owner->directHit(unitPart(*owner, WING_L, 0), bullet(100.0, 100.0));
  breakUp(*owner);
  owner->setFire(0.8);
  // The aeroplane has to be stepped before its draw arguments are read, because the model writes
  // them while it simulates.
  fly(*owner, 0.1);

  // What the owner replicates: its draw arguments of the items' damage.
  std::vector<std::pair<int, float>> arguments;
  // Each item has a wear and a fire argument, ten numbers apart from the next item's: item 3 is
  // found at the two base numbers plus 30.
  for (int i = 0; i < owner->getNumItems(); ++i)
    for (int id : {CAirframe::ITEM_WEAR_ARGUMENT + 10 * i, CAirframe::ITEM_FIRE_ARGUMENT + 10 * i})
      arguments.emplace_back(id, owner->getDrawArgument(id));

  auto image = make("fighter_a");
  ASSERT_EQ(image->init(SDebris{}), RESULT_OK);
  // Carries out one intake of the owner's state, in the order the image needs: reset the marks,
  // check the configuration, offer every argument, remember the damage, then apply it. It returns
  // the largest answer and collects the arguments that answered 1, which stand for lost parts.
  auto intake = [&](std::set<int>& fragments) {
    image->setAllItemsInSystem(false);
    image->checkNetItemsConfiguration();
    int most = 0;
    for (const auto& [id, value] : arguments)
    {
      const int r = image->checkNetAnimation(id, value);
      if (r == 1)
        fragments.insert(id);
      most = std::max(most, r);
    }
    image->rememberNetDamages();
    // Any answer above 0 applies the damage, but the lost parts are taken off only when the
    // largest answer is exactly 1. While wear or fire still answers 2, the break-up waits for the
    // next intake.
    if (most > 0)
      image->checkNetDamages();
    if (most == 1)
      image->setNetAnimation();
    breakUp(*image);
    return most;
  };
  // The expected set holds every item the owner lacks, including those that went along with a part
  // that was shot off.
  std::set<int> fragments, expected;
  for (int i = 0; i < owner->getNumItems(); ++i)
    if (!owner->getExistsItems()[i])
      expected.insert(CAirframe::ITEM_WEAR_ARGUMENT + 10 * i);
  // The first step applies the wear and fire (its largest answer is 2); the next one the parts
  // that broke off, answering 1.
  EXPECT_EQ(intake(fragments), 2);
  EXPECT_EQ(fragments, expected);
  fragments.clear();
  // The same arguments are offered again. Wear and fire now agree, so only the lost parts still
  // answer, and this time they are removed.
  EXPECT_EQ(intake(fragments), 1);
  EXPECT_EQ(fragments, expected);
  EXPECT_EQ(existing(*image), existing(*owner));
  for (int i = 0; i < owner->getNumItems(); ++i)
  {
    EXPECT_NEAR(image->getPointersToItems()[i]->getFire(), owner->getPointersToItems()[i]->getFire(), 1e-3) << i;
    // Life is compared only for items the owner still has; for lost ones it is enough that both
    // sides agree they are gone.
    if (owner->getExistsItems()[i])
    {
      EXPECT_NEAR(image->getPointersToItems()[i]->getLife(), owner->getPointersToItems()[i]->getLife(), 1e-3) << i;
    }
  }
  // Without this check the comparison of fires above would also pass if both aeroplanes had none.
  EXPECT_GT(image->getPointerToBaseItem()->getFire(), 0.5);
  // The same state again is nothing new.
  std::set<int> again;
  EXPECT_EQ(intake(again), 0);
  EXPECT_TRUE(again.empty());
  // An item the type lacks changes nothing and is no fault: owners publish every slot of the
  // exterior record, whatever their type has.
  CDebugInfo::clearReports();
  // Items 40 and 99 lie beyond the type's 28. They answer 0 and leave no report, so an image can
  // be offered every argument without filtering them first.
  EXPECT_EQ(image->checkNetAnimation(CAirframe::ITEM_WEAR_ARGUMENT + 10 * 40, 1.0f), 0);
  EXPECT_EQ(image->checkNetAnimation(CAirframe::ITEM_FIRE_ARGUMENT + 10 * 99, 1.0f), 0);
  EXPECT_TRUE(CDebugInfo::getReports().empty());
}
} // namespace flighttest
