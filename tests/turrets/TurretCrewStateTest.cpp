// A turret's crew-state record from the owner to a replica (the byte layout, fills, damage, health
// and the rounds left it tells), records refused whole, the owner's channel as the only source;
// the turret's damage answers (hit materials and the damage mode) and its crew services (gun gas,
// the visor cameras' bar and lock).
#include "collision/AnimatedObject.h"
#include "collision/AnimatedObjectTemplate.h"
#include "collision/Convex.h"
#include "crew/character/BotCharacter.h"
#include "interfaces/net/NetPacket.h"
#include "objects/DamageObject.h"
#include "tests/objects/controllers/ControllerWorld.h"
#include "tests/objects/physics/SolidBox.h"
#include "tests/objects/replication/ReplicationSupport.h"
#include "turrets/Turret.h"
#include "turrets/TurretCarrier.h"
#include "turrets/TurretCrewState.h"
#include "turrets/TurretsMachineGun.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using namespace SimulationSystem;
using namespace ControllerTest;
using Bytes = std::vector<std::uint8_t>;

// Checks the record a turret's owner writes with writeCrewState and a replica applies with
// readCrewState, along with the turret's answers on hits, gun gas, visor cameras and hatch. Tests
// write configuration texts, make turrets from them and compare whole records or single values.
// turret() builds an owner and replica() turns the same build into a receiver; record() takes the
// bytes out, read() feeds them straight in and deliver() goes through the owner's channel. An
// owned turret ignores a record, so a receiving turret has to be marked as a replica first.
constexpr int BELT = 40;
// Two more guns than the four a record holds, so the tests also meet guns that no record speaks
// for.
constexpr int SIX_GUNS = 6;

// An aircraft as far as a turret asks it: its hit materials in flight or on the ground, and the
// canopy jettisons it was asked for.
class CFlyingBox : public PhysicsTest::CSolidBox, public ITurretCarrier
{
public:
  using CSolidBox::CSolidBox;
  // These three answers stay fixed, so the aircraft tests vary with the flight flag and the
  // turret's own state.
  float getTrueAltitude() const override { return 1000.0f; }
  void getTrueAirSpeed_wcs(Vec3f& out) const override { out = Vec3f{}; }
  std::uint8_t getReArmStage() const override { return 0; }
  std::int32_t getFlightStateDamageType(std::int32_t code) const override
  {
    // The flag picks the variant of the turret's material: MT_INFLIGHT_METAL in flight, MT_METAL
    // on the ground.
    return selectDamageTypeVariant(code, m_bInFlight);
  }
  // Counts instead of setting a flag, so that a second jettison would show.
  void removeCanopy() override { ++m_iCanopiesRemoved; }
  bool m_bInFlight = true;
  int m_iCanopiesRemoved = 0;
};

class TurretCrewStateTest : public ControllerWorldTest
{
protected:
  void registerClasses(CGameObjectFactory& factory) override
  {
    // These names must match the class_name lines of the texts, which choose the creator.
    factory.registerCreator("CTurret", new CNetCreator<CTurret>);
    factory.registerCreator("CFlyingBox", new CSimCreator<CFlyingBox>);
    factory.registerCreator("CBotCharacter", new CNetCreator<CBotCharacter>);
  }

  void SetUp() override
  {
    ControllerWorldTest::SetUp();
    write("Guns/TestGun.txt", "Name = \"TestGun\"\nGage = 7.92\nShotRate = 600\nShotAnimationPeriod = 0.06\n");
    write("Bullets/A.txt", "Gage = 7.92\nMass = 0.01\n");
    write("Shell.txt", "ArmorParameters = 0.5, 20, 800\n");
    // copy_file does not create the target folder, so it is made first. An earlier test may have
    // left box.col behind, hence the overwrite.
    std::filesystem::create_directories("collision");
    std::filesystem::copy_file(std::filesystem::path(std::getenv("KALVEX_SOURCE_DIR")) / "data/collision/box.col",
                               "collision/box.col", std::filesystem::copy_options::overwrite_existing);
  }

