/*
 * Strikes single collision convexes of a test aircraft and checks what comes of it: the armour a
 * part offers, the life its items lose, and the health and kill events of the whole aircraft.
 * Rounds are small text files written during setup, and the strike itself is a direct processHit
 * call, so no ballistics run. Most tests go through flying(), which builds the aircraft, starts
 * its flight model in the air and empties the report list, so a later takeReports() shows just
 * what the test caused. Health depends on the pilot seat as well as on damage, which is why some
 * tests stay on the ground or seat a pilot first.
 */
#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/flightmodel/Item.h"
#include "objects/CrewMember.h"
#include "tests/aircraft/object/PlaneWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace SimulationSystem;

// Each path serves twice: SetUp writes the file there, and shoot() hands the same string to
// processHit as the round's identity.
constexpr const char* BULLET = "LuaScripts/WorldObjects/Ballistics/Bullet.txt";
constexpr const char* MASSLESS = "LuaScripts/WorldObjects/Ballistics/Massless.txt";
constexpr const char* BALL = "LuaScripts/WorldObjects/Ballistics/Ball.txt";

class PlaneHitsTest : public PlaneTest::PlaneWorldTest
{
protected:
  // The base setup comes first because m_Root is used right after it, and the folder must exist
  // before the writes. load() runs last, once the three rounds are on disk.
  void SetUp() override
  {
    PlaneWorldTest::SetUp();
    std::filesystem::create_directories(m_Root / "LuaScripts/WorldObjects/Ballistics");
    const std::string armour = "ArmorParameters = 30, 0.018, 750, 0\n";
    write(BULLET, "class_name = CBatchBallistics\nR = 0.0065\nMass = 0.034\n" + armour);
    write(MASSLESS, "class_name = CBatchBallistics\nR = 0.0065\nMass = 0\n" + armour);
    // A plain ball: no armour flag, so no systems hit.
    write(BALL, "class_name = CBatchBallistics\nR = 0.0065\nMass = 0.034\nshellType = 4\n" + armour);
    load();
  }

  // Extra lines go into the aircraft's file. The start is trimmed, level at 1000 m with 100 m/s
  // along +x, and the final takeReports() drops whatever building and starting reported.
  CPlane* flying(const std::string& lines = "")
  {
    CPlane* made = plane(fighter(lines));
    EXPECT_TRUE(made && made->initTVK());
    const double position[3] = {0.0, 1000.0, 0.0}, angles[3] = {}, speed[3] = {100.0, 0.0, 0.0}, rotation[3] = {};
    EXPECT_EQ(made->getAeroplane()->setInTheFlight(position, angles, speed, rotation, true), TVK::RESULT_OK);
    made->getAeroplane()->setVulnerable(1.0);
    takeReports();
    return made;
  }

  // Takes the first instance whose node has the name. An unknown name is recorded as a failure
  // carrying that name, and the null returned then makes processHit do nothing, so the failure
  // message is the one to read first.
  static const Collision::CConvex* convex(const CPlane& made, const std::string& name)
  {
    const Collision::CAnimatedObject* shape = made.getActiveCollisionBounds();
    for (int i = 0; shape && i < shape->getInstanceCount(); ++i)
      if (shape->getInstance(i)->getNode()->getName() == name)
        return shape->getInstance(i)->getNode();
    ADD_FAILURE() << name;
    return nullptr;
  }

  // Life of one flight model item by its index; 1.0 is an untouched item.
  static double life(const CPlane& made, int item) { return made.getAeroplane()->getPointersToItems()[item]->getLife(); }

  // A round at 1000 m/s straight down onto the convex.
  static void shoot(CPlane& made, const char* path, const std::string& name, std::int32_t key = 7)
  {
    // The hit point is the aircraft's own position, not a point on the convex. The convex pointer
    // passed below is what selects the part.
    const Vec3d at = made.getWorldPosition();
    const double point[3] = {at.x, at.y, at.z};
    const float normal[3] = {0.0f, 1.0f, 0.0f}, velocity[3] = {0.0f, -1000.0f, 0.0f};
    made.processHit(0x4001, path, convex(made, name), point, normal, velocity, key);
  }

  // The aircraft's axis rows in world axes.
  static Vec3d axis(const CPlane& made, int row)
  {
    // Row 0 serves the tests as the forward axis, row 1 as up and row 2 as the side.
    const CPhysicsBody::Mat4d& m = made.getWorldMatrix();
    return Vec3d{m.m[row][0], m.m[row][1], m.m[row][2]};
  }
  // Asks for protection along a direction of travel. Passing a null direction to
  // getPlanePartProtection instead asks for the direct hit armour, as the tests below do.
  static float protection(const CPlane& made, const char* name, const Vec3d& direction)
  {
    const double d[3] = {direction.x, direction.y, direction.z};
    return made.getPlanePartProtection(name, d);
  }
};

