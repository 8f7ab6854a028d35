// A turret read from its configuration text through the factory: positions, axes, guns and the
// turret's own keys with their defaults, limits and unit conversions.
#include "interfaces/mission/PhysicsRandom.h"
#include "tests/objects/controllers/ControllerWorld.h"
#include "turrets/Turret.h"
#include "turrets/TurretSoundTables.h"
#include "turrets/TurretsMachineGun.h"

#include <cmath>
#include <vector>

namespace
{
using namespace SimulationSystem;
using namespace ControllerTest;

// The float literal is widened to double on purpose. It differs from the exact π/180 at about the
// eighth digit, and the exact comparisons below need the single precision value.
constexpr double DEG = 0.017453292f;

// Turns short configuration texts into files, has the factory make turrets from them and compares
// the fields that come out. A test with several texts must go through turrets(), because the
// folder is catalogued when the first object is made and a text written later would not be in it.
class TurretConfigTest : public ControllerWorldTest
{
protected:
  void registerClasses(CGameObjectFactory& factory) override
  {
    factory.registerCreator("CTurret", new CNetCreator<CTurret>);
    factory.registerCreator("CPlaneTurret", new CNetCreator<CPlaneTurret>);
  }

  // The factory catalogues the folder at its first object: a test adds every text first.
  std::string add(const std::string& text, const std::string& className = "CTurret")
  {
    // The counter keeps the names apart within a test: Turret0.txt, Turret1.txt and so on.
    const std::string name = "Turret" + std::to_string(m_iCount++) + ".txt";
    write(name, "class_name = " + className + "\n" + text);
    return name;
  }

  // For a test that needs a single turret. It writes the text and makes the object at once, so it
  // has to come before any other object is made.
  CTurret* turret(const std::string& text, const std::string& className = "CTurret")
  {
    return make<CTurret>(add(text, className));
  }

  // Every text added, then every turret made.
  std::vector<CTurret*> turrets(const std::vector<std::string>& texts)
  {
    std::vector<std::string> names;
    for (const std::string& text : texts)
      names.push_back(add(text));
    std::vector<CTurret*> made;
    for (const std::string& name : names)
      made.push_back(make<CTurret>(name));
    return made;
  }

  // The blocks nest: the result of joint() is passed in as the lines of a position, and each block
  // closes with its own end mark.
  static std::string position(const std::string& lines) { return "[TurretsPos]\n" + lines + "\n[end]\n"; }
  static std::string joint(const std::string& lines) { return "[Joint]\n" + lines + "\n[end]\n"; }

  // The first axis of the first position.
  static const CTurretsAxis& axisOf(const CTurret* t)
  {
    EXPECT_TRUE(t && t->getPositions().size() == 1 && t->getPositions()[0].getAxes().size() >= 1);
    return t->getPositions()[0].getAxes()[0];
  }

