// The character's hand weapons in its seat (drawing and firing with the player's controls, the
// shot of command 2 a replica replays, delegation under a closed canopy, the weapon-state message),
// its health notices and the animation arguments it sends.
#include "BotWorld.h"

#include "crew/HandGun.h"
#include "crew/character/BotCharacter.h"
#include "effects/batch/BatchBallistics.h"
#include "effects/batch/BatchFactory.h"

#include <cstring>
#include <limits>

using namespace BotTest;

namespace
{
// A fresh gun of this file has 7 of its 10 rounds loaded and 3 in reserve. It sets no Deviation,
// so the shot test can compare the velocity with the head's forward axis.
const char* const PISTOL = "ContentName = pistol, 17\n[clip]\nStartSpeed = 300\nAmmo = 10\nCapacity = 7\n"
                           "FName = \"LuaScripts/WorldObjects/Guns/Round.txt\"\n[end]\n";
const std::string GUNS = "gun = LuaScripts/WorldObjects/Guns/Pistol.txt\n"
                         "gun = LuaScripts/WorldObjects/Guns/Pistol.txt, 3\n"
                         "gun = LuaScripts/WorldObjects/Guns/Pistol.txt\n";

class CharacterGearTest : public BotWorldTest
{
protected:
  // The factory reads the folder once, so the files must be written before seated() first starts
  // it. A new test's object file belongs here as well.
  void SetUp() override
  {
    BotWorldTest::SetUp();
    write("BatchFactory.txt", "class_name = CBatchFactory\n");
    write("Guns/Round.txt", "class_name = CBatchBallistics\n");
    write("Guns/Pistol.txt", PISTOL);
    write("Character.txt", "class_name = CBotCharacter\n[attach 0]\n[end]\n"
                           "controller = LuaScripts/WorldObjects/Controllers/Human.txt\nGunVisArg = 40\n" +
                             GUNS);
    write("Closed.txt", "class_name = CBotCharacter\n[attach 0]\n[end]\n"
                        "controller = LuaScripts/WorldObjects/Controllers/Human.txt\nGunVisArg = 40\n"
                        "GunInClosedCockpit = true\n" +
                          GUNS);
    write("Anim.txt", "framescount = 100\nfps = 25\nargalias = 7 1\n[animation idle]\nrange = 0 10\n"
                      "nextanimation = idle\n[end]\n");
    write("Overlay.txt", "class_name = CBotCharacter\n[attach 0]\n[end]\nanimator = LuaScripts/WorldObjects/Anim.txt\n"
                         "ArmorArg = 31\nFaceArg = 30\nFacePhase = 0.25\n");
    write("Notified.txt", "class_name = CBotCharacter\n[attach 0]\n[end]\nGUIHealthMessage = 40\n");
    write("Dressed.txt", "class_name = CBotCharacter\n[attach 0]\n[end]\nFaceArg = 30\nFacePhase = 0.5\n"
                         "ArmorArg = 31\nGunVisArg = 32\nScarfPhaseArg = 0\ncloth = 1, helmet, 50, 0.25\n"
                         "cloth = 0, scarf, 51, 0.5\nreplicatedarg = 60, 0.75\n" +
                           GUNS);
  }

  // A character of the file in a tank seat with the canopy as given, human-controlled.
  CBotCharacter* seated(const std::string& file, float canopy)
  {
    // A second call in the same test keeps the running world and makes another seat, which
    // replaces m_pSeat.
    if (!m_Factory)
    {
      start();
      m_Factory->registerCreator("CBotCharacter", new CNetCreator<CBotCharacter>);
      m_Factory->registerCreator("CBatchFactory", new CNetCreator<CBatchFactory>);
      SObjectAttr attr;
      EXPECT_NE(m_World.createObject("LuaScripts/WorldObjects/BatchFactory.txt", 0, &attr), nullptr);
    }
    m_pSeat = make<CSeatBody>("Seat.txt");
    m_pSeat->m_fCanopy = canopy;
    // Above the ground: a head below it dies.
    m_pSeat->setPosition(100.0, GROUND + 2.0, 100.0);
    auto* character = dynamic_cast<CBotCharacter*>(bot(file));
    EXPECT_TRUE(m_pSeat && character);
    // The EXPECT above records the failure without leaving, and ASSERT macros need a void
    // function. This check keeps a null from being used; the caller has to test the result.
    if (!m_pSeat || !character)
      return nullptr;
    EXPECT_TRUE(m_pSeat->attachChild(character, 0));
    character->setHumanControlled(true);
    return character;
  }

