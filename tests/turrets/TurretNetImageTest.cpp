// A turret as other machines see it: the status commands a platform's turret publishes and the
// shell types read back from them, a replica's decoding of the owner's commands (flares, sets,
// positions) and its movement sounds, the network states of the turret and its rifle, the
// animation arguments of guns, positions and axes, and the owner's gun and movement sounds.
#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/Gun.h"
#include "tests/objects/controllers/ControllerWorld.h"
#include "tests/objects/physics/SolidBox.h"
#include "tests/objects/replication/ReplicationSupport.h"
#include "turrets/Turret.h"
#include "turrets/TurretRiffle.h"
#include "turrets/TurretSoundTables.h"
#include "turrets/TurretsMachineGun.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace SimulationSystem;
using namespace ControllerTest;

// Opens a gun block and leaves it open on purpose: callers append their extra keys and must then
// add the closing "[end]" themselves.
constexpr const char* GUN = "[TurretsGun]\nGunType = \"LuaScripts/WorldObjects/Guns/TestGun.txt\"\n";

// Fixture that writes configuration files into a test world and makes turrets from them. The
// turrets are driven by setting numbered commands directly, and their answers are read back
// through the same command store or from animation lists.
class TurretNetImageTest : public ControllerWorldTest
{
protected:
  // The names registered here must match the class_name lines in the files written below, since
  // objects are made from those files. The turret and rifle go through the network creator; the
  // box, which only serves as a carrier, uses the plain one.
  void registerClasses(CGameObjectFactory& factory) override
  {
    factory.registerCreator("CTurret", new CNetCreator<CTurret>);
    factory.registerCreator("CTurretRiffle", new CNetCreator<CTurretRiffle>);
    factory.registerCreator("CSolidBox", new CSimCreator<PhysicsTest::CSolidBox>);
  }

  void SetUp() override
  {
    // The base set-up comes first, then the files, so that they are all in place before a test
    // makes its first object.
    ControllerWorldTest::SetUp();
    write("Guns/TestGun.txt", "Name = \"TestGun\"\nGage = 7.92\nShotRate = 600\nShotAnimationPeriod = 0.06\n");
    // These names have to agree with those ammunition() builds as 3 + 2 * s: S3, S5, S7 and S9 for
    // s = 0 to 3.
    for (int type : {3, 5, 7, 9})
      write("Bullets/S" + std::to_string(type) + ".txt",
            "Gage = 7.92\nMass = 0.01\nshellType = " + std::to_string(type) + "\n");
    write("Rifle.txt", "class_name = CTurretRiffle\n");
    write("Box.txt", "class_name = CSolidBox\n[attach 0]\n[end]\n");
  }

  // Sets 1..4 of shell types 3, 5, 7, 9 with 30, 20, 10 and 40 rounds.
  static std::string ammunition(int guns, const std::string& sets)
  {
    // Two numberings meet here. Inside the first block the key gunammunition0, 1 and so on counts
    // guns from 0, while the sections further down count sets from 1. Every gun is given the same
    // list of sets.
    std::string text = "[ammunition0]\n";
    for (int i = 0; i < guns; ++i)
      text += "gunammunition" + std::to_string(i) + " = " + sets + "\n";
    text += "[end]\n";
    const int rounds[] = {30, 20, 10, 40};
    // For s = 2 this writes section gunammunition3 with S7.txt and 10 rounds. All four sections
    // are written even when the guns name fewer. No magazines are held in reserve, so the round
    // counts in the tests are exactly those of the table.
    for (int s = 0; s < 4; ++s)
      text += "[gunammunition" + std::to_string(s + 1) + "]\nbulletconfig = \"LuaScripts/WorldObjects/Bullets/S" +
              std::to_string(3 + 2 * s) + ".txt\"\nRoundsInMagazine = " + std::to_string(rounds[s]) +
              "\nReservedMagazines = 0\n[end]\n";
    return text;
  }

  // The configuration text (after the class line) under a name of its own. The world knows the
  // files written before its first object is made.
  std::string add(const std::string& text)
  {
    // The counter gives each text a separate file: Turret0.txt, Turret1.txt and so on. Without it,
    // a test with two turrets would overwrite the first one's text.
    const std::string name = "Turret" + std::to_string(m_iCount++) + ".txt";
    write(name, "class_name = CTurret\n" + text);
    return name;
  }

  // Writes the file and makes the object at once, so a test that needs several turret texts must
  // write the others with add() before calling this.
  CTurret* turret(const std::string& text, bool replica = false) { return made(add(text), replica); }

  // Gives null when the object can't be made, which the callers check. The replica switch is
  // applied after creation, so a replica is loaded from the same kind of file as an owner.
  CTurret* made(const std::string& name, bool replica = false)
  {
    auto* made = make<CTurret>(name);
    if (made)
    {
      made->setLimitAmmo(true);
      if (replica)
        made->setNetworkReplica();
    }
    return made;
  }

  // One position with guns of the gun block's extra keys and the sets.
  std::string addGunTurret(int guns, const std::string& sets, const std::string& gunKeys = "")
  {
    // The extra keys are put between the opening of each gun block and its end, so they apply to
    // every gun alike. A test that wants its guns to differ writes its text by hand.
    std::string text = "[TurretsPos]\n[end]\n";
    for (int i = 0; i < guns; ++i)
      text += std::string(GUN) + gunKeys + "[end]\n";
    return add(text + ammunition(guns, sets));
  }

  CTurret* gunTurret(int guns, const std::string& sets, const std::string& gunKeys = "", bool replica = false)
  {
    return made(addGunTurret(guns, sets, gunKeys), replica);
  }

  // Null when the gun at this index is of another class. The tests use the result directly, so
  // call it only for guns the turret's text has defined.
  static CTurretsMachineGun* gun(CTurret* t, int i) { return dynamic_cast<CTurretsMachineGun*>(t->getGun(i)); }