  int m_iCount = 0;
};

// An idle mark wins over a default mark wherever it stands, as the fourth case shows with defaults
// on both sides of it. Among equal marks the last wins, so two idle marks at 0 and 1 select 1.
// Without marks the last position is taken and neither sitting nor standing is requested.
TEST_F(TurretConfigTest, PositionSelectionTakesTheLastIdleElseTheLastDefaultElseTheLast)
{
  struct SCase
  {
    // A null ends the list early, so the second case has two positions. An empty string still adds
    // a position, only without a mark.
    const char* m_Marks[3];
    std::int32_t m_Current;
    bool m_GoIdle;
    bool m_GoDefault;
  };
  const SCase cases[] = {
    {{"idlepos = 1", "idlepos = 1", "defaultturretpos = 1"}, 1, true, false},
    {{"defaultturretpos = 1", "defaultturretpos = 1", nullptr}, 1, false, true},
    {{"", "", ""}, 2, false, false},
    {{"defaultturretpos = 1", "idlepos = 1", "defaultturretpos = 1"}, 1, true, false},
  };
  std::vector<std::string> texts;
  for (const SCase& c : cases)
  {
    std::string text;
    // Each position gets its own pose number, 10 plus its index, so the crew pose proves which
    // position was taken: index 1 must give 11.
    for (int i = 0; i < 3 && c.m_Marks[i]; ++i)
      text += position(std::string(c.m_Marks[i]) + "\nBotAnimatorIndex = " + std::to_string(10 + i));
    texts.push_back(text);
  }
  // The extra text has no position at all. Its turret must still be made, with index −1, pose 0
  // and no current position.
  texts.push_back("");
  const std::vector<CTurret*> made = turrets(texts);
  for (std::size_t i = 0; i < std::size(cases); ++i)
  {
    const SCase& c = cases[i];
    const std::string& text = texts[i];
    CTurret* t = made[i];
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getCurrentPosIndex(), c.m_Current) << text;
    EXPECT_EQ(t->isSeatedRequested(), c.m_GoIdle) << text;
    EXPECT_EQ(t->isStandingRequested(), c.m_GoDefault) << text;
    EXPECT_EQ(t->getCrewPose(), 10 + c.m_Current) << text;
  }
  CTurret* none = made.back();
  EXPECT_EQ(none->getCurrentPosIndex(), -1);
  EXPECT_EQ(none->getCrewPose(), 0);
  EXPECT_EQ(none->getCurrentPos(), nullptr);
}