  // A button pressed for one step.
  void click(CPhysicsBody* body, const char* name)
  {
    // The step with the button up lets the next click of the same name count as a new press. A
    // click therefore also uses up two steps of a running lock.
    press(name, true);
    step(body);
    press(name, false);
    step(body);
  }

  static float command(const CPhysicsBody& body, std::int32_t id)
  {
    float value = -1.0f;
    body.getCommand(id, &value);
    return value;
  }

  static float argument(const CBotCharacter& c, std::int32_t id)
  {
    // The list is built anew at each call and the first entry with the id wins. A missing id gives
    // -1, so an expected 0 means that the argument is sent with the value 0.
    CQuickVector<SAnimationVal> list;
    c.getAnimationState(list);
    for (const SAnimationVal& entry : list)
      if (entry.m_iId == id)
        return entry.getValue();
    return -1.0f;
  }

  CSeatBody* m_pSeat = nullptr;
};
} // namespace

TEST_F(CharacterGearTest, APlayerDrawsByTheGunsSlotAndFiresThroughCommandTwo)
{
  CBotCharacter* c = seated("Character.txt", 1.0f);
  ASSERT_NE(c, nullptr);
  step(m_pSeat);
  // The button's number is one above the slot: BC_GUN4 asks for slot 3, which the second gun of
  // the list has, hence index 1.
  click(m_pSeat, "BC_GUN4");
  EXPECT_EQ(c->getCurrentWeaponIndex(), 1) << "the gun of slot 3";
  click(m_pSeat, "BC_GUN0");
  EXPECT_EQ(c->getCurrentWeaponIndex(), 1) << "not while the drawing locks it";
  step(m_pSeat, CHandGun::DRAW_LOCK_STEPS);
  click(m_pSeat, "BC_GUN0");
  EXPECT_EQ(c->getCurrentWeaponIndex(), -1);
  click(m_pSeat, "BC_GUN1");
  ASSERT_EQ(c->getCurrentWeaponIndex(), 0);
  EXPECT_FLOAT_EQ(argument(*c, 40), 0.046875f) << "(0 + 1) / 32 + 1 / 64";
  step(m_pSeat, CHandGun::DRAW_LOCK_STEPS);
  click(m_pSeat, "BC_GUNFIRE");
  EXPECT_EQ(c->getShotCounter(), 1);
  // The code adds 1000 for a real shot, 100 for a local one, ten times the gun's index and the
  // counter's digit: 1000 + 100 + 0 + 1 = 1101.
  EXPECT_EQ(command(*c, 2), 1101.0f) << "gun 0, counter 1, local, real";
  EXPECT_EQ(command(*c, 20006), 1.0f);
  EXPECT_EQ(c->getAmmoRounds(0), 9);
  EXPECT_EQ(c->getAmmoCapacity(0), 10);
  EXPECT_EQ(c->getAmmoRounds(5), 0);
  EXPECT_TRUE(c->needsRearm());
  // The number given is that of the loaded rounds. The shot left 6 loaded and 3 in reserve;
  // loading 7 leaves the reserve alone, which makes 10 again.
  c->setAmmoRounds(0, 7);
  EXPECT_EQ(c->getAmmoRounds(0), 10) << "7 loaded and 3 in reserve";
}