// FrontArmor replaces the general sphere value when the direction runs against the forward axis
// closely enough. With a limit of 60 degrees, 50 degrees off gives 20 and 70 degrees off falls
// back to 5.
TEST_F(PlaneHitsTest, ABoxArmourCountsWithinItsAngleOfItsAxis)
{
  CPlane* made = flying("[PlanePartProtection]\nPartName = \"Fuse_Ctl_1\"\nDirectHitArmor = 3\nSphereHitProtection = 5\n"
                        "[SphereHitProtectionBox]\nFrontArmor = 20\nAngleBackFrontAxis = 60\n[end]\n[end]\n"
                        "[PlanePartProtection]\nPartName = \"Fuse_Ctl_2\"\nSphereHitProtection = 5\n"
                        "[SphereHitProtectionBox]\nFrontArmor = 20\n[end]\n[end]\n");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(takeReports().empty());
  const Vec3d f = axis(*made, 0), u = axis(*made, 1), s = axis(*made, 2);
  // 50 and 70 degrees lie on either side of the 60 degree limit, so f * -c50 + u * s50 is a unit
  // vector 50 degrees away from straight backwards.
  const double c50 = std::cos(50.0 * M_PI / 180.0), s50 = std::sin(50.0 * M_PI / 180.0);
  const double c70 = std::cos(70.0 * M_PI / 180.0), s70 = std::sin(70.0 * M_PI / 180.0);
  struct SCase
  {
    const char* m_sPart;
    Vec3d m_Direction;
    float m_fArmor;
  };
  // The third case is three times as long as a unit vector and must still give 20: the angle
  // counts, not the length. Directions along +f come from behind and get no front armour.
  // Fuse_Ctl_3 has no record and offers 0.
  const SCase cases[] = {
    {"Fuse_Ctl_1", f * -1.0, 20.0f},
    {"Fuse_Ctl_1", f * -c50 + u * s50, 20.0f},
    {"Fuse_Ctl_1", (f * -c50 + s * s50) * 3.0, 20.0f},
    {"Fuse_Ctl_1", f, 5.0f},
    {"Fuse_Ctl_1", f * c50 + u * s50, 5.0f},
    {"Fuse_Ctl_1", f * -c70 + u * s70, 5.0f},
    {"Fuse_Ctl_1", u, 5.0f},
    {"Fuse_Ctl_1", s * -1.0, 5.0f},
    // Without angles the forward axis alone decides.
    {"Fuse_Ctl_2", f * -0.1 + u, 20.0f},
    {"Fuse_Ctl_2", f * 0.1 + u, 5.0f},
    {"Fuse_Ctl_3", f * -1.0, 0.0f},
  };
  for (const SCase& c : cases)
    EXPECT_EQ(protection(*made, c.m_sPart, c.m_Direction), c.m_fArmor)
      << c.m_sPart << " " << c.m_Direction.x << ", " << c.m_Direction.y << ", " << c.m_Direction.z;
  // The first part set DirectHitArmor to 3. The second left it out, so its direct armour is 0
  // although its sphere values are set.
  EXPECT_EQ(made->getPlanePartProtection("Fuse_Ctl_1", nullptr), 3.0f);
  EXPECT_EQ(made->getPlanePartProtection("Fuse_Ctl_2", nullptr), 0.0f);
}

TEST_F(PlaneHitsTest, TheReaderKeepsTheFirstRecordAndReportsBadValues)
{
  // The first record holds a negative direct armour, which reads as 0, and the second record for
  // the same part offers 9. Getting 0 below shows that the later record did not replace the
  // earlier one.
  CPlane* made = flying("[PlanePartProtection]\nDirectHitArmor = -1\nPartName = \"Fuse_Ctl_1\"\nSphereHitProtection = 2\n"
                        "Thickness = 3\n[end]\n"
                        "[PlanePartProtection]\nPartName = \"Fuse_Ctl_1\"\nDirectHitArmor = 9\n[end]\n"
                        "[PlanePartProtection]\nPartName = \"Fuse_Ctl_2\"\n[Box]\n[end]\n"
                        "[SphereHitProtectionBox]\nTopArmor = -2\nAngleSideAxis = 95\n[end]\n"
                        "[SphereHitProtectionBox]\nFrontArmor = 4\n[end]\n[end]\n");
  ASSERT_NE(made, nullptr);
  // Read before the flight model's flight: the reports were taken, so read them again.
  EXPECT_EQ(made->getPlanePartProtection("Fuse_Ctl_1", nullptr), 0.0f);
  // The upward direction meets no box on this part, so the answer is the first record's
  // SphereHitProtection of 2.
  EXPECT_EQ(protection(*made, "Fuse_Ctl_1", axis(*made, 1)), 2.0f);
  // The duplicate box was read over the first one.
  EXPECT_EQ(protection(*made, "Fuse_Ctl_2", axis(*made, 0) * -1.0), 4.0f);
}