  // A missing command fails the expectation but lets the test go on with 0. The value is returned
  // unsigned so that packed bytes can be compared as bit patterns, even with the top bit set.
  static std::uint32_t command(const CPhysicsBody* body, std::int32_t id)
  {
    std::int32_t value = 0;
    EXPECT_TRUE(body->getCommandValue(id, &value)) << id;
    return std::uint32_t(value);
  }

  // The result of the read is not checked: -1 stays in place if nothing is written, and since no
  // test expects a negative sound value, a missing variable still shows up as a failure.
  static float sound(const CPhysicsBody* body, std::int32_t id)
  {
    float value = -1.0f;
    body->getCommand(id, &value);
    return value;
  }

  // The value of id in the list (the last entry of it), NaN when absent; its flag word.
  static float arg(const CQuickVector<SAnimationVal>& list, std::int32_t id, std::uint16_t* flags = nullptr)
  {
    // NaN equals nothing, so a float comparison against an absent argument fails by itself. The
    // loop has no early exit because the last entry must win; the flag word follows that same
    // entry and is left alone when there is none.
    float value = std::nanf("");
    for (int i = 0; i < list.size(); ++i)
      if (list[i].m_iId == id)
      {
        value = list[i].getValue();
        if (flags)
          *flags = list[i].m_uFlags;
      }
    return value;
  }

  int m_iCount = 0;
  // The network library's sender: each turret takes an id of its own from it.
  ReplicationTest::CNetRecorder m_Net;
};

// ---- Status commands ----

TEST_F(TurretNetImageTest, AGunWithThreeSetsPublishesItsRoundsShellTypesCountAndIndex)
{
  CTurret* t = gunTurret(1, "1, 2, 3");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(gun(t, 0)->getAmmunitionSetCount(), 3);
  t->publishGunState();
  // Rounds take 16 bits per set, the even set in the high half: sets 0 and 1 share command 5, and
  // set 2 has the high half of command 6 with nothing beside it. Shell types take a byte per set
  // from the top down, so the missing fourth set leaves the lowest byte of command 21 at 0.
  EXPECT_EQ(command(t, 5), (30u << 16) | 20u);
  EXPECT_EQ(command(t, 6), 10u << 16);
  EXPECT_EQ(command(t, 21), (3u << 24) | (5u << 16) | (7u << 8));
  // With a single gun its count sits in the lowest byte. The first gun is highest only among the
  // bytes in use, as the five-gun test shows.
  EXPECT_EQ(command(t, 3), 3u);
  EXPECT_EQ(command(t, 4), 0u);
  // No gun selected (-1) gives its low byte; no gun is servicing.
  EXPECT_EQ(command(t, 0), 0xFFu);
  EXPECT_EQ(command(t, 2), 127u);
}

TEST_F(TurretNetImageTest, FiveGunsPublishTheFirstFourWithTheFirstInTheHighestByte)
{
  // Each gun has one set of 30 rounds of type 3, so every count byte is 1 and every index byte 0.
  CTurret* t = gunTurret(5, "1", "DGroup = GunTurn\n");
  ASSERT_NE(t, nullptr);
  gun(t, 1)->selectAmmunitionSet(0);
  t->publishGunState();
  EXPECT_EQ(command(t, 3), 0x01010101u);
  EXPECT_EQ(command(t, 4), 0u);
  // Gun k owns four round commands from 5 + 4k and two shell type commands from 21 + 2k. The last
  // one, k = 3, therefore starts at 17 and 27; a fifth would start its rounds at 5 + 16 = 21 and
  // collide.
  for (int k = 0; k < 4; ++k)
  {
    EXPECT_EQ(command(t, 5 + 4 * k), 30u << 16) << k;
    EXPECT_EQ(command(t, 21 + 2 * k), 3u << 24) << k;
  }
  // The fifth gun would write command 21, the first gun's shell types.
  EXPECT_EQ(command(t, 21), 3u << 24);
}

TEST_F(TurretNetImageTest, AHitGunPublishesItsLifeTimes127AndTheRecentHitBit)
{
  // Only the first gun names the damage group, so the second one stays whole and serves as the
  // comparison.
  CTurret* t = turret(std::string("[dgroup GunTurn]\nLifeRate = 1\n[end]\n[TurretsPos]\n[end]\n") + GUN +
                      "DGroup = GunTurn\n[end]\n" + GUN + "[end]\n" + ammunition(2, "1"));
  ASSERT_NE(t, nullptr);
  t->findGroupByName("GunTurn")->applyDamage(-1, 0.3f);
  ASSERT_NEAR(gun(t, 0)->getDamage(), 0.3f, 1e-6f);
  t->publishGunState();
  // Gun 0 in byte 0: 0.7 x 127 = 88.9, truncated, and bit 7; gun 1 whole.
  EXPECT_EQ(command(t, 2), 216u | (127u << 8));
}

TEST_F(TurretNetImageTest, ThePublishedShellTypeIsReadBackByGunAndSet)
{
  CTurret* t = gunTurret(1, "1");
  ASSERT_NE(t, nullptr);
  // One lookup: the gun and set asked for, the two command values planted beforehand, the commands
  // they go into, and the type expected back.
  struct SCase
  {
    std::int32_t m_iGun, m_iSet;
    std::uint32_t m_uTypes, m_uRounds;
    std::int32_t m_iTypesCommand, m_iRoundsCommand, m_iExpected;
  };
  // The rounds are in command 5 + 4 * gun + set / 2 and the types in 21 + 2 * gun + set / 4. Gun 1
  // with set 5 gives 5 + 4 + 2 = 11 and 21 + 2 + 1 = 24. The odd set number selects the low half
  // of 11, and its remainder 1 modulo 4 the second byte from the top of 24.
  const SCase cases[] = {
    {1, 5, 0x00AB0000u, 0x00000005u, 24, 11, 0xAB},  // bits 16-23 of 24, low half of 11
    {1, 5, 0x00AB0000u, 0x00050000u, 24, 11, -0xAB}, // no rounds in the low half: negative
    {0, 0, 0x11000000u, 0xFFFF0000u, 21, 5, 0x11},   // -1 rounds still count as rounds
    {7, 3, 0x000000C3u, 0x00000001u, 21, 6, 0xC3},   // gun 7 reads gun 0
    {2, 8, 0xFFFFFFFFu, 0xFFFFFFFFu, 25, 13, 0},     // set out of range
  };
  // All cases use the same turret and earlier values stay in its commands, so each case overwrites
  // both commands that it reads.
  for (const SCase& c : cases)
  {
    t->setCommandI(c.m_iTypesCommand, c.m_uTypes, 2);
    t->setCommandI(c.m_iRoundsCommand, c.m_uRounds, 2);
    EXPECT_EQ(getPublishedShellType(t, c.m_iGun, c.m_iSet), c.m_iExpected) << c.m_iGun << " " << c.m_iSet;
  }
}