// The shot leaves half a metre ahead of the head along its forward axis, at the start speed.
TEST_F(CharacterGearTest, TheShotLeavesHalfAMetreAheadOfTheHeadAtTheStartSpeed)
{
  CBotCharacter* c = seated("Character.txt", 1.0f);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->getHeadBody(), nullptr);
  step(m_pSeat);
  click(m_pSeat, "BC_GUN1");
  step(m_pSeat, CHandGun::DRAW_LOCK_STEPS);
  // Read before the click, because the shot leaves during it and the expected position must come
  // from the head as it was then.
  const CPhysicsBody::Mat4d head = c->getHeadBody()->getWorldMatrix();
  click(m_pSeat, "BC_GUNFIRE");
  ASSERT_EQ(c->getShotCounter(), 1);
  auto* rounds = dynamic_cast<CBatchBallistics*>(m_World.getBatchFactory()->getHandler(0));
  ASSERT_TRUE(rounds && rounds->getObjectCount() == 1);
  const SBatchProjectileRecord* shot = rounds->getRecord(0);
  const Vec3d at = head.getRow3(3), forward = head.getRow3(0);
  // Without unit length the factors 0.5 and 300 below would not stand for metres and metres per
  // second.
  ASSERT_NEAR(forward.x * forward.x + forward.y * forward.y + forward.z * forward.z, 1.0, 1e-6);
  EXPECT_NEAR(shot->m_Position[0], at.x + 0.5 * forward.x, 1e-4);
  EXPECT_NEAR(shot->m_Position[1], at.y + 0.5 * forward.y, 1e-4);
  EXPECT_NEAR(shot->m_Position[2], at.z + 0.5 * forward.z, 1e-4);
  EXPECT_NEAR(shot->m_Velocity[0], 300.0 * forward.x, 1e-3);
  EXPECT_NEAR(shot->m_Velocity[1], 300.0 * forward.y, 1e-3);
  EXPECT_NEAR(shot->m_Velocity[2], 300.0 * forward.z, 1e-3);
}

TEST_F(CharacterGearTest, TheWeaponStateMessageOfTheDrawnGun)
{
  CBotCharacter* c = seated("Character.txt", 1.0f);
  ASSERT_NE(c, nullptr);
  step(m_pSeat);
  outMessages(CBotCharacter::MSG_WEAPON_STATE);
  ASSERT_TRUE(c->selectHandGun(2));
  step(m_pSeat);
  const auto messages = outMessages(CBotCharacter::MSG_WEAPON_STATE);
  ASSERT_FALSE(messages.empty());
  const std::vector<std::uint8_t>& bytes = messages.back();
  ASSERT_EQ(bytes.size(), 84u);
  // The zeros pad the name to 64 bytes. Four 32-bit integers follow in bytes 64 to 79, and byte 80
  // holds the delegation flag, 0 here under the open canopy: 64 + 16 + 4 = 84.
  std::vector<std::uint8_t> expected(84, 0);
  std::memcpy(expected.data(), "pistol", 6);
  const std::int32_t fields[4] = {17, 2, 7, 10};
  std::memcpy(expected.data() + 64, fields, sizeof(fields));
  EXPECT_EQ(bytes, expected);
}

TEST_F(CharacterGearTest, AClosedCanopyDelegatesTheGunAndItsShotsAreNotReal)
{
  CBotCharacter* c = seated("Closed.txt", 0.0f);
  ASSERT_NE(c, nullptr);
  step(m_pSeat);
  ASSERT_TRUE(c->selectHandGun(0));
  step(m_pSeat);
  EXPECT_TRUE(c->isWeaponDelegated());
  // The argument is still sent, but as 0 instead of the 0.046875 that gun 0 gives when it is drawn
  // under an open canopy.
  EXPECT_EQ(argument(*c, 40), 0.0f);
  const auto messages = outMessages(CBotCharacter::MSG_WEAPON_STATE);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back()[80], 1);
  step(m_pSeat, CHandGun::DRAW_LOCK_STEPS);
  // Called directly, without the fire button. The code is 100 + 0 + 1 = 101; the 1000 of a real
  // shot is left out.
  c->tryFireHandGun(0.02f, 0);
  EXPECT_EQ(command(*c, 2), 101.0f) << "local, not real";
  m_pSeat->m_fCanopy = 1.0f;
  step(m_pSeat);
  EXPECT_FALSE(c->isWeaponDelegated());

  // Without the key a closed canopy puts the gun away.
  CBotCharacter* open = seated("Character.txt", 1.0f);
  ASSERT_TRUE(open->selectHandGun(0));
  // Half open is already too little for a gun without the key. The lock first keeps the gun in the
  // hand, so putting it away needs one step more than the lock lasts.
  m_pSeat->m_fCanopy = 0.5f;
  step(m_pSeat, CHandGun::DRAW_LOCK_STEPS + 1);
  EXPECT_EQ(open->getCurrentWeaponIndex(), -1) << "once the drawing's lock is over";
  EXPECT_FALSE(open->selectHandGun(0));
}