TEST_F(PlaneHitsTest, TheReaderMessagesCarryTheBlockPrefix)
{
  // The order of lines matters here: DirectHitArmor stands before PartName, so its message is
  // expected with an empty part name, while the one for Thickness already carries Fuse_Ctl_1.
  const std::string lines = "[PlanePartProtection]\nDirectHitArmor = -1\nPartName = \"Fuse_Ctl_1\"\nThickness = 3\n[end]\n"
                            "[PlanePartProtection]\nPartName = \"Fuse_Ctl_2\"\n[Box]\n[end]\n"
                            "[SphereHitProtectionBox]\nTopArmor = -2\nAngleSideAxis = 95\n[end]\n"
                            "[SphereHitProtectionBox]\n[end]\n[end]\n";
  CPlane* made = plane(fighter(lines));
  ASSERT_NE(made, nullptr);
  // Reports from making the aircraft are dropped here, before initTVK(), so that the ones
  // initTVK() raises are still there to be compared.
  takeReports();
  ASSERT_TRUE(made->initTVK());
  const std::string file = "File name:\n\"LuaScripts/WorldObjects/Planes/Plane0.txt\"\n\n";
  // Ends inside an open quote on purpose: each expected text adds its own part name, or none, and
  // closes it.
  const std::string outer = file + "Block [PlanePartProtection]:\nPartName = \"";
  const std::string inner = file + "Block [PlanePartProtection]/[SphereHitProtectionBox]:\nPartName = \"Fuse_Ctl_2\"\n\n";
  // Listed in the order the blocks are read. The negative TopArmor is reported under the name
  // ExplosionHitProtectionBox[3], not under its name in the file.
  const std::vector<std::string> expected = {
    outer + "\"\n\nDirectHitArmor < 0! (DirectHitArmor = -1.000000)",
    outer + "Fuse_Ctl_1\"\n\nUnknown variable found!",
    outer + "Fuse_Ctl_2\"\n\nUnknown block found!",
    inner + "ExplosionHitProtectionBox[3] < 0! (ExplosionHitProtectionBox[3] = -2.000000)",
    inner + "AngleSideAxis is out of range: [0...90] deg! (AngleSideAxis = 95.000000)",
    outer + "Fuse_Ctl_2\"\n\nThe duplicate of block [SphereHitProtectionBox] is found!",
  };
  // Other reports may arrive during initTVK(), so just the texts naming the block are kept, in
  // their order.
  std::vector<std::string> texts;
  for (const auto& report : takeReports())
    if (report.second.find("PlanePartProtection") != std::string::npos)
      texts.push_back(report.second);
  EXPECT_EQ(texts, expected);
}

TEST_F(PlaneHitsTest, TheShippedAircraftArmourTheirSeatsEnginesAndTanks)
{
  // These numbers come from the bundled fighter_a.txt; changing the armour there means changing
  // them here.
  CPlane* fighterPlane = make("fighter_a.txt");
  ASSERT_TRUE(fighterPlane && fighterPlane->initTVK());
  EXPECT_EQ(fighterPlane->getPlanePartProtection("~eng01", nullptr), 4.0f);
  EXPECT_EQ(fighterPlane->getPlanePartProtection("~ftank01", nullptr), 2.0f);
  // The same part gives 8 along the forward axis and 4 along the up axis, so its protection
  // depends on direction.
  EXPECT_EQ(protection(*fighterPlane, "Fuse_Ctl_1", axis(*fighterPlane, 0)), 8.0f);
  EXPECT_EQ(protection(*fighterPlane, "Fuse_Ctl_1", axis(*fighterPlane, 1)), 4.0f);
}