// ---- Replica decode ----

TEST_F(TurretNetImageTest, AReplicaLaunchesEachNewFlareCounterOnceAndOnlyForValidColours)
{
  CTurret* t = gunTurret(1, "1", "", true);
  ASSERT_NE(t, nullptr);
  struct SStep
  {
    float m_fValue;
    std::int16_t m_iCounter;
    std::int32_t m_iColour;
    std::int32_t m_iLaunches;
  };
  // The value is ten times the counter plus the colour plus one: 113 is counter 11 with colour 2,
  // and 1 is counter 0 with colour 0. A launch needs a changed counter, not a larger one, as the
  // last step from 9 to 0 shows. 0.4 comes to no whole value of at least 1, so the state of the
  // step before remains.
  const SStep steps[] = {
    {113.0f, 11, 2, 1}, {123.0f, 12, 2, 2}, {123.0f, 12, 2, 2}, // same value: nothing
    {99.0f, 9, 8, 2},                                             // colour 8: recorded, not launched
    {0.4f, 9, 8, 2}, {1.0e30f, 9, 8, 2},                          // no counter the owner can send
    {1.0f, 0, 0, 3},
  };
  // The steps build on each other: the launch count is a running total, and each counter is
  // compared with the one recorded before it.
  for (const SStep& s : steps)
  {
    t->setCommand(2060, s.m_fValue, 2);
    t->preProcessNetworkData(0.02f);
    EXPECT_EQ(t->getReceivedFlareCounter(), s.m_iCounter) << s.m_fValue;
    EXPECT_EQ(t->getReceivedFlareColour(), s.m_iColour) << s.m_fValue;
    EXPECT_EQ(t->getReceivedFlareLaunches(), s.m_iLaunches) << s.m_fValue;
  }
}

TEST_F(TurretNetImageTest, AnOwnerIgnoresTheFlareCommand)
{
  CTurret* t = gunTurret(1, "1");
  ASSERT_NE(t, nullptr);
  // The same value launches a flare on a replica in the test above, so the zeros below come from
  // the turret being the owner and not from a bad value.
  t->setCommand(2060, 123.0f, 2);
  t->preProcessNetworkData(0.02f);
  EXPECT_EQ(t->getReceivedFlareCounter(), 0);
  EXPECT_EQ(t->getReceivedFlareLaunches(), 0);
}

TEST_F(TurretNetImageTest, CommandFourSelectsEachGunsSetFromTheHighestByteDown)
{
  // The four-gun text is written before the two-gun turret is made, because files added after the
  // first object are not known to the world.
  const std::string fourGuns = addGunTurret(4, "1, 2, 3, 4");
  CTurret* two = gunTurret(2, "1, 2, 3", "", true);
  CTurret* four = made(fourGuns, true);
  ASSERT_TRUE(four && two);
  // The bytes from the top are 0, 1, 2 and 3, so gun j must end up with set j.
  four->setCommandI(4, 0x00010203u, 2);
  four->simulateNetImage(0.02f);
  for (int j = 0; j < 4; ++j)
    EXPECT_EQ(gun(four, j)->getAmmunitionSetIndex(), j);
  // Without command 4 (a carrier other than a platform) the guns keep their sets.
  gun(two, 0)->selectAmmunitionSet(2);
  two->simulateNetImage(0.02f);
  EXPECT_EQ(gun(two, 0)->getAmmunitionSetIndex(), 2);
  // 258 is 0x0102. With two guns the lowest byte belongs to the second, so gun 0 gets 1 and gun 1
  // gets 2. The same number sent to four guns would address the last two instead.
  two->setCommandI(4, 258u, 2);
  two->simulateNetImage(0.02f);
  EXPECT_EQ(gun(two, 0)->getAmmunitionSetIndex(), 1);
  EXPECT_EQ(gun(two, 1)->getAmmunitionSetIndex(), 2);
}

TEST_F(TurretNetImageTest, AReplicaTakesItsPositionStateOnlyWithinItsPositions)
{
  CTurret* t = turret("[TurretsPos]\n[end]\n[TurretsPos]\n[end]\n", true);
  ASSERT_NE(t, nullptr);
  // Puts the replica at position 0 first, so that the cases below start from a known state.
  t->setCommandI(20008, 0, 2);
  t->simulateNetImage(0.02f);
  ASSERT_EQ(t->getCurrentPosIndex(), 0);
  struct SCase
  {
    std::uint32_t m_uPosition;
    float m_fPending;
    std::int32_t m_iPosition, m_iPending;
  };
  // The cases run in order and a refused value keeps the one before. Positions 7, 0xFFFFFFFF and 2
  // lie outside the two that exist. The pending position is rounded, 0.6 and 1.49 both giving 1;
  // -1 is accepted as a value of its own, while 5, -2 and NaN leave the earlier 1 standing.
  const SCase cases[] = {
    {1, 0.6f, 1, 1}, {7, -1.0f, 1, -1}, {0xFFFFFFFFu, 1.49f, 1, 1}, {0, 5.0f, 0, 1}, {2, -2.0f, 0, 1},
    {0, std::nanf(""), 0, 1},
  };
  for (const SCase& c : cases)
  {
    t->setCommandI(20008, c.m_uPosition, 2);
    t->setCommand(20010, c.m_fPending, 130);
    t->setCommand(20009, 0.25f, 130);
    t->simulateNetImage(0.02f);
    EXPECT_EQ(t->getCurrentPosIndex(), c.m_iPosition) << c.m_uPosition;
    EXPECT_EQ(t->getPendingPos(), c.m_iPending) << c.m_fPending;
    EXPECT_FLOAT_EQ(t->getSitAmount(), 0.25f);
  }
}