// The first gun lists positions 0 and 2, but only 0 and 1 exist, so the 2 is dropped. The second
// gun has no list and is linked to every position. Position 0 therefore holds guns 0 and 1, and
// position 1 holds gun 1 alone.
TEST_F(TurretConfigTest, GunsLinkToTheirListedPositionsOnly)
{
  CTurret* t = turret(position("") + position("") + "[TurretsGun]\nLinkedTurretPos = 0, 2\n[end]\n[TurretsGun]\n[end]\n");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->getGunCount(), 2u);
  EXPECT_EQ(t->getPositions()[0].getGuns(), (std::vector<int>{0, 1}));
  EXPECT_EQ(t->getPositions()[1].getGuns(), (std::vector<int>{1}));
  EXPECT_EQ(t->getPositionGuns().at(0), (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(t->getPositionGuns().at(1), (std::vector<std::int32_t>{1}));
}

TEST_F(TurretConfigTest, JointKeysAreConvertedAndLimited)
{
  struct SRest
  {
    const char* m_Value;
    double m_Expected;
  };
  // The rest value is a share of the sector, limited to 0..1. Something that is not a number
  // becomes 0 and does not spread into the joint's angles.
  const SRest rests[] = {{"1.7", 1.0}, {"-0.2", 0.0}, {"nan", 0.0}, {"0.25", 0.25}};
  std::vector<std::string> texts = {position(joint("SectorAngleMin = 170\nSectorAngleMax = -170")),
                                    position(joint("Axis = 0, 2, 0\nAngularSpeed = 30")),
                                    position(joint("SoundNumber = 3\nAimingStep = 2\nManualAngularSpeed = 10"))};
  for (const SRest& c : rests)
    texts.push_back(position(joint(std::string("DefaultPos = ") + c.m_Value)));
  const std::vector<CTurret*> made = turrets(texts);

  const CTurretsAxis& sector = axisOf(made[0]);
  // A lower limit above the upper one means that the sector crosses the half turn. The lower limit
  // drops by a full turn, from 170 to −190 degrees, which leaves 20 degrees up to −170. The turn
  // subtracted is 2π in single precision, as this exact comparison requires.
  EXPECT_DOUBLE_EQ(sector.m_dMin, double(float(170 * DEG)) - 6.2831854820251465);
  EXPECT_DOUBLE_EQ(sector.m_dMax, double(float(-170 * DEG)));
  // The sight limits keep the degrees as written, neither converted nor moved by the full turn.
  EXPECT_DOUBLE_EQ(sector.m_dSightMin, 170.0);
  EXPECT_DOUBLE_EQ(sector.m_dSightMax, -170.0);

  const CTurretsAxis& plain = axisOf(made[1]);
  // The axis 0, 2, 0 is scaled to unit length.
  EXPECT_DOUBLE_EQ(plain.m_Axis.x, 0.0);
  EXPECT_DOUBLE_EQ(plain.m_Axis.y, 1.0);
  EXPECT_DOUBLE_EQ(plain.m_Axis.z, 0.0);
  // A joint without a manual speed of its own takes its angular speed, already converted to
  // radians.
  EXPECT_DOUBLE_EQ(plain.m_dManualAngularSpeed, plain.m_dAngularSpeed);
  EXPECT_NEAR(plain.m_dAngularSpeed, 30 * DEG, 1e-6);
  // Without DefaultPos the joint rests in the middle of its sector.
  EXPECT_DOUBLE_EQ(plain.m_dRestValue, 0.5);
  EXPECT_EQ(plain.m_iSoundNumber, 1);
  EXPECT_TRUE(plain.hasSound());
  EXPECT_TRUE(plain.m_bHaveManualControl);
  EXPECT_TRUE(plain.m_bNetworkSend);
  EXPECT_FALSE(plain.m_bHasAimingStep);
  EXPECT_EQ(plain.m_iNextLinkedId, -1);

  const CTurretsAxis& marked = axisOf(made[2]);
  EXPECT_EQ(marked.m_iSoundNumber, 3);
  EXPECT_FALSE(marked.hasSound());
  EXPECT_TRUE(marked.m_bHasAimingStep);
  EXPECT_DOUBLE_EQ(marked.m_dAimingStep, 2.0);
  EXPECT_NEAR(marked.m_dManualAngularSpeed, 10 * DEG, 1e-6);

  for (std::size_t i = 0; i < std::size(rests); ++i)
  {
    // The first three turrets belong to the other texts, so the rest cases begin at index 3. The
    // current value must start at the rest value.
    const CTurretsAxis& a = axisOf(made[3 + i]);
    EXPECT_DOUBLE_EQ(a.m_dRestValue, rests[i].m_Expected) << rests[i].m_Value;
    EXPECT_DOUBLE_EQ(a.m_dValue, rests[i].m_Expected) << rests[i].m_Value;
  }
}

TEST_F(TurretConfigTest, AxisFramesFollowTheValueAndTheLocalRotationMark)
{
  // A quarter turn about y at the upper end of a 0..90 degree sector, pivot at (1, 0, 0).
  const std::string keys = "SectorAngleMin = 0\nSectorAngleMax = 90\nDefaultPos = 1\nPoint = 1, 0, 0";
  const std::vector<CTurret*> made =
    turrets({position(joint(keys)), "LocalPosRot = 1\n" + position(joint(keys) + joint(keys)),
             "CopyPosAttachID = 0\nLocalPosRot = 1\n" + position(joint(keys))});
  const CTurretsAxis& turned = axisOf(made[0]);
  // The value 1 is the upper end, 90 degrees. Without LocalPosRot the local matrix holds both the
  // turn and the turned pivot: (1, 0, 0) becomes (0, 0, −1) in the last row, while the rotation
  // matrix stays identity.
  EXPECT_NEAR(turned.m_LocalMatrix.m[0][2], -1.0, 1e-6);
  EXPECT_NEAR(turned.m_LocalMatrix.m[2][0], 1.0, 1e-6);
  EXPECT_NEAR(turned.m_LocalMatrix.m[3][2], -1.0, 1e-6);
  EXPECT_DOUBLE_EQ(turned.m_RotationMatrix.m[0][0], 1.0);

  const auto& axes = made[1]->getPositions()[0].getAxes();
  ASSERT_EQ(axes.size(), 2u);
  // With LocalPosRot the second joint carries the mark and the first does not. The first joint's
  // local matrix keeps the pivot at (1, 0, 0), and the turn goes into its rotation matrix instead.
  EXPECT_FALSE(axes[0].m_bLocalRotation);
  EXPECT_TRUE(axes[1].m_bLocalRotation);
  EXPECT_DOUBLE_EQ(axes[0].m_LocalMatrix.m[3][0], 1.0);
  EXPECT_NEAR(axes[0].m_RotationMatrix.m[0][2], -1.0, 1e-6);

  // A turret copying a child's position reads no LocalPosRot.
  EXPECT_TRUE(axisOf(made[2]).m_bLocalRotation);
}

TEST_F(TurretConfigTest, PositionKeysTakeTheirDefaultsAndConversions)
{
  // The key BotRotaionValueZ has to keep this spelling, since the reader looks for it in this
  // form. The AimSector here has three numbers instead of four and is dropped as a whole, so its
  // first value stays 0 and not 10 degrees.
  CTurret* t = turret(position("BotRotaionValueZ = 90\nTransitionStandPower = 40\nAimSector = 10, 20, 30\n"
                               "defaultDirection = 0, 0, 2\n[GunAnimation]\nFireArg = 5\n[end]\n") +
                      position("AimSector = 10, 20, 30, 40\nKeepUserDirection = 1\nCamDisplacement = 1, 2"));
  ASSERT_NE(t, nullptr);
  const CTurretsPos& p = t->getPositions()[0];
  EXPECT_FLOAT_EQ(p.m_fBotRotationValueZ, 0.75f);
  EXPECT_FLOAT_EQ(p.m_fTransitionStandPower, 30.0f);
  EXPECT_FLOAT_EQ(p.m_AimSector[0], 0.0f);
  // The direction 0, 0, 2 is scaled to unit length, like a joint's axis.
  EXPECT_DOUBLE_EQ(p.m_DefaultDirection.z, 1.0);
  ASSERT_EQ(p.getGunAnimations().size(), 1u);
  EXPECT_EQ(p.getGunAnimations()[0].m_FireArg, 5);
  // An animation argument that the block leaves out reads −1, which keeps it apart from a real
  // argument 0.
  EXPECT_EQ(p.getGunAnimations()[0].m_CockingArg, -1);
  EXPECT_EQ(p.getArgIds(), (std::array<std::int32_t, 8>{21000, 22001, 22006, 22007, 22005, 22002, 22003, 22012}));
  EXPECT_EQ(p.m_iSeatArg, -1);
  EXPECT_FLOAT_EQ(p.m_fReloadDelay, 0.3f);
  EXPECT_NEAR(p.m_fBotMaxFirstAngle, 45 * DEG, 1e-6);
  EXPECT_NEAR(p.m_fBotMinSecondAngle, -25 * DEG, 1e-6);

  const CTurretsPos& q = t->getPositions()[1];
  EXPECT_NEAR(q.m_AimSector[3], 40 * DEG, 1e-6);
  // CamDisplacement came with two numbers, too few, so none of them is used.
  EXPECT_FLOAT_EQ(q.m_CamDisplacement[0], 0.0f);
  EXPECT_DOUBLE_EQ(q.m_DefaultDirection.x, -1.0);
  // Keeping the user's direction with none stored gives the default direction.
  std::uint8_t kept = 7;
  EXPECT_DOUBLE_EQ(q.getAimDirection(&kept).x, -1.0);
  // The call also clears the mark passed in: 7 goes in and 0 comes out.
  EXPECT_EQ(kept, 0);
  // Comparing addresses shows that a reference to the position's own field is returned, and that a
  // null mark is accepted.
  EXPECT_EQ(&p.getAimDirection(nullptr), &p.m_DefaultDirection);
}

TEST_F(TurretConfigTest, TurretKeysTakeTheirLimits)
{
  struct SCase
  {
    const char* m_Lines;
    float m_Stand;
    float m_FlareHatch;
    float m_ReArm;
    std::int32_t m_Timeout;
    float m_AimSpeed;
  };
  // StandDuration is held between 0.1 and 60, and the hatch time is at least 0.1; for both, a
  // value that is not a number gives the lower limit. ReArmTime is stored as a rate, so 30 becomes
  // 1/30, while a missing, zero or negative time gives 1/60. A DirectAimSpeed of 5 is cut to 0.5.
  const SCase cases[] = {
    {"", 2.0f, 1.0f, 1.0f / 60.0f, 0, 0.1f},
    {"StandDuration = 0\nFlareHatchTime = 0.05\nReArmTime = 0\nDefaultTimeout = 2\nDirectAimSpeed = 5", 0.1f, 0.1f,
     1.0f / 60.0f, 100, 0.5f},
    {"StandDuration = 100\nReArmTime = 30", 60.0f, 1.0f, 1.0f / 30.0f, 0, 0.1f},
    {"StandDuration = nan\nFlareHatchTime = nan\nReArmTime = -3", 0.1f, 0.1f, 1.0f / 60.0f, 0, 0.1f},
  };
  std::vector<std::string> texts;
  for (const SCase& c : cases)
    texts.push_back(c.m_Lines);
  const std::vector<CTurret*> made = turrets(texts);
  for (std::size_t i = 0; i < std::size(cases); ++i)
  {
    const SCase& c = cases[i];
    CTurret* t = made[i];
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->getStandDuration(), c.m_Stand) << c.m_Lines;
    EXPECT_FLOAT_EQ(t->getFlareHatchTime(), c.m_FlareHatch) << c.m_Lines;
    EXPECT_FLOAT_EQ(t->getReArmRate(), c.m_ReArm) << c.m_Lines;
    EXPECT_EQ(t->getAimRefreshPeriod(), c.m_Timeout) << c.m_Lines;
    EXPECT_FLOAT_EQ(t->getDirectAimSpeed(), c.m_AimSpeed) << c.m_Lines;
  }
}