TEST_F(CharacterGearTest, AReplicaReplaysTheShotOfANewCounterDigitOnly)
{
  CBotCharacter* c = seated("Character.txt", 1.0f);
  ASSERT_NE(c, nullptr);
  c->setNetworkReplica();
  CHandGun& gun = *c->getHandGun(2);
  gun.takeEvent(true);
  c->setCommand(2, 1127.0f, 2);
  c->preProcessNetworkData(0.02f);
  EXPECT_EQ(gun.takeEvent(true), CHandGun::HGE_FIRED) << "gun 2, local, real, counter 7";
  EXPECT_EQ(gun.getLoadedRounds(0), 7) << "a replay takes no round";
  // The command still holds 1127. Its digit 7 equals the one replayed last, so a code that stays
  // in place fires once.
  c->preProcessNetworkData(0.02f);
  EXPECT_EQ(gun.takeEvent(true), CHandGun::HGE_NONE) << "the same digit again";
  c->setCommand(2, 1128.0f, 2);
  c->preProcessNetworkData(0.02f);
  EXPECT_EQ(gun.takeEvent(true), CHandGun::HGE_FIRED);
  // No shot code outside the codes' range fires, not even one whose digits name a gun.
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // 2227 would read as gun 2 with a new digit 7, so the range alone rules it out. The other values
  // have no defined conversion to an integer, so the range has to be checked on the float first.
  for (const float code : {2227.0f, 1.0e30f, inf, nan})
  {
    c->setCommand(2, code, 2);
    c->preProcessNetworkData(0.02f);
    EXPECT_EQ(gun.takeEvent(true), CHandGun::HGE_NONE) << code;
  }
  c->setCommand(2, 1129.0f, 2);
  c->preProcessNetworkData(0.02f);
  EXPECT_EQ(gun.takeEvent(true), CHandGun::HGE_FIRED) << "a good code after them still fires";
}

TEST_F(CharacterGearTest, HealthNoticesAtAHalfAtDeathAndBackAtOneEverySixteenSteps)
{
  CBotCharacter* c = seated("Notified.txt", 1.0f);
  ASSERT_NE(c, nullptr);
  // Each read must give just the notices sent since the one before, as the expected lists below
  // hold a single value.
  auto notices = [&] { return controlValues(CBotCharacter::CONTROL_HEALTH_MESSAGE); };
  step(m_pSeat, 16);
  EXPECT_TRUE(notices().empty());
  c->reduceHealth(0.5f);
  step(m_pSeat, 16);
  EXPECT_EQ(notices(), std::vector<float>{40.0f});
  // A negative reduction heals: 0.5 + 0.5 = 1. The notices count from GUIHealthMessage = 40: 40 at
  // a half, 41 at death, 42 back at full health.
  c->reduceHealth(-0.5f);
  step(m_pSeat, 16);
  EXPECT_EQ(notices(), std::vector<float>{42.0f});
  // Health falls from 1 to 0 between two checks, so the half is passed without a notice of its
  // own.
  c->reduceHealth(1.0f);
  step(m_pSeat, 16);
  EXPECT_EQ(notices(), std::vector<float>{41.0f});
}

TEST_F(CharacterGearTest, TheArgumentsOfADressedCharacterInTheirOrder)
{
  CBotCharacter* c = seated("Dressed.txt", 1.0f);
  ASSERT_NE(c, nullptr);
  step(m_pSeat);
  CQuickVector<SAnimationVal> bot;
  // The qualified call runs the base class's version instead of the override. Its entries come
  // first in the character's list, so its size tells where the character's own begin.
  static_cast<const CBot*>(c)->CBot::getAnimationState(bot);
  CQuickVector<SAnimationVal> list;
  c->getAnimationState(list);
  std::vector<std::pair<std::int32_t, std::uint16_t>> order;
  for (int i = bot.size(); i < list.size(); ++i)
    order.emplace_back(list[i].m_iId, list[i].m_uFlags);
  // Pairs of id and flags. Argument 51, whose cloth line starts with 0, goes before 50, whose line
  // starts with 1, though the file lists them the other way round.
  const std::vector<std::pair<std::int32_t, std::uint16_t>> expected = {
    {25, 0}, {24, 0}, {31, 0}, {333, 6}, {32, 2}, {30, 0}, {51, 2}, {50, 2}, {60, 1}};
  EXPECT_EQ(order, expected);
  EXPECT_FLOAT_EQ(argument(*c, 32), 0.015625f) << "no gun drawn";
  EXPECT_FLOAT_EQ(argument(*c, 50), 0.25f);
  EXPECT_FLOAT_EQ(argument(*c, 60), 0.75f);
}