TEST_F(TurretNetImageTest, AReplicaMakesNoMovementSoundInTheStepItsPositionChanges)
{
  const std::string pos = "[TurretsPos]\n[Joint]\nSectorAngleMin = -180\nSectorAngleMax = 180\n[end]\n[end]\n";
  CTurret* t = turret("[attach 0]\n[end]\n" + pos + pos, true);
  auto* rifle = make<CTurretRiffle>("Rifle.txt");
  auto* box = make<CPhysicsBody>("Box.txt");
  ASSERT_TRUE(t && rifle && box);
  // The rifle is mounted on the turret and the turret on the box, so that the sound step runs on a
  // turret that has both a weapon and a carrier.
  ASSERT_TRUE(t->attachChild(rifle, 0));
  ASSERT_TRUE(box->attachChild(t, 0));
  ASSERT_EQ(t->getParentBody(), box);
  // A marker that differs from the 0.5 written for a still axis: reading it back proves that the
  // step wrote nothing to the variable.
  constexpr float UNSET = 0.123f;
  t->setCommandI(20008, 0, 2);
  t->setCommand(5390, UNSET, 0);
  t->simulateNetImage(0.02f);
  EXPECT_FLOAT_EQ(sound(t, 5390), 0.5f) << "still: the axis' sound is off";
  // The marker is planted again together with the new position. In this step it must survive, and
  // the following step, with no further change of position, must replace it.
  t->setCommandI(20008, 1, 2);
  t->setCommand(5390, UNSET, 0);
  t->simulateNetImage(0.02f);
  ASSERT_EQ(t->getCurrentPosIndex(), 1);
  EXPECT_FLOAT_EQ(sound(t, 5390), UNSET) << "the step of the change";
  t->simulateNetImage(0.02f);
  EXPECT_FLOAT_EQ(sound(t, 5390), 0.5f) << "the next step";
}

TEST_F(TurretNetImageTest, AnImageWithoutAGunnerCeasesFire)
{
  CTurret* t = gunTurret(1, "1", "", true);
  ASSERT_NE(t, nullptr);
  CTurretsMachineGun* g = gun(t, 0);
  // With 0.35 in command 600 the gun counts as firing after its fire cycle, unlike 0.6, which
  // other tests here use for a shot that leaves it not firing.
  t->setCommand(600, 0.35f, CTurretsGun::BAND_FLAGS);
  g->updateFireCycle(0.02f);
  ASSERT_TRUE(g->isFiring());
  // No gunner was ever seated, so the image step itself has to stop the gun and clear its fire
  // value.
  t->simulateNetImage(0.02f);
  EXPECT_FALSE(g->isFiring());
  EXPECT_EQ(g->getFireValue(), 0.0f);
}

TEST_F(TurretNetImageTest, AReplicasDriveFlagsSayWhetherATraverseWithBothDrivesIsTurnedByHand)
{
  CTurret* t = turret("[TurretsPos]\n[Joint]\nHaveElectroControl = 1\n[end]\n[end]\n", true);
  ASSERT_NE(t, nullptr);
  // For a replica the drive flags and the two rates come in as arguments. With flags 1 variable
  // 5392 reads 0, for turning by hand; with flags 0 it reads 1. Only the first rate counts for
  // this axis, so 0.3 passed as the second leaves 5390 at its resting 0.5.
  t->updateMovementSounds(0.02f, false, 1, 0.3, 0.0);
  EXPECT_FLOAT_EQ(sound(t, 5392), 0.0f);
  EXPECT_FLOAT_EQ(sound(t, 5390), 0.75f);
  EXPECT_FLOAT_EQ(sound(t, 5391), 0.3f);
  t->updateMovementSounds(0.02f, false, 0, 0.0, 0.3);
  EXPECT_FLOAT_EQ(sound(t, 5392), 1.0f);
  EXPECT_FLOAT_EQ(sound(t, 5390), 0.5f) << "the pitch rate is not a traverse's";
}

// ---- Network state ----

TEST_F(TurretNetImageTest, ALocalPosRotTurretAtRestSendsTheAttachSitePose)
{
  // This text goes in before the plain turret is made, so that the world knows both files.
  const std::string local = add("LocalPosRot = 1\n[TurretsPos]\nposition = 1, 2, 3\n[Joint]\n[end]\n[end]\n");
  CTurret* plain = turret("[TurretsPos]\nposition = 1, 2, 3\n[Joint]\n[end]\n[end]\n");
  CTurret* t = made(local);
  ASSERT_TRUE(t && plain);
  // Both turrets must give the same result: the setting makes no difference at rest, and the
  // position's own offset of 1, 2, 3 must not appear in the state.
  for (CTurret* turret : {t, plain})
  {
    SWorldState state;
    // Filled with non-zero values beforehand, so the zeros checked below prove that the call
    // overwrites these fields instead of leaving them untouched.
    state.m_Position = Vec3d{5.0, 5.0, 5.0};
    state.m_AngularVelocity = Vec3f{1.0f, 1.0f, 1.0f};
    turret->initNetState(state);
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(state.m_Position[c], 0.0, 1e-12) << c;
    EXPECT_FLOAT_EQ(state.m_Orientation.w, 1.0f);
    EXPECT_FLOAT_EQ(state.m_Orientation.x, 0.0f);
    EXPECT_FLOAT_EQ(state.m_Orientation.y, 0.0f);
    EXPECT_FLOAT_EQ(state.m_Orientation.z, 0.0f);
    EXPECT_FLOAT_EQ(state.m_AngularVelocity.x, 0.0f);
  }
}