  // A turret of one position with guns of two sets of 40 rounds each and a damage group on its
  // box; the same configuration every time, so owner and replica match.
  CTurret* turret(int guns, const std::string& keys = "")
  {
    // The extra keys go in right after class_name, ahead of the blocks below, so a plain key
    // belongs to the turret itself; a closed block such as [attach 0] fits there too.
    std::string text = "class_name = CTurret\n" + keys + "collisionbody = collision/box.col\n"
                       "[dgroup Body]\nconvex = box, 10, 1, MT_MISC\n[end]\n[TurretsPos]\n[end]\n";
    for (int i = 0; i < guns; ++i)
      text += "[TurretsGun]\nGunType = \"LuaScripts/WorldObjects/Guns/TestGun.txt\"\n[end]\n";
    // Naming block 1 twice gives each gun two sets with belts of their own. One magazine of 40 and
    // none in reserve makes 40 rounds a set.
    text += "[ammunition0]\n";
    for (int i = 0; i < guns; ++i)
      text += "gunammunition" + std::to_string(i) + " = 1, 1\n";
    text += "[end]\n[gunammunition1]\n"
            "bulletconfig = \"LuaScripts/WorldObjects/Bullets/A.txt\"\nRoundsInMagazine = " +
            std::to_string(BELT) + "\nReservedMagazines = 0\n[end]\n";
    // Turrets with and without extra keys get different texts, Turret6Place.txt and Turret6.txt,
    // so one does not overwrite the other. Two different key strings with the same gun count would
    // share a name.
    const std::string name = "Turret" + std::to_string(guns) + (keys.empty() ? "" : "Place") + ".txt";
    write(name, text);
    auto* made = make<CTurret>(name);
    // With the limit on, the guns draw on their limited belts, the ones getRounds(true, set)
    // counts.
    made->setLimitAmmo(true);
    return made;
  }

  CTurret* replica(int guns, const std::string& keys = "")
  {
    // The same text as the owner's gives the same guns, sets and belt lengths. The record carries
    // fractions, not rounds, so they only mean the same on both sides if the belts match.
    CTurret* made = turret(guns, keys);
    made->setNetworkReplica();
    return made;
  }

  // The network library's sender: the turrets attach to it and open their channels.
  ReplicationTest::CNetRecorder m_Net;

  // The cast gives null for another kind of gun, so the index must be that of a machine gun, as
  // the guns turret() builds are.
  static CTurretsMachineGun* gun(CTurret* t, int i) { return dynamic_cast<CTurretsMachineGun*>(t->getGun(i)); }

  // Copies the bytes out of the stream, so the result outlives it and can be compared or patched.
  static Bytes record(CTurret* t)
  {
    CMemStream stream;
    t->writeCrewState(stream);
    return Bytes(stream.GetDataPointer(), stream.GetDataPointer() + stream.GetSize());
  }

  // The record as the owner's channel brings it (valid byte, length, bytes), stamped with sender.
  static bool deliver(CTurret* t, const Bytes& bytes, int sender)
  {
    // The slot is read from the turret's own channel, so the packet stays right if the channels
    // are ordered differently.
    const int slot = t->getChannel(CControlled::CH_CREW_STATE).m_Header.getSlot();
    SNetPacketHeader header = SNetPacketHeader::make(t->getGid(), t->getObjType(), slot, NETMODE_MESSAGE);
    header.setSerial(std::uint16_t(sender));
    // The length goes low byte first: a record of 22 bytes is preceded by 1, 22, 0.
    Bytes payload = {1, std::uint8_t(bytes.size()), std::uint8_t(bytes.size() >> 8)};
    payload.insert(payload.end(), bytes.begin(), bytes.end());
    CNetPacket packet(header, payload.data(), payload.size());
    return t->parse(&packet);
  }

  // Goes past the channel and its sender check, so a refusal seen through this helper comes from
  // the record or from the turret's ownership.
  static void read(CTurret* t, const Bytes& bytes)
  {
    CMemStream stream;
    stream.SetData(bytes.data(), std::int32_t(bytes.size()));
    t->readCrewState(stream);
  }

  // The owner's turret with these cases on its guns: 10 of 40 spent on gun 0, none on gun 1,
  // all on gun 2, gun 3 half destroyed.
  CTurret* spentOwner()
  {
    CTurret* owner = turret(SIX_GUNS);
    // A belt of 40 counts 41 elements here: trunc(41 x 0.25 + 0.5) = 10 are cleared, which leaves
    // 30 rounds.
    gun(owner, 0)->setFillFraction(0.75f, 0);
    // Each set has its own belt, so both must be emptied before the gun counts no rounds.
    gun(owner, 2)->setFillFraction(0.0f, 0);
    gun(owner, 2)->setFillFraction(0.0f, 1);
    // Damage is written in 254ths: 0.5 becomes 127.
    gun(owner, 3)->setGunDamage(0.5f);
    return owner;
  }
};