TEST_F(CharacterGearTest, AReplicaLaysItsAnimatorScarfAndGearOverTheReceivedArguments)
{
  CBotCharacter* c = seated("Overlay.txt", 1.0f);
  ASSERT_NE(c, nullptr);
  // Five steps of 0.02 s put the animator 0.1 s into its loop of 10 frames at 25 fps, which lasts
  // 0.4 s. The range ends at frame 10 of 100, so argument 7 must become 0.1 * 0.25 = 0.025 in
  // place of the received 0.9.
  step(m_pSeat, 5);
  c->setNetworkReplica();
  CPhysicsBody::CCommandMap received;
  // 65543 is 65536 + 7 and 131079 is 131072 + 7: both belong to the animator's argument 7. The
  // character's file does not mention 500.
  for (const auto& [id, value] : {std::pair{7, 0.9f}, std::pair{65543, 0.3f}, std::pair{131079, 0.5f},
                                  std::pair{500, 0.1f}, std::pair{333, 0.7f}})
  {
    SAnimationVal entry;
    entry.m_iId = id;
    entry.setValue(value);
    received.insert(id, entry);
  }
  c->receiveNetArguments(received);
  auto at = [&](std::int32_t id) { return received.find(id); };
  EXPECT_LT(at(65543), 0) << "the owner's blend arguments go";
  EXPECT_LT(at(131079), 0);
  ASSERT_GE(at(7), 0);
  EXPECT_NEAR(received.valueAt(at(7)).getValue(), 0.1f * (0.1f / 0.4f), 1e-5f) << "the replica's own animator";
  ASSERT_GE(at(500), 0);
  EXPECT_EQ(received.valueAt(at(500)).getValue(), 0.1f) << "others stay";
  EXPECT_EQ(received.valueAt(at(333)).getValue(), 0.7f) << "dirt is not overlaid";
  for (std::int32_t id : {10, 11, 12})
  {
    ASSERT_GE(at(id), 0) << id;
    EXPECT_EQ(received.valueAt(at(id)).m_uFlags, 128) << id;
  }
  ASSERT_GE(at(30), 0);
  EXPECT_EQ(received.valueAt(at(30)).getValue(), 0.25f);
  for (std::int32_t id : {24, 25, 31})
    EXPECT_GE(at(id), 0) << id;
}

TEST_F(CharacterGearTest, GogglesEaseInByAFifthOfTheWayAndArmourStepsByFiveHundredths)
{
  CBotCharacter* c = seated("Dressed.txt", 1.0f);
  ASSERT_NE(c, nullptr);
  step(m_pSeat);
  EXPECT_EQ(c->getGogglesLevel(), 0.0f);
  EXPECT_EQ(c->getArmorLevel(), 0.0f);
  EXPECT_TRUE(c->hasArmorArg());
  // The vehicle asks for goggles (bit 0) and armour (bit 1).
  m_pSeat->setCommandI(20012, 3, 0);
  step(m_pSeat);
  // Goggles cover a twentieth of the remaining way at each step, 0.05 and then 0.0975, so they
  // slow down towards 1. Armour moves by a constant 0.05.
  EXPECT_FLOAT_EQ(c->getGogglesLevel(), 0.05f);
  EXPECT_FLOAT_EQ(c->getArmorLevel(), 0.05f);
  step(m_pSeat);
  EXPECT_FLOAT_EQ(c->getGogglesLevel(), 0.05f + 0.95f * 0.05f);
  // Armour needs 20 steps from 0 to 1. After 32 steps it must be exactly 1, so the level stops
  // there.
  step(m_pSeat, 30);
  EXPECT_EQ(c->getArmorLevel(), 1.0f);
  EXPECT_FLOAT_EQ(argument(*c, 31), 1.0f);
  m_pSeat->setCommandI(20012, 0, 0);
  step(m_pSeat);
  EXPECT_FLOAT_EQ(c->getArmorLevel(), 0.95f);
  EXPECT_EQ(c->getMaskLevel(), 0.0f) << "no oxygen supply";
}