TEST_F(TurretNetImageTest, TheRiflesStateIsItsMountRelativeToTheTurret)
{
  CTurret* t = turret("[attach 0]\n[end]\n[TurretsPos]\n[end]\n");
  auto* rifle = make<CTurretRiffle>("Rifle.txt");
  auto* loose = make<CTurretRiffle>("Rifle.txt");
  ASSERT_TRUE(t && rifle && loose);
  ASSERT_TRUE(t->attachChild(rifle, 0));
  ASSERT_TRUE(t->setPosition(10.0, 0.0, 0.0));
  // The mount a quarter turn about y at (11, 2, 3): rows x' = -z, z' = x.
  Matrix4d mount = Matrix4d::identity();
  // The matrices use row vectors: the first three rows are the axes and the fourth is the
  // translation.
  mount.m[0][0] = 0.0, mount.m[0][2] = -1.0, mount.m[2][0] = 1.0, mount.m[2][2] = 0.0;
  mount.m[3][0] = 11.0, mount.m[3][1] = 2.0, mount.m[3][2] = 3.0;
  rifle->setMountMatrix(mount);
  SWorldState state;
  rifle->initNetState(state);
  // The turret stands at x = 10 and is not turned, so the mount at x = 11 gives 1, and y and z
  // carry over unchanged.
  EXPECT_NEAR(state.m_Position.x, 1.0, 1e-9);
  EXPECT_NEAR(state.m_Position.y, 2.0, 1e-9);
  EXPECT_NEAR(state.m_Position.z, 3.0, 1e-9);
  // A quarter turn has sine and cosine of 45 degrees, both the root of 0.5, in y and w. Absolute
  // values are compared because a quaternion and its negative describe the same rotation.
  EXPECT_NEAR(std::abs(state.m_Orientation.y), std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(std::abs(state.m_Orientation.w), std::sqrt(0.5f), 1e-6f);
  EXPECT_FLOAT_EQ(state.m_AngularVelocity.y, 0.0f);
  // Without a turret: the defaults.
  loose->setMountMatrix(mount);
  SWorldState defaults;
  loose->initNetState(defaults);
  EXPECT_EQ(defaults.m_Position.x, 0.0);
  EXPECT_FLOAT_EQ(defaults.m_Orientation.w, 1.0f);
}

// A child's state is read in its site's frame: a rifle on a site away from the turret's origin,
// turned on it, still lands on its mount when its state is built back into a world matrix.
TEST_F(TurretNetImageTest, TheRiflesStateIsTakenInItsSitesFrame)
{
  CTurret* t = turret("[attach 0]\n[end]\n[attach 1]\nposition = -2.0, 1.8, 0.0\nrotation = 90, 0, 0\n[end]\n"
                      "[TurretsPos]\n[end]\n");
  auto* rifle = make<CTurretRiffle>("Rifle.txt");
  ASSERT_TRUE(t && rifle);
  ASSERT_TRUE(t->attachChild(rifle, 1));
  ASSERT_TRUE(t->setPosition(10.0, 0.0, 0.0));
  Matrix4d mount = Matrix4d::identity();
  mount.m[0][0] = 0.0, mount.m[0][2] = -1.0, mount.m[2][0] = 1.0, mount.m[2][2] = 0.0;
  mount.m[3][0] = 8.5, mount.m[3][1] = 2.0, mount.m[3][2] = 0.5;
  rifle->setMountMatrix(mount);
  SWorldState state;
  rifle->initNetState(state);
  // Built back as a child's world matrix: its state in its site, on the turret.
  Matrix4d local;
  rifle->buildWorldMatrix(state, local);
  // The local matrix stands on the left because of the row vector order: first from rifle to
  // turret, then from turret to world. Swapping the factors gives a different matrix as soon as
  // either one is turned.
  const Matrix4d world = Math::multiply(local, t->getWorldMatrix());
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(world.m[i][j], mount.m[i][j], 1e-5) << i << " " << j;
  // Not the turret's own frame: the site's offset is taken out.
  EXPECT_GT(std::abs(state.m_Position.x - (8.5 - 10.0)) + std::abs(state.m_Position.y - 2.0), 1.0);
}

// ---- Animation arguments ----

TEST_F(TurretNetImageTest, TheCurrentPositionWritesLastAndThePreviousOneBeforeIt)
{
  // Seat argument 50 on all three positions, position-move argument 51 on all but the current.
  CTurret* t = turret("[TurretsPos]\nSeatArg = 50\nPosMoveArg = 51\n[end]\n[TurretsPos]\nSeatArg = 50\n[end]\n"
                      "[TurretsPos]\nSeatArg = 50\nPosMoveArg = 51\n[end]\n",
                      true);
  ASSERT_NE(t, nullptr);
  t->setCommandI(20008, 1, 2);
  t->simulateNetImage(0.02f);
  ASSERT_EQ(t->getCurrentPosIndex(), 1);
  // Each position gets values of its own, seats 0.2, 0.4, 0.6 and blends 0.1, 0.2, 0.3, so the
  // number that survives tells which position wrote last.
  for (int p = 0; p < 3; ++p)
  {
    t->getPos(p)->m_fSeatValue = 0.2f * float(p + 1);
    t->getPos(p)->m_fBlend = 0.1f * float(p + 1);
  }
  CQuickVector<SAnimationVal> list;
  t->collectPositionAnimationState(list);
  std::uint16_t flags = 0;
  // Plain index order would leave 0.6 from position 2. Argument 51 is not written by the current
  // position, so there the previous one, position 0, decides with 0.1 instead of the 0.3 of
  // position 2.
  EXPECT_FLOAT_EQ(arg(list, 50), 0.4f) << "the current position's seat";
  EXPECT_FLOAT_EQ(arg(list, 51, &flags), 0.1f) << "the previous position after the others";
  EXPECT_EQ(flags, 130);
}

TEST_F(TurretNetImageTest, AxisArgumentsTakeTheirFlagsAndControlValues)
{
  struct SCase
  {
    const char* m_Keys;
    std::uint16_t m_uFlags;
  };
  // Measured against the default 11, switching off NetworkSend removes the bit of value 2 and
  // leaves 9, while a cycled axis trades the bit of value 1 for 128, giving 138.
  const SCase cases[] = {{"", 11}, {"NetworkSend = 0\n", 9}, {"IsCycled = 1\n", 138}};
  // All three texts are written before the first turret is made, hence the two separate loops.
  std::vector<std::string> names;
  for (const SCase& c : cases)
    names.push_back(add(std::string("[TurretsPos]\n[Joint]\nAnimationArgNum = 40\nAnimationArgMin = 0.2\n"
                                    "AnimationArgMax = 0.8\nManualControlAnimationArgNum = 41\n"
                                    "ControlAnimationArgNum = 42\n") +
                        c.m_Keys + "[end]\n[end]\n"));
  for (std::size_t i = 0; i < std::size(cases); ++i)
  {
    const SCase& c = cases[i];
    CTurret* t = made(names[i]);
    ASSERT_NE(t, nullptr);
    CTurretsAxis& axis = t->getPos(0)->getAxes()[0];
    axis.m_dValue = 0.5;
    axis.m_dRate = -0.5;
    axis.m_dManualAngularSpeed = 1.0;
    CQuickVector<SAnimationVal> list;
    t->collectPositionAnimationState(list);
    std::uint16_t flags = 0;
    EXPECT_FLOAT_EQ(arg(list, 40, &flags), 0.5f);
    EXPECT_EQ(flags, c.m_uFlags) << c.m_Keys;
    // The hand control is centred on 0.5 and moves by half the ratio of rate to hand speed: 0.5 +
    // 0.5 * (-0.5 / 1.0) = 0.25.
    EXPECT_FLOAT_EQ(arg(list, 41), 0.25f) << "turned by hand at half its hand speed backwards";
    EXPECT_FLOAT_EQ(arg(list, 42), 0.5f);
    // At so small a hand speed the ratio is not formed, since -0.5 / 0.005 would be -100, and the
    // argument stays at its centre.
    axis.m_dManualAngularSpeed = 0.005;
    list.clear();
    t->collectPositionAnimationState(list);
    EXPECT_FLOAT_EQ(arg(list, 41), 0.5f) << "a hand speed of 0.01 rad/s or less";
  }
}

TEST_F(TurretNetImageTest, FireLightsShineInTheMiddleOfTheFireAnimation)
{
  CTurret* t = turret(std::string("[TurretsPos]\nFireLightArg = 700\n[GunAnimation]\nFireArg = -1\n[end]\n[end]\n") +
                      GUN + "NumOfAnimations = 1\n[end]\n" + ammunition(1, "1"));
  ASSERT_NE(t, nullptr);
  CTurretsMachineGun* g = gun(t, 0);
  // A single shot starts the fire animation. Ten steps of 0.01 s then outlast its period of 0.06
  // s, so the loop sees the light both on and at rest.
  t->setCommand(600, 0.6f, CTurretsGun::BAND_FLAGS);
  g->updateFireCycle(0.02f);
  bool seen[2] = {};
  for (int i = 0; i < 10; ++i)
  {
    CQuickVector<SAnimationVal> list;
    t->appendFireLightArgs(list);
    ASSERT_EQ(list.size(), 1);
    // The middle is progress between 0.2 and 0.8. Outside it the light argument is still sent,
    // with its resting value 0.81.
    const bool middle = std::abs(g->getFireProgress() - 0.5f) < 0.3f;
    EXPECT_FLOAT_EQ(arg(list, 700), middle ? 1.0f : 0.81f) << g->getFireProgress();
    seen[middle] = true;
    g->updateAnimation(0.01f);
  }
  // Guards the loop itself: without it the test would pass even if the progress never entered or
  // never left the middle.
  EXPECT_TRUE(seen[0] && seen[1]);
  // A fire argument of -1 names no argument (it would be argument 65535).
  CQuickVector<SAnimationVal> list;
  t->collectPositionAnimationState(list);
  EXPECT_TRUE(std::isnan(arg(list, 65535)));
  EXPECT_TRUE(std::isnan(arg(list, -1)));
}

TEST_F(TurretNetImageTest, TheDamageArgumentIsCappedWhileTheGroupsLive)
{
  CTurret* t = turret("DamageArg = 60\nMaxDamageArgValue = 0.7\n[dgroup Body]\nLifeRate = 1\n[end]\n"
                      "[TurretsPos]\n[end]\n");
  ASSERT_NE(t, nullptr);
  // Damage of 0.8 leaves health 0.2, so the argument would be 0.8 and the limit of 0.7 takes
  // effect.
  t->findGroupByName("Body")->applyDamage(-1, 0.8f);
  t->getDamage()->update();
  ASSERT_NEAR(t->getHealth(), 0.2f, 1e-6f);
  CQuickVector<SAnimationVal> list;
  t->getAnimationState(list);
  std::uint16_t flags = 0;
  EXPECT_FLOAT_EQ(arg(list, 60, &flags), 0.7f);
  EXPECT_EQ(flags, 2);
  EXPECT_FLOAT_EQ(arg(list, 1), 0.0f) << "argument 1 always";
  EXPECT_TRUE(std::isnan(arg(list, -1))) << "the visor's default argument -1 names none";
  for (std::int32_t id = 660; id < 664; ++id)
    EXPECT_FLOAT_EQ(arg(list, id), 0.5f) << "sway at rest";
  // Calls the damage base class by name to hit all groups at once. The health falls to 0, and the
  // argument then goes to its full 1.0 past the limit.
  t->CDamageGroups::applyDamage(1.0f);
  t->getDamage()->update();
  ASSERT_EQ(t->getHealth(), 0.0f);
  list.clear();
  t->getAnimationState(list);
  EXPECT_FLOAT_EQ(arg(list, 60), 1.0f) << "no cap once the groups are gone";
}

TEST_F(TurretNetImageTest, AMachineGunTellsItsCartridgesTotalAndReserve)
{
  // Written ahead of the second turret's creation, like the other tests with two texts.
  const std::string total = add(std::string("[TurretsPos]\n[GunAnimation]\n[end]\n[end]\n") + GUN +
                      "MaxRoundsTotal = 100\nCartridgesTotalArgIdx = 50\nReservedMagazinesArgIdx = 51\n[end]\n"
                      "[ammunition0]\ngunammunition0 = 1\n[end]\n[gunammunition1]\n"
                      "bulletconfig = \"LuaScripts/WorldObjects/Bullets/S3.txt\"\nRoundsInMagazine = 50\n"
                      "ReservedMagazines = 0\nMaxReservedMagazines = 3\n[end]\n");
  CTurret* reserve = turret(std::string("[TurretsPos]\n[GunAnimation]\n[end]\n[end]\n") + GUN +
                            "ReservedMagazinesArgIdx = 51\n[end]\n[ammunition0]\ngunammunition0 = 1\n[end]\n"
                            "[gunammunition1]\nbulletconfig = \"LuaScripts/WorldObjects/Bullets/S3.txt\"\n"
                            "RoundsInMagazine = 10\nReservedMagazines = 3\nMaxReservedMagazines = 3\n[end]\n");
  CTurret* t = made(total);
  ASSERT_TRUE(t && reserve);
  CQuickVector<SAnimationVal> list;
  t->collectPositionAnimationState(list);
  // The formula is 1 - (n - 0.5) / (max + 1): 50 rounds of at most 100 give 1 - 49.5 / 101.
  // Magazines follow the same rule with the loaded one counted in, so with at most 3 in reserve
  // the divisor is 4, and n is 1 here and 4 for the other turret, giving 0.875 and 0.125.
  EXPECT_FLOAT_EQ(arg(list, 50), float(1.0 - 49.5 / 101.0));
  EXPECT_FLOAT_EQ(arg(list, 51), float(1.0 - 0.5 / 4.0)) << "one magazine of three reserved";
  list.clear();
  reserve->collectPositionAnimationState(list);
  EXPECT_FLOAT_EQ(arg(list, 51), 0.125f) << "four magazines";
  // A replica shows only the base arguments.
  reserve->setNetworkReplica();
  list.clear();
  reserve->collectPositionAnimationState(list);
  EXPECT_TRUE(std::isnan(arg(list, 51)));
}

// ---- Sounds ----

TEST_F(TurretNetImageTest, AxesSharingASoundNumberShareTheFastestRate)
{
  CTurret* t = turret("[TurretsPos]\n[Joint]\n[end]\n[Joint]\n[end]\n[Joint]\nSoundNumber = 3\n[end]\n[end]\n");
  ASSERT_NE(t, nullptr);
  auto& axes = t->getPos(0)->getAxes();
  struct SCase
  {
    double m_dFirst, m_dSecond;
    float m_fMoving, m_fRate;
  };
  // The larger magnitude wins and is limited to 1: 0.3 with 0.6 gives 0.6, and 0.3 with -1.5 gives
  // 1.0. With both at rest the moving value returns to 0.5.
  const SCase cases[] = {{0.3, 0.6, 0.75f, 0.6f}, {0.3, -1.5, 0.75f, 1.0f}, {0.0, 0.0, 0.5f, 0.0f}};
  for (const SCase& c : cases)
  {
    axes[0].m_dRate = c.m_dFirst;
    axes[1].m_dRate = c.m_dSecond;
    // The third axis has another sound number, so its high rate must not reach the shared
    // variable; if it did, the first case would read 1.0 instead of 0.6.
    axes[2].m_dRate = 5.0;
    t->updateMovementSounds(0.02f, true, 0, 0.0, 0.0);
    EXPECT_FLOAT_EQ(sound(t, 5390), c.m_fMoving) << c.m_dSecond;
    EXPECT_FLOAT_EQ(sound(t, 5391), c.m_fRate) << c.m_dSecond;
    EXPECT_FLOAT_EQ(sound(t, 5392), 1.0f);
  }
  float none = 0.0f;
  EXPECT_FALSE(t->getCommand(5000, &none)) << "sound number 3 has no variables";
}

TEST_F(TurretNetImageTest, AShotSoundsOnceAfterTheGunStoppedFiring)
{
  CTurret* t = gunTurret(1, "1");
  ASSERT_NE(t, nullptr);
  CTurretsMachineGun* g = gun(t, 0);
  // The gun's sound number is the index into all three tables, each of which gives an offset from
  // the common sound command base.
  const auto k = std::size_t(g->getSoundNumber());
  const std::int32_t e = CPhysicsBody::SOUND_COMMAND_BASE + turretSoundTables().m_E[k];
  const std::int32_t f = CPhysicsBody::SOUND_COMMAND_BASE + STurretSoundTables::F[k];
  const std::int32_t shot = CPhysicsBody::SOUND_COMMAND_BASE + STurretSoundTables::G[k];
  t->setCommand(600, 0.6f, CTurretsGun::BAND_FLAGS);
  g->updateFireCycle(0.02f);
  ASSERT_FALSE(g->isFiring());
  // The gun has already stopped firing when the sounds are updated, yet the shot must still be
  // heard. The first update reports it and the second takes the first two variables back to 0.5,
  // so one shot isn't sounded twice.
  t->updateGunSounds(0.02f);
  EXPECT_FLOAT_EQ(sound(t, e), 0.75f);
  EXPECT_FLOAT_EQ(sound(t, f), 0.8f);
  EXPECT_FLOAT_EQ(sound(t, shot), 3.0f);
  t->updateGunSounds(0.02f);
  EXPECT_FLOAT_EQ(sound(t, e), 0.5f);
  EXPECT_FLOAT_EQ(sound(t, f), 0.5f);
}

TEST_F(TurretNetImageTest, TheOwnersSoundStepTellsMovingSeatsAndAnUnpoweredDrive)
{
  CTurret* t = turret("[TurretsPos]\n[end]\n[TurretsPos]\n[end]\n");
  ASSERT_NE(t, nullptr);
  struct SCase
  {
    float m_fSeat, m_fRate;
    float m_fUp, m_fDown;
  };
  // A moving seat sets only its own variable.
  const SCase cases[] = {{1.0f, 1.0f, 0.5f, 0.5f}, {0.5f, -1.0f, 0.75f, 0.5f}, {0.5f, 1.0f, 0.75f, 0.75f}};
  // The order of the cases matters, because a step writes only the variable of the current
  // direction. The 0.75 expected for 5152 in the last case is left over from the one before. In
  // the first case the seat has reached 1.0, so it makes no sound although its rate is not zero.
  for (const SCase& c : cases)
  {
    t->getPos(1)->m_fSeatValue = c.m_fSeat;
    t->getPos(1)->m_fSeatRate = c.m_fRate;
    t->prepareSoundArguments(0.02f);
    EXPECT_FLOAT_EQ(sound(t, 5152), c.m_fUp) << c.m_fSeat << " " << c.m_fRate;
    EXPECT_FLOAT_EQ(sound(t, 5160), c.m_fDown) << c.m_fSeat << " " << c.m_fRate;
  }
  EXPECT_FLOAT_EQ(sound(t, 5149), 0.5f) << "standing, without a local gunner";
  EXPECT_FLOAT_EQ(sound(t, 5331), 0.5f);
  EXPECT_FLOAT_EQ(sound(t, 5332), 0.5f);
}

TEST_F(TurretNetImageTest, AReplicaCompletesTheReceivedArgumentsWithItsSeatsLightsAndSway)
{
  CTurret* t = turret("[TurretsPos]\nSeatArg = 50\nFireLightArg = 700\n[end]\n[TurretsPos]\nSeatArg = 51\n[end]\n",
                      true);
  ASSERT_NE(t, nullptr);
  t->getPos(1)->m_fSeatValue = 0.3f;
  CPhysicsBody::CCommandMap received;
  // Argument 51 arrives from the network with 0.9, while the replica's own seat stands at 0.3.
  // Arguments 50, 700 and the sway are not received at all and have to be added to the same map.
  SAnimationVal old;
  old.m_iId = 51;
  old.setValue(0.9f);
  received.insert(51, old);
  t->receiveNetArguments(received);
  // Also checks the flag word. A missing argument gives NaN, so the comparison fails as well and
  // the map is never read at a negative index.
  auto value = [&](std::int32_t id, std::uint16_t flags) {
    const int i = received.find(id);
    EXPECT_GE(i, 0) << id;
    if (i < 0)
      return std::nanf("");
    EXPECT_EQ(received.valueAt(i).m_uFlags, flags) << id;
    return received.valueAt(i).getValue();
  };
  EXPECT_FLOAT_EQ(value(50, 0), 1.0f);
  EXPECT_FLOAT_EQ(value(51, 0), 0.3f) << "the replica's own seat over the received one";
  EXPECT_FLOAT_EQ(value(700, 0), 0.81f);
  for (std::int32_t id = 660; id < 664; ++id)
    EXPECT_FLOAT_EQ(value(id, 512), 0.5f);
}

TEST_F(TurretNetImageTest, AHatchLeavingItsClosedStopSoundsItsLockAndStartThenMovesThenStops)
{
  // A travel time of 0.2 s makes each step of 0.01 s move the hatch by 0.05 of its way.
  CTurret* t = turret("AutoCanopy = 0\ncanopytime = 0.2\nCanopyOpenByDefault = 0\n[TurretsPos]\n[end]\n");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->getHatch().m_fValue, 0.0f);
  ASSERT_EQ(t->getHatch().m_iLockSoundMask, 9);
  constexpr float UNSET = 0.123f;
  // The marker goes into all four variables, so the checks can tell a sound that was written from
  // one that was left alone.
  for (std::int32_t id : {5323, 5325, 5326, 5327})
    t->setCommand(id, UNSET, 0);
  t->setHatchOpen(true);
  t->updateHatch(0.01f);
  t->updateHatchSounds();
  EXPECT_NEAR(t->getHatch().m_fValue, 0.05f, 1e-6f);
  // The lock and start sounds are checked against a range from 0.75 up to but not including 0.85,
  // not against one fixed number.
  EXPECT_GE(sound(t, 5325), 0.75f);
  EXPECT_LT(sound(t, 5325), 0.85f);
  EXPECT_GE(sound(t, 5326), 0.75f);
  EXPECT_LT(sound(t, 5326), 0.85f);
  EXPECT_FLOAT_EQ(sound(t, 5323), 0.75f);
  EXPECT_FLOAT_EQ(sound(t, 5327), UNSET);
  // Moving on: only the moving sound.
  for (std::int32_t id : {5325, 5326})
    t->setCommand(id, UNSET, 0);
  t->updateHatch(0.01f);
  t->updateHatchSounds();
  EXPECT_FLOAT_EQ(sound(t, 5323), 0.75f);
  EXPECT_FLOAT_EQ(sound(t, 5325), UNSET);
  EXPECT_FLOAT_EQ(sound(t, 5326), UNSET);
  // Thirty steps would cover 1.5 of the way, more than the 0.9 that is left, so the hatch must
  // stop exactly at 1.0. The sounds are updated only afterwards and find it standing still.
  for (int i = 0; i < 30; ++i)
    t->updateHatch(0.01f);
  ASSERT_EQ(t->getHatch().m_fValue, 1.0f);
  t->updateHatchSounds();
  EXPECT_FLOAT_EQ(sound(t, 5323), 0.5f) << "stopped";
}
} // namespace