TEST_F(PlaneHitsTest, ARoundDamagesTheItemBehindItsConvex)
{
  CPlane* made = flying();
  ASSERT_NE(made, nullptr);
  shoot(*made, BULLET, "Ailer_L_0");
  // Ailer_L_0 belongs to item 10. Item 11 must stay at exactly 1.0, so the damage does not spread
  // to it.
  EXPECT_LT(life(*made, 10), 1.0);
  EXPECT_EQ(life(*made, 11), 1.0);
  EXPECT_TRUE(takeReports().empty());
  // Each strike is compared with the life left by the one before, so every round has to take
  // something off by itself.
  const double first = life(*made, 10);
  // The massless round pushes nothing but still strikes.
  shoot(*made, MASSLESS, "Ailer_L_0");
  EXPECT_LT(life(*made, 10), first);
  const double second = life(*made, 10);
  shoot(*made, BALL, "Ailer_L_0");
  EXPECT_LT(life(*made, 10), second);
}

TEST_F(PlaneHitsTest, NothingStrikesWhereTheRulesSayNo)
{
  CPlane* made = flying();
  ASSERT_NE(made, nullptr);
  // Internal and airscrew convexes hit no item.
  for (const char* name : {"~ftank01", "Eng0_Blade1", "Eng0_Spin0", "~eng01"})
    shoot(*made, BULLET, name);
  // Exact equality: even a tiny loss on one of these items would fail.
  EXPECT_EQ(life(*made, 0), 1.0);
  EXPECT_EQ(life(*made, 2), 1.0);
  EXPECT_EQ(life(*made, 4), 1.0);
  // A path that is not in the factory's catalogue reads nothing: no damage.
  shoot(*made, "/etc/passwd", "Ailer_L_0");
  shoot(*made, "LuaScripts/WorldObjects/Ballistics/Missing.txt", "Ailer_L_0");
  shoot(*made, nullptr, "Ailer_L_0");
  EXPECT_EQ(life(*made, 10), 1.0);
  // Not vulnerable: only the component's own hit.
  made->setOptionsVulnerable(0.0f);
  // The same round and convex lowered item 10 in the test above, so the unchanged life here comes
  // from the vulnerable option alone.
  shoot(*made, BULLET, "Ailer_L_0");
  EXPECT_EQ(life(*made, 10), 1.0);
  EXPECT_TRUE(takeReports().empty());
  // No convex: nothing at all.
  const double point[3] = {};
  const float normal[3] = {0.0f, 1.0f, 0.0f}, velocity[3] = {0.0f, -1000.0f, 0.0f};
  EXPECT_EQ(made->processHit(1, BULLET, nullptr, point, normal, velocity, 1).m_iValue, 0);
}

TEST_F(PlaneHitsTest, HealthFollowsLifeAndItsOffsetAndStaysAtZero)
{
  // On the ground, so the missing pilot figure does not count yet.
  CPlane* made = plane(fighter());
  ASSERT_TRUE(made && made->initTVK());
  const double position[3] = {0.0, 0.0, 0.0};
  ASSERT_EQ(made->getAeroplane()->setOnTheGround(position, 0.0, 0.0, 0), TVK::RESULT_OK);
  // A negative in-flight timer is what keeps the empty pilot seat from counting; in the air the
  // health would be 0 from the start.
  ASSERT_LT(made->getAeroplane()->getInFlightTimer(), 0.0);
  EXPECT_EQ(made->evaluateHealth(), 1.0f);
  made->getAeroplane()->getAirframe().setDamageLevel(2);
  // Level 2 must cost some life, otherwise the next comparison would only repeat the 1.0 checked
  // above.
  const double life = made->getAeroplane()->getLife();
  ASSERT_LT(life, 1.0);
  EXPECT_FLOAT_EQ(made->evaluateHealth(), float(life));
  made->getAeroplane()->getAirframe().setDamageLevel(3);
  EXPECT_EQ(made->evaluateHealth(), 0.0f);
}

TEST_F(PlaneHitsTest, ADeadPilotFigureLeavesNoHealth)
{
  CPlane* made = flying("[attach 0]\n[end]\n");
  ASSERT_NE(made, nullptr);
  // Takes the next free file number, so the pilot's file does not overwrite the aircraft's.
  const std::string file = fileName(m_iFiles++);
  write(PLANES + file, "class_name = CBot\n");
  SObjectAttr attr;
  attr.m_CountryID = 101;
  auto* pilot = dynamic_cast<CPhysicsBody*>(m_World.createObject((PLANES + file).c_str(), 0, &attr));
  auto* crew = dynamic_cast<ICrewMember*>(pilot);
  ASSERT_NE(crew, nullptr);
  ASSERT_TRUE(made->attachChild(pilot, 0));
  EXPECT_EQ(made->evaluateHealth(), 1.0f);
  // The seated pilot gave full health just before, so the drop to 0 comes from his death and not
  // from an empty seat.
  crew->reduceHealth(2.0f);
  ASSERT_LE(crew->getHealth(), 0.0f);
  EXPECT_EQ(made->evaluateHealth(), 0.0f);
}