TEST_F(TurretCrewStateTest, FillAndGunnerBytesFollowTheirRules)
{
  // A full belt is 254, not 255. 30 of 40 left is 190.5 and is written as 191. Spending more than
  // the belt holds, a negative count and a belt without length all give 0, the byte of an empty
  // belt.
  struct SCase
  {
    std::int32_t m_iSpent, m_iLength;
    std::uint8_t m_Fill;
  } fills[] = {{10, 40, 191}, {0, 40, 254}, {40, 40, 0}, {50, 40, 0}, {-1, 40, 0}, {5, 0, 0}, {0, 0, 0}};
  for (const SCase& c : fills)
    EXPECT_EQ(TurretCrewState::encodeFill(c.m_iSpent, c.m_iLength), c.m_Fill) << c.m_iSpent << " of " << c.m_iLength;

  // The gunner's slots run the other way: 0 is full and 254 is empty. 4 of 8 give 254 - 4 x 254 /
  // 8 = 127, which reads back as 4. More rounds than the capacity count as full, and a slot
  // without capacity shares byte 0 with a full one, so the reader needs the capacity to tell them
  // apart.
  struct SSlot
  {
    std::int32_t m_iRounds, m_iCapacity;
    std::uint8_t m_Byte;
    std::int32_t m_iBack;
  } slots[] = {{8, 8, 0, 8}, {0, 8, 254, 0}, {4, 8, 127, 4}, {3, 0, 0, 0}, {9, 8, 0, 8}};
  for (const SSlot& s : slots)
  {
    EXPECT_EQ(TurretCrewState::encodeGunnerSlot(s.m_iRounds, s.m_iCapacity), s.m_Byte) << s.m_iRounds;
    EXPECT_EQ(TurretCrewState::decodeGunnerSlot(s.m_Byte, s.m_iCapacity), s.m_iBack) << s.m_iRounds;
  }
}

// With two sets a gun, item i starts at byte 1 + 4i: damage, set count, two fills. Gun 3's set
// count is therefore byte 14, the health is byte 17 and the gunner word fills bytes 18 to 21.
// Tests further down patch bytes by these offsets.
TEST_F(TurretCrewStateTest, SixGunsWriteFourItemsWithDamageFillsHealthAndTheGunnerWord)
{
  CTurret* owner = spentOwner();
  ASSERT_EQ(owner->getGunCount(), std::size_t(SIX_GUNS));
  ASSERT_EQ(owner->getGun(0)->getBeltLength(), BELT);
  ASSERT_EQ(owner->getGun(0)->getSpentRounds(0), 10);
  // The body's crew byte (no crew: 0), four gun items of two sets, health 250, the gunner word.
  const Bytes expected = {0, 0, 2, 191, 254, 0, 2, 254, 254, 0, 2, 0, 0, 127, 2, 254, 254, 250, 0, 0, 0, 0};
  EXPECT_EQ(record(owner), expected);
}

TEST_F(TurretCrewStateTest, AReplicaTakesTheOwnersRecordByteForByteAndTellsTheRoundsLeft)
{
  CTurret* owner = spentOwner();
  const Bytes sent = record(owner);
  CTurret* image = replica(SIX_GUNS);
  // Fill 191 leaves 40 x 191 / 254 = 30.08 rounds, so 10 count as spent, and those 10 encode to
  // 191 again. That is why the replica's own record can equal the owner's exactly.
  read(image, sent);
  EXPECT_EQ(record(image), sent);
  EXPECT_EQ(image->getGun(0)->getSpentRounds(0), 10);
  EXPECT_EQ(image->getGun(2)->getSpentRounds(1), BELT);
  EXPECT_NEAR(image->getGun(3)->getDamage(), 127.0f / 254.0f, 1e-6f);

  // Fills only remove rounds: an older, fuller record gives none back.
  read(image, record(turret(SIX_GUNS)));
  // The fresh owner's fill for this set is 254, nothing spent, yet the replica keeps its 10.
  EXPECT_EQ(image->getGun(0)->getSpentRounds(0), 10);
}