TEST_F(TurretConfigTest, AttackDistancesChooseTheirKeyByPresence)
{
  struct SCase
  {
    const char* m_Lines;
    float m_General, m_Ground, m_Air;
  };
  // With only the air key, the ground distance follows it, but the general one stays at its
  // default of 2500. With only the general key, all three are 1200. With no key the ground and air
  // distances are 500, not the general 2500. With ground and air given, the general distance takes
  // the ground value, 700.
  const SCase cases[] = {
    {"AttackDistanceTrgAir = 800", 2500, 800, 800},
    {"AttackDistance = 1200", 1200, 1200, 1200},
    {"", 2500, 500, 500},
    {"AttackDistanceTrgGnd = 700\nAttackDistanceTrgAir = 900", 700, 700, 900},
  };
  std::vector<std::string> texts;
  for (const SCase& c : cases)
    texts.push_back(c.m_Lines);
  const std::vector<CTurret*> made = turrets(texts);
  for (std::size_t i = 0; i < std::size(cases); ++i)
  {
    const SCase& c = cases[i];
    CTurret* t = made[i];
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->getAttackDistance(), c.m_General) << c.m_Lines;
    EXPECT_FLOAT_EQ(t->getAttackDistanceGround(), c.m_Ground) << c.m_Lines;
    EXPECT_FLOAT_EQ(t->getAttackDistanceAir(), c.m_Air) << c.m_Lines;
  }
}