TEST_F(PlaneHitsTest, TheDestroyOrderKillsTheCrewAndReportsTheLivingAircraftKilled)
{
  CPlane* made = flying("[attach 0]\n[end]\n");
  ASSERT_NE(made, nullptr);
  const std::string file = fileName(m_iFiles++);
  write(PLANES + file, "class_name = CBot\n");
  SObjectAttr attr;
  attr.m_CountryID = 101;
  auto* pilot = dynamic_cast<CPhysicsBody*>(m_World.createObject((PLANES + file).c_str(), 0, &attr));
  ASSERT_NE(dynamic_cast<ICrewMember*>(pilot), nullptr);
  ASSERT_TRUE(made->attachChild(pilot, 0));
  // Before its first damage update the aircraft was never alive to the component: no report.
  EXPECT_TRUE(made->killWithChildren());
  EXPECT_TRUE(m_World.m_ScriptCodes.empty());
  EXPECT_LE(dynamic_cast<ICrewMember*>(pilot)->getHealth(), 0.0f);

  CPlane* alive = flying("[attach 0]\n[end]\n");
  ASSERT_NE(alive, nullptr);
  auto* second = dynamic_cast<CPhysicsBody*>(m_World.createObject((PLANES + file).c_str(), 0, &attr));
  ASSERT_TRUE(alive->attachChild(second, 0));
  // The qualified call runs the update of CDamage itself and bypasses an override in CPlane. After
  // it the component knows the aircraft as alive, which the kill report depends on.
  alive->CDamage::update();
  ASSERT_EQ(alive->getHealth(), 1.0f);
  // Cleared just before the order, so the comparison below demands exactly one code, SEV_KILLED.
  m_World.m_ScriptCodes.clear();
  EXPECT_TRUE(alive->killWithChildren());
  EXPECT_LE(dynamic_cast<ICrewMember*>(second)->getHealth(), 0.0f) << "the order reached the pilot";
  EXPECT_EQ(m_World.m_ScriptCodes, std::vector<std::int32_t>{SEV_KILLED});
}

TEST_F(PlaneHitsTest, AnAircraftWithoutItsPilotFigureInFlightCountsAsDestroyed)
{
  // The written fighter seats no pilot figure; the air start counts as long in flight.
  CPlane* made = flying();
  ASSERT_NE(made, nullptr);
  // Guards the premise: the timer has to be past 1 before the empty seat is expected to bring
  // health to 0.
  ASSERT_GT(made->getAeroplane()->getInFlightTimer(), 1.0);
  EXPECT_EQ(made->evaluateHealth(), 0.0f);
}

TEST_F(PlaneHitsTest, DamageModeFollowsVulnerable)
{
  CPlane* made = flying();
  ASSERT_NE(made, nullptr);
  struct SCase
  {
    float m_fVulnerable;
    std::uint8_t m_uMode;
  };
  // The mode changes somewhere between 0.29 and 0.31; the values on both sides are pinned, the
  // exact limit is not.
  for (const SCase& c : {SCase{1.0f, 1}, SCase{0.31f, 1}, SCase{0.29f, 0}, SCase{0.0f, 0}})
  {
    made->setOptionsVulnerable(c.m_fVulnerable);
    EXPECT_EQ(made->getDamageMode(), c.m_uMode) << c.m_fVulnerable;
  }
}

TEST_F(PlaneHitsTest, TheKillLevelExplodesTheTanksOnce)
{
  CPlane* made = flying();
  ASSERT_NE(made, nullptr);
  // Level 4 must leave the tanks whole. The fuel read afterwards is still above 0, so the 0 after
  // level 3 is a real loss.
  made->setMissionDamageLevel(4);
  EXPECT_FALSE(made->areTanksExploded());
  const double fuel = made->getAeroplane()->getPointerToFuelSystem()->getFuel();
  ASSERT_GT(fuel, 0.0);
  made->setMissionDamageLevel(3);
  EXPECT_TRUE(made->areTanksExploded());
  EXPECT_EQ(made->getAeroplane()->getPointerToFuelSystem()->getFuel(), 0.0);
  EXPECT_EQ(made->evaluateHealth(), 0.0f);
}
} // namespace