TEST_F(TurretCrewStateTest, TheGunnerWordCarriesSlotZeroInItsTopByteLittleEndian)
{
  write("Guns/Pistol.txt", "ContentName = pistol, 17\n[clip]\nStartSpeed = 300\nAmmo = 10\nCapacity = 7\n[end]\n");
  const std::string pistol = "gun = LuaScripts/WorldObjects/Guns/Pistol.txt\n";
  write("Character.txt", "class_name = CBotCharacter\n" + pistol + pistol + pistol);
  // The attach block gives the gunner a place on the turret; the word is filled from the attached
  // gunner's guns.
  CTurret* t = turret(1, "[attach 0]\n[end]\n");
  auto* gunner = make<CBotCharacter>("Character.txt");
  ASSERT_TRUE(t && gunner);
  ASSERT_TRUE(t->attachChild(gunner, 0));
  // 2 loaded and 3 in reserve make 5 held of a capacity of 10. Gun 2 is left alone and holds its
  // full 7 + 3.
  gunner->setAmmoRounds(0, 2);
  gunner->setAmmoRounds(1, 0);
  // Held rounds are the loaded ones and the reserve of 3; slot 3 holds no gun.
  ASSERT_EQ(gunner->getAmmoRounds(0), 5);
  ASSERT_EQ(gunner->getAmmoRounds(1), 3);
  ASSERT_EQ(gunner->getAmmoRounds(2), 10);
  ASSERT_EQ(gunner->getAmmoCapacity(3), 0);
  // The low byte is written first, so the last four bytes run from slot 3 to slot 0. Slot 1 holds
  // 3 of 10: 254 - 76.2 = 177.8, written as 178.
  const Bytes bytes = record(t);
  // 254 - 5 x 254 / 10 = 127 for slot 0, 178 for slot 1, 0 for the full slot 2 and for no capacity.
  EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), (Bytes{0, 0, 178, 127}));
}

// With one gun the health is byte 5, after the crew byte and the gun's four bytes. The scale is
// 250 for 1.0, so 125 asks for 0.5 and the replica takes the missing 0.5 off its group. Measured
// against the published health, which is still 1.0, the second reading would take off another 0.5.
TEST_F(TurretCrewStateTest, HealthBytesDamageTheGroupsByTheDifference)
{
  CTurret* owner = turret(1);
  EXPECT_EQ(record(owner)[5], 250) << "health 1.0";
  CTurret* image = replica(1);
  Bytes half = record(owner);
  half[5] = 125;
  read(image, half);
  EXPECT_NEAR(image->evaluateHealth(), 0.5f, 1e-6f);
  EXPECT_NEAR(image->getGroup(0)->getLife(), 0.5f, 1e-6f);
  // The same record again, before the damage step published the new health, changes nothing.
  read(image, half);
  EXPECT_NEAR(image->getGroup(0)->getLife(), 0.5f, 1e-6f);
}

TEST_F(TurretCrewStateTest, TheOwnersChannelCarriesTheRecordAndTheRoundsLeftItTells)
{
  CTurret* image = replica(SIX_GUNS);
  // Nothing received: every set of the position's guns counts full.
  EXPECT_EQ(image->countRemainingRounds(), SIX_GUNS * 2 * BELT);
  const Bytes sent = record(spentOwner());
  // Kept to show that the refused packet leaves neither fills nor health changed.
  const Bytes pristine = record(image);

  // Another peer's record on the channel is dropped before it is kept or read.
  EXPECT_FALSE(deliver(image, sent, image->getMyIndex() + 1));
  EXPECT_EQ(record(image), pristine);
  EXPECT_EQ(image->countRemainingRounds(), SIX_GUNS * 2 * BELT);

  // The same bytes are now taken, so the sender alone decided the refusal above.
  EXPECT_TRUE(deliver(image, sent, image->getMyIndex()));
  EXPECT_EQ(record(image), sent);
  // Gun 0: fills 191 and 254 of 40 give 30 + 40; gun 2 nothing; guns 4 and 5, beyond the record,
  // count full.
  EXPECT_EQ(image->countRemainingRounds(), 70 + 80 + 0 + 80 + 80 + 80);
  // The belts themselves must agree with the told total: gun 0 holds 30 and 40, gun 2 nothing and
  // the other four 80 each, 390 in all.
  std::int32_t rounds = 0;
  for (int i = 0; i < SIX_GUNS; ++i)
    rounds += image->getGun(i)->getRounds(true, 0) + image->getGun(i)->getRounds(true, 1);
  EXPECT_EQ(rounds, image->countRemainingRounds());
}