TEST_F(TurretConfigTest, TextKeysAreBoundedAndTerminated)
{
  const std::string longPath(200, 'p');
  const std::string longScript(3000, 's');
  CTurret* t = turret("FlarePath = " + longPath + "\nTargetingScript = " + longScript);
  ASSERT_NE(t, nullptr);
  // The texts are cut to 79 and 2047 characters, one less than 80 and 2048, which leaves room for
  // the terminator.
  EXPECT_EQ(std::string(t->getFlarePath()), longPath.substr(0, 79));
  EXPECT_EQ(std::string(t->getTargetingScript()), longScript.substr(0, 2047));
}

TEST_F(TurretConfigTest, SectorLimitsCommandMapsSightsAndAccessors)
{
  CTurret* t = turret("SectorLimits = 10, 20, 30, 40\nSectorLimits = 1, 2, 3\nSectorLimits = -10, 0, 0, 90\n"
                      "[Sights]\nSightDGroup = nothing, 0.5\nSightDGroup = lone\n[end]\n"
                      "WindowOpenByDefault = 1\nCanopyOpenByDefault = 0\ncanopytime = 3");
  ASSERT_NE(t, nullptr);
  // The key may be repeated and each line adds an entry. The line with three numbers is dropped,
  // so entry 1 is the third line, −10 to 90.
  ASSERT_EQ(t->getSectorLimits().size(), 2u);
  EXPECT_NEAR(t->getSectorLimits()[1][0], -10 * DEG, 1e-6);
  EXPECT_NEAR(t->getSectorLimits()[1][3], 90 * DEG, 1e-6);
  // Each axis has its own pair of commands; axis 2, for example, maps 1 to 392 and 2 to 395.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(t->getAxisCommandMap(i), (std::map<int, std::int32_t>{{1, 390 + i}, {2, 393 + i}}));
  int count = 0;
  const STurretSight* sights = t->getSights(count);
  // The line without a value is dropped. The group named nothing cannot be found, yet its entry
  // stays with a null group, so users of the list must check the pointer.
  ASSERT_EQ(count, 1);
  EXPECT_EQ(sights[0].m_pGroup, nullptr);
  EXPECT_FLOAT_EQ(sights[0].m_fValue, 0.5f);
  // The window and the hatch have separate keys: one starts open and the other shut in the same
  // turret.
  EXPECT_TRUE(t->isWindowOpen());
  EXPECT_FALSE(t->isHatchOpen());
  EXPECT_FLOAT_EQ(t->getHatch().m_fTravelTime, 3.0f);
  EXPECT_EQ(t->getHatch().m_iLockSoundMask, 9);
  EXPECT_FLOAT_EQ(t->getHatch().m_fParentOpenValue, 0.95f);
  EXPECT_FLOAT_EQ(t->getControlDefault(12345), 0.0f);
  EXPECT_EQ(t->getFlareStore(), nullptr);
  EXPECT_EQ(t->getMoveDeviator(), nullptr);
}