// Here the turret sends by itself, where the other tests call writeCrewState. mp_site = 1 makes it
// a crew place, and both sides are built with the key.
TEST_F(TurretCrewStateTest, AnOwnedCrewPlaceSendsItsRecordThatItsReplicaTakes)
{
  CTurret* owner = turret(SIX_GUNS, "mp_site = 1\n");
  CTurret* image = replica(SIX_GUNS, "mp_site = 1\n");
  gun(owner, 0)->setFillFraction(0.75f, 0);
  // The body's first update sends the crew place's record.
  owner->update(0.02);
  // Exactly one packet is expected from the one update.
  const auto sent = m_Net.onChannel(CControlled::CH_CREW_STATE);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].m_uGid, owner->getGid());
  // The qualified name is needed: inside the fixture a plain deliver would find the static helper,
  // which takes bytes and a sender.
  EXPECT_TRUE(ReplicationTest::deliver(*image, sent[0]));
  EXPECT_EQ(record(image), record(owner));
  EXPECT_EQ(image->getGun(0)->getSpentRounds(0), 10);
}

// One replica serves for all the damaged records. Whatever a refused record had left behind would
// show in the comparison after it.
TEST_F(TurretCrewStateTest, ARecordCutShortOrWithTooManySetsIsRefusedWhole)
{
  const Bytes sent = record(spentOwner());
  CTurret* image = replica(SIX_GUNS);
  const Bytes pristine = record(image);
  // Runs from an empty record to one that lacks its last byte; the complete record is left out
  // because it would be accepted.
  for (std::size_t cut = 0; cut < sent.size(); ++cut)
  {
    read(image, Bytes(sent.begin(), sent.begin() + std::ptrdiff_t(cut)));
    ASSERT_EQ(record(image), pristine) << "cut after " << cut << " bytes";
  }
  // Byte 2 is gun 0's set count and byte 14 is gun 3's. A count of 3 is just one above the gun's
  // two sets. With 9 at byte 14 three good items come first, so the reader must check the whole
  // record before it applies any of it.
  struct SCase
  {
    std::size_t m_At;
    std::uint8_t m_Value;
  } bad[] = {{2, 200}, {2, 3}, {14, 9}};
  for (const SCase& c : bad)
  {
    Bytes wrong = sent;
    wrong[c.m_At] = c.m_Value;
    read(image, wrong);
    EXPECT_EQ(record(image), pristine) << "set count " << int(c.m_Value) << " at " << c.m_At;
  }
}

TEST_F(TurretCrewStateTest, AnOwnedTurretTakesNoRecord)
{
  CTurret* owner = turret(SIX_GUNS);
  const Bytes pristine = record(owner);
  Bytes dead = record(spentOwner());
  // The fifth byte from the end is the health, just before the four bytes of the gunner word. The
  // record thus asks for spent belts and a dead turret at once, and the owner takes neither.
  dead[dead.size() - 5] = 0;
  read(owner, dead);
  EXPECT_EQ(record(owner), pristine);
  EXPECT_FLOAT_EQ(owner->getHealth(), 1.0f);
}

// Without a carrier a hit on no particular node is armour, while a node listed in a damage group
// answers with that group's material.
TEST_F(TurretCrewStateTest, HitMaterialsAlone)
{
  CTurret* alone = turret(1);
  EXPECT_EQ(alone->getHitMaterial(nullptr, nullptr), MT_ARMOR);
  const Collision::CConvex* box = alone->getMainShape()->getTemplate()->findNode("box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(alone->getHitMaterial(box, nullptr), MT_MISC) << "the group's node material";
}

// On a carrier the answer for no node is metal instead of armour, and both answers pass through
// the carrier's choice of variant.
TEST_F(TurretCrewStateTest, HitMaterialsOnAnAircraftTakeItsInFlightVariant)
{
  write("Flyer.txt", "class_name = CFlyingBox\nmass = 1000\n[attach 0]\n[end]\n");
  CTurret* gunner = turret(1);
  auto* flyer = make<CFlyingBox>("Flyer.txt");
  ASSERT_NE(flyer, nullptr);
  ASSERT_TRUE(flyer->attachChild(gunner, 0));
  const Collision::CConvex* box = gunner->getMainShape()->getTemplate()->findNode("box");
  EXPECT_EQ(gunner->getHitMaterial(nullptr, nullptr), MT_INFLIGHT_METAL);
  EXPECT_EQ(gunner->getHitMaterial(box, nullptr), MT_INFLIGHT_MISC);
  // No step runs between the two pairs of checks, so the turret must ask the carrier at each call.
  flyer->m_bInFlight = false;
  EXPECT_EQ(gunner->getHitMaterial(nullptr, nullptr), MT_METAL);
  EXPECT_EQ(gunner->getHitMaterial(box, nullptr), MT_MISC);
}

// The same hit is given twice and only the mode differs. With mode 0 the result is zero and the
// group keeps its life; with mode 1 the group loses some.
TEST_F(TurretCrewStateTest, HitsReachTheGroupsOnlyWithTheDamageMode)
{
  CTurret* t = turret(1);
  const Collision::CConvex* box = t->getMainShape()->getTemplate()->findNode("box");
  const double point[3] = {0, 0, 0};
  const float up[3] = {0, 1, 0}, down[3] = {0, -800, 0};
  t->setDamageMode(0);
  const CDamage::SHitResult plain = t->processHit(5, "LuaScripts/WorldObjects/Shell.txt", box, point, up, down, 0);
  EXPECT_EQ(plain.m_iValue, 0);
  EXPECT_EQ(plain.m_iExtra, 0);
  EXPECT_FLOAT_EQ(t->getGroup(0)->getLife(), 1.0f);
  t->setDamageMode(1);
  t->processHit(5, "LuaScripts/WorldObjects/Shell.txt", box, point, up, down, 0);
  EXPECT_LT(t->getGroup(0)->getLife(), 1.0f);
}
TEST_F(TurretCrewStateTest, GunGasRatesAreTheTurretsOwnAndTheRestDefaultWithoutAVehicle)
{
  // The middle value is far from the other two, so a rate read from the wrong place would stand
  // out.
  write("Gassy.txt", "class_name = CTurret\nGunGasPoisoning = 0.2, 9, 0.3\n[TurretsPos]\n[end]\n");
  CTurret* plain = turret(1);
  EXPECT_FLOAT_EQ(plain->getPoisoningRate(), 0.05f);
  EXPECT_FLOAT_EQ(plain->getRecoveryRate(), 0.05f);
  auto* gassy = make<CTurret>("Gassy.txt");
  ASSERT_NE(gassy, nullptr);
  // The first and third values; the recovery rate over the ventilation, 1 without a vehicle.
  EXPECT_FLOAT_EQ(gassy->getPoisoningRate(), 0.2f);
  // Recovery is 0.3 / 1, so the configured value comes through unchanged.
  EXPECT_FLOAT_EQ(gassy->getRecoveryRate(), 0.3f);
  EXPECT_FLOAT_EQ(gassy->getVentilation(), 1.0f);
  EXPECT_FLOAT_EQ(gassy->getPoisoningLevel(), 0.0f);
  // Without a vehicle the call reports 0, even though this turret has a poisoning rate of its own.
  EXPECT_EQ(gassy->addGunGas(gassy, 1.0f), 0);
}

// The bar needs three things together: the turret's key, an open hatch and a canopy above 0.05.
// The cases take each away in turn: exactly 0.05, a closed hatch, and a turret without the key.
TEST_F(TurretCrewStateTest, VisorCamerasAreBarredOpenAndLockedByThePosition)
{
  // The hands-on hatch swings whole in one step.
  write("Visor.txt", "class_name = CTurret\nNoVisorCameraWhenOpened = 1\nAutoCanopy = 0\ncanopytime = 0.02\n"
                     "[TurretsPos]\nLockVisorCamera = 1\n[end]\n");
  write("Free.txt", "class_name = CTurret\nAutoCanopy = 0\ncanopytime = 0.02\n[TurretsPos]\n[end]\n");
  write("Bare.txt", "class_name = CTurret\n");
  auto* visor = make<CTurret>("Visor.txt");
  auto* free = make<CTurret>("Free.txt");
  auto* bare = make<CTurret>("Bare.txt");
  ASSERT_TRUE(visor && free && bare);
  struct SCase
  {
    CTurret* m_pTurret;
    float m_fCanopy;
    bool m_bHatchOpen;
    bool m_bBarred;
  } cases[] = {{visor, 0.06f, true, true},  {visor, 0.05f, true, false}, {visor, 0.06f, false, false},
               {visor, 1.0f, true, true},   {free, 1.0f, true, false}};
  for (const SCase& c : cases)
  {
    c.m_pTurret->setHatchOpen(c.m_bHatchOpen);
    c.m_pTurret->simulate(0.02f);
    // Set after the step, because the step publishes a canopy value of its own from the hatch.
    c.m_pTurret->setCanopyState(c.m_fCanopy);
    EXPECT_EQ(c.m_pTurret->isVisorCameraBarred(), c.m_bBarred) << c.m_fCanopy << " " << c.m_bHatchOpen;
  }
  EXPECT_TRUE(visor->isVisorCameraLocked());
  EXPECT_FALSE(free->isVisorCameraLocked());
  EXPECT_FALSE(bare->isVisorCameraLocked()) << "no positions";
}
// Slot 0 holds a child owned here and slot 1 a replica. The key decides over the first; the second
// survives either way.
TEST_F(TurretCrewStateTest, ADeadTurretKillsItsLocalChildrenOnlyWhenItsKeysSayAndCeasesFireAnyway)
{
  write("Gunner.txt", "class_name = CBot\n");
  for (const char* kill : {"1", "0"})
    write(std::string("Doomed") + kill + ".txt",
          std::string("class_name = CTurret\nKillChildObjectsOnParentDeath = ") + kill +
            "\n[attach 0]\n[end]\n[attach 1]\n[end]\n[dgroup Body]\nLifeRate = 1\n[end]\n[TurretsPos]\n[end]\n");
  for (const bool kill : {true, false})
  {
    auto* t = make<CTurret>(kill ? "Doomed1.txt" : "Doomed0.txt");
    auto* own = make<CBot>("Gunner.txt");
    auto* image = make<CBot>("Gunner.txt");
    ASSERT_TRUE(t && own && image);
    image->setNetworkReplica();
    ASSERT_TRUE(t->attachChild(own, 0));
    ASSERT_TRUE(t->attachChild(image, 1));
    // The groups destroyed, then the world's damage step publishes the health the turret's step reads.
    t->CDamageGroups::applyDamage(1.0f);
    t->getDamage()->update();
    ASSERT_FLOAT_EQ(t->getHealth(), 0.0f);
    t->simulate(0.02f);
    EXPECT_FLOAT_EQ(own->getHealth(), kill ? 0.0f : 1.0f) << kill;
    EXPECT_FLOAT_EQ(image->getHealth(), 1.0f) << "a replica child is its owner's to kill";
    // Checked for both key values: the guns are cut off by the turret's death, not by the
    // children's.
    EXPECT_TRUE(t->isPositionChanging()) << "the triggers no longer reach the guns";
  }
}
// The limit itself is outside: 0.29 runs the camera and 0.3 does not. The last two cases share a
// closed canopy and differ in local focus alone, which turns the camera back on.
TEST_F(TurretCrewStateTest, VisorCamerasRunForTheLocalGunnerWithTheCanopyBelowThreeTenths)
{
  write("Seat.txt", "class_name = CTurret\n[attach 0]\n[end]\n[TurretsPos]\n[end]\n");
  write("Gunner.txt", "class_name = CBot\n");
  write("Lens.txt", "class_name = CFlyingBox\nmass = 1\n");
  auto* t = make<CTurret>("Seat.txt");
  auto* lens = make<CFlyingBox>("Lens.txt");
  auto* gunner = make<CBot>("Gunner.txt");
  ASSERT_TRUE(t && lens && gunner);
  t->addVisorCamera(lens);
  // Switched on first, so that the update has something to turn off.
  lens->setEnabled(true);
  t->updateVisorCameras();
  EXPECT_FALSE(lens->isEnabled()) << "no gunner";
  ASSERT_TRUE(t->attachChild(gunner, 0));
  struct SCase
  {
    std::int32_t m_iLocal;
    float m_fCanopy;
    bool m_bEnabled;
  } cases[] = {{ICrewMember::LOCAL_CONTROL_FOCUS, 0.29f, true}, {ICrewMember::LOCAL_CONTROL_FOCUS, 0.3f, false},
               {0, 0.0f, false}, {ICrewMember::LOCAL_CONTROL_FOCUS, 0.0f, true}};
  for (const SCase& c : cases)
  {
    gunner->setLocalFlags(c.m_iLocal);
    t->setCanopyState(c.m_fCanopy);
    t->updateVisorCameras();
    EXPECT_EQ(lens->isEnabled(), c.m_bEnabled) << c.m_iLocal << " " << c.m_fCanopy;
  }
}
} // namespace