TEST_F(TurretConfigTest, MixInsReadTheirKeysAndTheTurretMarksItsImage)
{
  CTurret* t = turret("[trashspawner]\n[spawn 3]\n[end]\n[spawn 7]\n[end]\n[end]\nVisorYawMin = -180\nVisorYawMax = 180\n"
                      "ForceDropByDecline = 1\nNoVisorCameraWhenOpened = 1");
  ASSERT_NE(t, nullptr);
  // The number in the section's name is the id to spawn by. An id without a section, such as 4,
  // must be refused.
  EXPECT_TRUE(t->scriptSpawnTrash(3));
  EXPECT_TRUE(t->scriptSpawnTrash(7));
  EXPECT_FALSE(t->scriptSpawnTrash(4));
  EXPECT_TRUE(t->isFullTurnVisor());
  EXPECT_TRUE(t->isForceDropByDecline());
  EXPECT_TRUE(t->m_bNoVisorCameraWhenOpened);
  // Only this bit is compared, so other image attributes may change freely.
  EXPECT_EQ(t->getImageAttrs() & 0x40, 0x40);
  EXPECT_EQ(t->getDamage(), static_cast<CDamage*>(t));
}

TEST_F(TurretConfigTest, GunSoundTablesAreFilledOnceAndKeepTheirValues)
{
  // Two turrets are made before the tables are read, so a second turret that filled them again
  // with a shift or a sum would show in the values.
  const std::vector<CTurret*> made = turrets({"", ""});
  ASSERT_NE(made[1], nullptr);
  const STurretSoundTables& t = turretSoundTables();
  EXPECT_EQ(&t, &turretSoundTables());
  // Sound number 3 of tables A to G.
  EXPECT_EQ((std::array<std::int32_t, 7>{t.m_A[3], t.m_B[3], t.m_C[3], t.m_D[3], t.m_E[3], t.F[3], t.G[3]}),
            (std::array<std::int32_t, 7>{189, 181, 173, 205, 215, 244, 246}));
  // Entry 0 is empty in tables A to E, but F and G already hold values there.
  EXPECT_EQ((std::array<std::int32_t, 7>{t.m_A[0], t.m_B[0], t.m_C[0], t.m_D[0], t.m_E[0], t.F[0], t.G[0]}),
            (std::array<std::int32_t, 7>{0, 0, 0, 0, 0, 235, 237}));
  // At number 9 only table E has an entry; the others read 0.
  EXPECT_EQ((std::array<std::int32_t, 7>{t.m_A[9], t.m_B[9], t.m_C[9], t.m_D[9], t.m_E[9], t.F[9], t.G[9]}),
            (std::array<std::int32_t, 7>{0, 0, 0, 0, 227, 0, 0}));
  EXPECT_EQ(t.m_A[1], 187);
  EXPECT_EQ(t.m_D[8], 210);
  EXPECT_EQ(t.m_E[8], 225);
}