namespace
{
TEST_F(TurretCrewStateTest, TheHatchSwingsOverItsTimeAndJettisonsTheCarriersCanopyOnceAfterItsCrewIsLost)
{
  write("Gunner.txt", "class_name = CBotCharacter\n");
  write("Hands.txt", "class_name = CTurret\nAutoCanopy = 0\ncanopytime = 2\n[TurretsPos]\n[end]\n");
  write("Auto.txt", "class_name = CTurret\nCanopyRemoveTimeDelay = 3\n[attach 0]\n[end]\n[TurretsPos]\n[end]\n");
  write("Crewless.txt", "class_name = CFlyingBox\nmass = 1000\n[attach 0]\n[end]\n");
  // canopytime 2: open in 100 steps of 0.02 s (to the float sum of the steps, whole on the 101st);
  // the published canopy stops 0.05 short of it.
  auto* hands = make<CTurret>("Hands.txt");
  ASSERT_NE(hands, nullptr);
  hands->setHatchOpen(true);
  // Each step moves the hatch by 0.02 / 2 = 0.01, so 99 steps give 0.99 within rounding.
  for (int i = 0; i < 99; ++i)
    hands->simulate(0.02f);
  EXPECT_NEAR(hands->getHatch().m_fValue, 0.99f, 1e-5);
  hands->simulate(0.02f);
  EXPECT_NEAR(hands->getHatch().m_fValue, 1.0f, 1e-5);
  // The step after the hundredth closes the rounding gap and stops at exactly 1, which the exact
  // comparison relies on.
  hands->simulate(0.02f);
  EXPECT_EQ(hands->getHatch().m_fValue, 1.0f);
  EXPECT_FLOAT_EQ(hands->getCanopyOpening(), 0.95f);
  // Closing uses the same pace from the exact 1.0, so a single step gives 0.99.
  hands->setHatchOpen(false);
  hands->simulate(0.02f);
  EXPECT_FLOAT_EQ(hands->getHatch().m_fValue, 0.99f);

  // The automatic hatch of a carrier without crew opens, and the carrier's canopy goes 3 s later.
  auto* carrier = make<CFlyingBox>("Crewless.txt");
  auto* t = make<CTurret>("Auto.txt");
  auto* gunner = make<CBotCharacter>("Gunner.txt");
  ASSERT_TRUE(carrier && t && gunner);
  ASSERT_TRUE(carrier->attachChild(t, 0));
  ASSERT_TRUE(t->attachChild(gunner, 0));
  // 148 steps are 2.96 s, just short of the delay of 3 s; four more make 3.04 s. The margin on
  // both sides absorbs the rounding of the summed steps.
  for (int i = 0; i < 148; ++i)
    t->simulate(0.02f);
  EXPECT_EQ(carrier->m_iCanopiesRemoved, 0);
  EXPECT_FLOAT_EQ(t->getHatch().m_fValue, 1.0f);
  for (int i = 0; i < 4; ++i)
    t->simulate(0.02f);
  EXPECT_EQ(carrier->m_iCanopiesRemoved, 1);
  // Another 6 s, twice the delay, would show a timer that starts again.
  for (int i = 0; i < 300; ++i)
    t->simulate(0.02f);
  EXPECT_EQ(carrier->m_iCanopiesRemoved, 1) << "once";
  // After the jettison the delay rests at -1.
  EXPECT_FLOAT_EQ(t->getHatch().m_fRemoveDelay, -1.0f);
}
} // namespace