TEST_F(TurretConfigTest, AimDriftTakesTwoDrawsOfThePhysicsSequence)
{
  MissionManagerSpace::CPhysicsRandom random(0);
  EXPECT_NEAR(drawAimDrift(random), 0.0025278640, 1e-9);
  EXPECT_NEAR(drawAimDrift(random), 0.0024428662, 1e-9);
  // The next number of the sequence fixes how many draws were used. Two drifts take four, so this
  // must be the fifth, and a drift with one draw more or less would shift it.
  EXPECT_EQ(random.get(), 1196435762u);

  CTurret* t = turret("");
  for (int i = 0; i < 2; ++i)
  {
    // A turret's own drift is not known in advance, so only its range is checked, for both
    // indices.
    EXPECT_GE(t->getAimDrift(i), 0.002f);
    EXPECT_LE(t->getAimDrift(i), 0.004f);
  }
}

TEST_F(TurretConfigTest, APlaneTurretIsATurretWithOneOxygenProvider)
{
  const std::string plainName = add("");
  const std::string planeName = add("", "CPlaneTurret");
  CTurret* plain = make<CTurret>(plainName);
  CTurret* plane = make<CTurret>(planeName);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(dynamic_cast<CPlaneTurret*>(plane), nullptr);
  for (CTurret* t : {plain, plane})
  {
    // This conversion compiles only while the turret has exactly one such base. A second one,
    // brought in by a derived turret, would make it ambiguous. The cast back must arrive at the
    // same object.
    COxygenProvider* provider = t;
    EXPECT_EQ(dynamic_cast<CTurret*>(provider), t);
    EXPECT_EQ(t->getGameObjectType(), GOT_VEHICLE_TURRET);
  }
}
} // namespace

namespace
{
// Runs shipped configurations through the same factory as the short texts, on copies placed in the
// test's own data folder.
class ShippedTurretTest : public TurretConfigTest
{
protected:
  // The shipped file and the gun types it names.
  CTurret* shipped(const std::string& file)
  {
    for (const std::string& name : {"Turrets/" + file, std::string("Guns/MG_7_92mm.txt"), std::string("Guns/MG_12_7mm.txt")})
    {
      // Copying does not create folders, so the parent must exist first. Copying onto an existing
      // file fails as well, so a test calls this once.
      fs::create_directories((m_Root / "LuaScripts/WorldObjects" / name).parent_path());
      fs::copy_file(sourceData("LuaScripts/WorldObjects/" + name), m_Root / "LuaScripts/WorldObjects" / name);
    }
    return make<CTurret>("Turrets/" + file);
  }

  // Counts only the guns that are machine guns and have found their model. A gun whose type file
  // was not loaded would lower the number.
  static int gunModels(CTurret* t)
  {
    int models = 0;
    for (std::size_t i = 0; i < t->getGunCount(); ++i)
      if (auto* gun = dynamic_cast<CTurretsMachineGun*>(t->getGun(int(i))); gun && gun->getGunModel())
        ++models;
    return models;
  }
};

TEST_F(ShippedTurretTest, TheBomberStationHasOnePositionTwoJointsTwoGunsAndItsTraverseGroups)
{
  CTurret* t = shipped("bomber_a_dorsal.txt");
  ASSERT_NE(dynamic_cast<CPlaneTurret*>(t), nullptr);
  ASSERT_EQ(t->getPositions().size(), 1u);
  EXPECT_EQ(t->getCurrentPosIndex(), 0);
  EXPECT_TRUE(t->isStandingRequested());
  EXPECT_EQ(t->getCrewPose(), 1);
  ASSERT_EQ(t->getPositions()[0].getAxes().size(), 2u);
  EXPECT_EQ(t->getPositions()[0].getGuns(), (std::vector<int>{0, 1}));
  EXPECT_EQ(gunModels(t), 2);
  EXPECT_NE(t->m_pTurnMain, nullptr);
  EXPECT_NE(t->m_pTurn, nullptr);
  EXPECT_NE(t->m_pGunTurn, nullptr);
  // The qualified name picks the owner pointer of this base, which must lead back to the turret
  // itself.
  EXPECT_EQ(t->CTurretMovementData::m_pOwner, t);
  EXPECT_FLOAT_EQ(t->getAttackDistance(), 2500.0f);
  EXPECT_FLOAT_EQ(t->getAttackDistanceAir(), 800.0f);
  EXPECT_FLOAT_EQ(t->getReArmRate(), 1.0f / 30.0f);
  EXPECT_EQ(t->getAimRefreshPeriod(), 100);
  EXPECT_FALSE(t->isHatchOpen());
  EXPECT_TRUE(t->isCrewPlace());
  // Preset 0: one set of two 500-round magazines a gun, a tracer every third round, a muzzle flash.
  for (int i = 0; i < 2; ++i)
  {
    auto* gun = dynamic_cast<CTurretsMachineGun*>(t->getGun(i));
    ASSERT_EQ(gun->getAmmunitionSetCount(), 1);
    // Two magazines of 500 rounds make 1000.
    EXPECT_EQ(gun->getRounds(true, 0), 1000);
    EXPECT_EQ(gun->getAmmunitionSets()[0].m_iAmountRoundsWithOneTracer, 3);
    EXPECT_EQ(gun->getFlashConfig(), "LuaScripts/WorldObjects/Effects/muzzle_flash_mg.txt");
    EXPECT_FLOAT_EQ(gun->getShotInterval(), 0.06f);
  }
}

TEST_F(ShippedTurretTest, TheEmplacementStartsCrouchedWithThreeJointsStanding)
{
  CTurret* t = shipped("emplacement_a.txt");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->getPositions().size(), 2u);
  // The idle position is the second one, and it has no guns. The gun and the three joints belong
  // to position 0, so the crew must stand up before it can fire.
  EXPECT_EQ(t->getCurrentPosIndex(), 1);
  EXPECT_TRUE(t->isSeatedRequested());
  EXPECT_FALSE(t->isStandingRequested());
  EXPECT_EQ(t->getPositions()[0].getAxes().size(), 3u);
  EXPECT_TRUE(t->getPositions()[0].getAxes()[0].m_bIsCycled);
  EXPECT_EQ(t->getPositions()[0].getGuns(), (std::vector<int>{0}));
  EXPECT_TRUE(t->getPositions()[1].getGuns().empty());
  EXPECT_EQ(gunModels(t), 1);
  EXPECT_FLOAT_EQ(t->getAttackDistance(), 1500.0f);
  // Both distances differ from the general 1500, so they come from a key of their own and not from
  // the fallback.
  EXPECT_FLOAT_EQ(t->getAttackDistanceGround(), 1200.0f);
  EXPECT_FLOAT_EQ(t->getAttackDistanceAir(), 1200.0f);
}
} // namespace
