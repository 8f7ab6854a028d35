// A turret's life in the body chain: silencing its sound variables when disabled, declaring them,
// taking its parent's owner and ammunition preset, sorting cameras, rifles and gunners out of its
// children, a replica's extra shot on a small rise of a trigger band, and the destroy order.
#include "interfaces/common/AsyncMessageQueue.h"
#include "objects/CommandMonitor.h"
#include "tests/objects/controllers/ControllerWorld.h"
#include "turrets/Turret.h"
#include "turrets/TurretRiffle.h"
#include "turrets/TurretsMachineGun.h"

#include <string>
#include <vector>

namespace
{
using namespace SimulationSystem;
using namespace ControllerTest;

// Camera bodies are known to the turret by their object type.
template <std::int32_t Type>
class CTypedCamera : public CPhysicsBody
{
public:
  // The type is fixed by the template argument and handed to the base constructor, so one class
  // registered twice yields bodies that differ in nothing but their object type.
  CTypedCamera(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CPhysicsBody(gid, typeId, world, Type) {}
};

// The path names the file SetUp writes as Guns/TestGun.txt: texts refer to files from
// LuaScripts/WorldObjects, while write takes names below it. The closing newline lets further keys
// follow directly.
constexpr const char* TURRET_LINK_GUN_TYPE = "GunType = \"LuaScripts/WorldObjects/Guns/TestGun.txt\"\n";
// Four empty attach sites, 0 to 3. A test that seats a child elsewhere has to add its own section,
// since a turret refuses a site it lacks.
constexpr const char* SITES = "[attach 0]\n[end]\n[attach 1]\n[end]\n[attach 2]\n[end]\n[attach 3]\n[end]\n";

// Shared ground for the tests: small text files stand in for real object descriptions, turrets are
// made from them by name, and results are read back as commands, flags and out-messages.
// googletest builds a new fixture for each test, so neither files' numbering nor turrets carry
// over between tests.
class TurretLinkTest : public ControllerWorldTest
{
protected:
  void registerClasses(CGameObjectFactory& factory) override
  {
    // These names have to match the class_name lines of the texts below; a creator registered
    // under another name would not be found for them.
    factory.registerCreator("CTurret", new CNetCreator<CTurret>);
    factory.registerCreator("CTurretRiffle", new CNetCreator<CTurretRiffle>);
    factory.registerCreator("CTurretCamera", new CNetCreator<CTypedCamera<GOT_TURRETCAMERA>>);
    factory.registerCreator("CVisorCamera", new CNetCreator<CTypedCamera<GOT_VISORCAMERA>>);
  }

  void SetUp() override
  {
    ControllerWorldTest::SetUp();
    write("Guns/TestGun.txt", "Name = \"TestGun\"\nGage = 7.92\nShotRate = 600\n");
    write("Bullets/A.txt", "Gage = 7.92\nMass = 0.01\n");
    write("Rifle.txt", "class_name = CTurretRiffle\n");
    write("Camera.txt", "class_name = CTurretCamera\n");
    write("Visor.txt", "class_name = CVisorCamera\n");
    write("Gunner.txt", "class_name = CBot\n");
  }

  // The factory catalogues the folder at its first object: every text is written first.
  std::string add(const std::string& text)
  {
    // The counter keeps names apart within one test, so a second text never overwrites the first:
    // Turret0.txt, Turret1.txt and so on.
    const std::string name = "Turret" + std::to_string(m_iCount++) + ".txt";
    write(name, "class_name = CTurret\n" + text);
    return name;
  }

  // The keys land inside the gun's section after its type line. An empty string leaves just a
  // blank line there, which gives a gun with nothing but its type.
  static std::string gun(const std::string& keys) { return "[TurretsGun]\n" + std::string(TURRET_LINK_GUN_TYPE) + keys + "\n[end]\n"; }

  // The value and flag word of a command; false when the body has none.
  static bool command(const CPhysicsBody* body, std::int32_t id, float& value, std::uint16_t& flags)
  {
    // A negative index means the body never had the command set or declared. In that case value
    // and flags keep what the caller put in, so they must not be read after a false result.
    const int index = body->getCommands().find(id);
    if (index < 0)
      return false;
    value = body->getCommands().valueAt(index).getValue();
    flags = body->getCommands().valueAt(index).m_uFlags;
    return true;
  }

  static void expectCommand(const CPhysicsBody* body, std::int32_t id, float value, std::uint16_t flags)
  {
    float v = -1.0f;
    std::uint16_t f = 0xffff;
    // A failed ASSERT returns from this helper alone; the calling test runs on with its next id.
    // The id is streamed because the callers loop over many of them and the line number would not
    // tell which one failed.
    ASSERT_TRUE(command(body, id, v, f)) << id;
    EXPECT_FLOAT_EQ(v, value) << id;
    EXPECT_EQ(f, flags) << id;
  }

  // Out-messages of a type posted since the last call.
  int takeOutMessages(std::int32_t type)
  {
    SStructMessageList messages;
    // Despite its name the call takes the messages off the queue, so the list has to be freed
    // here. Messages of other types are dropped along with the counted ones: ask for one type per
    // step, or the second count is 0.
    m_World.getOutQueue()->PeekOutMessages(messages);
    int count = 0;
    for (const auto& message : messages)
      count += message.m_iType == type ? 1 : 0;
    CAsyncMessageQueue::freeMessages(messages);
    return count;
  }

  CBot* gunner(CTurret* t, std::int32_t site)
  {
    auto* bot = make<CBot>("Gunner.txt");
    EXPECT_NE(bot, nullptr);
    // The flag goes on before attaching, because the turret decides while taking the child whether
    // it is its crew member. EXPECT is used throughout since ASSERT cannot stand in a function
    // that returns a value.
    bot->setInfoFlags(ICrewMember::INFO_ACTIVE_CREW);
    EXPECT_TRUE(t->attachChild(bot, site));
    EXPECT_EQ(t->getCrewMember(), bot);
    return bot;
  }

  int m_iCount = 0;
};

TEST_F(TurretLinkTest, DisablingSilencesTheGunsAxesPositionsHatchAndWindow)
{
  // Two positions: the first with two axes, one of them with sound number 2, the second with none.
  // The second is current after loading, so the first one's axes must stay untouched below.
  const std::string text = add("[TurretsPos]\n[Joint]\n[end]\n[Joint]\nSoundNumber = 2\n[end]\n[end]\n[TurretsPos]\n[end]\n" +
                               gun("SoundNumber = 3"));
  const std::string bare = add(gun("SoundNumber = 3"));
  CTurret* t = make<CTurret>(text);
  CTurret* noPositions = make<CTurret>(bare);
  ASSERT_TRUE(t && noPositions);
  ASSERT_EQ(t->getGun(0)->getSoundNumber(), 3);
  t->setEnabled(false);
  EXPECT_FALSE(t->isEnabled());
  // Tables A to D, then E and F, and G takes the gun's shot-sound value.
  for (std::int32_t id : {5189, 5181, 5173, 5205})
    expectCommand(t, id, 0.5f, 0);
  for (std::int32_t id : {5215, 5244})
    expectCommand(t, id, 0.5f, 0x100);
  expectCommand(t, 5246, 3.0f, 0);
  // The current position's axes by their sound numbers, every position's two variables.
  ASSERT_EQ(t->getCurrentPosIndex(), 1);
  // Each position has a pair of variables, 5151 + i and 5159 + i: position 0 gives 5151 and 5159,
  // position 1 gives 5152 and 5160. A third position would use 5153, which is why that one must be
  // missing.
  for (std::int32_t id : {5149, 5151, 5159, 5152, 5160, 5325, 5326, 5327, 5323, 5329, 5330, 5331, 5332, 5169, 5170})
    expectCommand(t, id, 0.5f, 0x100);
  float value = 0.0f;
  std::uint16_t flags = 0;
  EXPECT_FALSE(command(t, 5153, value, flags));
  EXPECT_FALSE(command(t, 5390, value, flags)); // the second position has no axes

  noPositions->setEnabled(false);
  // Without positions the fixed variables are still written. Those tied to a position (5151, 5159)
  // or to an axis (5390, 5393) are not created at all, rather than set to a silent value.
  for (std::int32_t id : {5189, 5181, 5173, 5205, 5215, 5244, 5246, 5149, 5323, 5329, 5331, 5332})
    EXPECT_TRUE(command(noPositions, id, value, flags)) << id;
  for (std::int32_t id : {5390, 5393, 5151, 5159})
    EXPECT_FALSE(command(noPositions, id, value, flags)) << id;
}

TEST_F(TurretLinkTest, TheCurrentPositionsAxesAreSilencedByTheirSoundNumbers)
{
  CTurret* t = make<CTurret>(add("[TurretsPos]\n[Joint]\n[end]\n[Joint]\nSoundNumber = 2\n[end]\n[Joint]\n"
                                 "SoundNumber = 5\n[end]\n[end]\n"));
  ASSERT_NE(t, nullptr);
  t->setEnabled(false);
  // The variable follows the sound number, not the axis' place in the list: number 2 gives 5390
  // and number 5 gives 5393, both 5388 + number. The axis at index 2 has number 5, and 5391 would
  // belong to number 3, which no axis has.
  expectCommand(t, 5390, 0.5f, 0x100);
  expectCommand(t, 5393, 0.5f, 0x100);
  float value = 0.0f;
  std::uint16_t flags = 0;
  EXPECT_FALSE(command(t, 5391, value, flags));
}

TEST_F(TurretLinkTest, AChangeOfTheEnabledFlagOnTheOwnerSendsOneStatusReport)
{
  const std::string carrierText = add(SITES);
  const std::string text = add("[TurretsPos]\n[end]\n");
  CTurret* carrier = make<CTurret>(carrierText);
  CTurret* t = make<CTurret>(text);
  ASSERT_TRUE(carrier && t);
  // A report needs a controllable parent to go to; on a free turret the counts below would be 0
  // whatever setEnabled did.
  ASSERT_TRUE(carrier->attachChild(t, 0));
  // Empties the queue, so that a report posted while attaching is not counted as the answer to
  // setEnabled.
  takeOutMessages(CTurret::OUT_STATUS_REPORT);
  t->setEnabled(false);
  EXPECT_EQ(takeOutMessages(CTurret::OUT_STATUS_REPORT), 1);
  // The same value again: the report hangs on the change of the flag, not on the call.
  t->setEnabled(false);
  EXPECT_EQ(takeOutMessages(CTurret::OUT_STATUS_REPORT), 0);
  t->setEnabled(true);
  EXPECT_EQ(takeOutMessages(CTurret::OUT_STATUS_REPORT), 1);
  t->setNetworkReplica();
  t->setEnabled(false);
  EXPECT_EQ(takeOutMessages(CTurret::OUT_STATUS_REPORT), 0);
}

TEST_F(TurretLinkTest, InitSoundDeclaresTheVariablesWithTheirFlagWords)
{
  CTurret* t = make<CTurret>(add("[TurretsPos]\n[end]\n"));
  ASSERT_NE(t, nullptr);
  t->initSound();
  for (std::int32_t id : {5171, 5179, 5187})
    expectCommand(t, id, 0.0f, 0x104);
  // Unlike disabling, the declaration does not look at what the turret has: it has one position
  // and no axes, yet 5166, which is 5159 + 7, and the axis variables 5390 and 5393 are expected.
  for (std::int32_t id : {5211, 5213, 5227, 5229, 5172, 5178, 5186, 5203, 5210, 5194, 5235, 5259, 5390, 5393, 5149,
                          5323, 5325, 5326, 5327, 5329, 5330, 5331, 5332, 5151, 5166})
    expectCommand(t, id, 0.0f, 0x100);
  for (std::int32_t id : {5237, 5261})
    expectCommand(t, id, 3.0f, 0);
  for (std::int32_t id : {5391, 5394})
    expectCommand(t, id, 0.0f, 0);
  // The visor arguments reset to 0.
  for (std::int32_t id : {5169, 5170})
  {
    float value = -1.0f;
    std::uint16_t flags = 0;
    ASSERT_TRUE(command(t, id, value, flags));
    EXPECT_EQ(value, 0.0f);
  }
  float value = 0.0f;
  std::uint16_t flags = 0;
  EXPECT_FALSE(command(t, 5231, value, flags));
  EXPECT_FALSE(command(t, 5262, value, flags));
}

TEST_F(TurretLinkTest, AReplicaFiresOneMoreShotOnlyForASmallRiseOfABand)
{
  struct SCase
  {
    float m_fFrom;
    float m_fTo;
    bool m_bReplica;
    std::int32_t m_iCommand;
    bool m_bShot;
  };
  // The third case rises by 0.25, still below the limit of 0.3, so it is the new value 0.35 that
  // rules it out. The fourth fails with a value of 0.3, just above the 0.29 that still fires.
  const SCase cases[] = {
    {0.1f, 0.25f, true, 600, true},
    {0.0f, 0.29f, true, 601, true},
    {0.1f, 0.35f, true, 600, false},  // above the band's small values
    {0.0f, 0.3f, true, 600, false},   // a rise of 0.3
    {0.25f, 0.1f, true, 600, true},   // a fall is a rise below 0.3
    {0.1f, 0.0f, true, 600, false},   // released
    {0.1f, 0.25f, false, 600, false}, // the owner fires from its own trigger
    {0.1f, 0.25f, true, 602, false},  // no such gun
  };
  std::vector<std::string> names;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    names.push_back(add("[TurretsPos]\n[end]\n" + gun("") + gun("")));
  for (std::size_t i = 0; i < std::size(cases); ++i)
  {
    const SCase& c = cases[i];
    CTurret* t = make<CTurret>(names[i]);
    ASSERT_NE(t, nullptr);
    if (c.m_bReplica)
      t->setNetworkReplica();
    // The starting value is dispatched as a change of its own and may fire a gun. The guns are
    // stopped afterwards, so that a gun found firing at the end owes it to the second change.
    t->setCommand(c.m_iCommand, c.m_fFrom, CTurretsGun::BAND_FLAGS);
    t->dispatchCommandChanges(0);
    for (std::size_t g = 0; g < t->getGunCount(); ++g)
      t->getGun(int(g))->stopFiring();
    t->setCommand(c.m_iCommand, c.m_fTo, CTurretsGun::BAND_FLAGS);
    t->dispatchCommandChanges(0);
    // Command 600 is gun 0 and 601 gun 1; 602 gives 2, past the two guns, so the count is tested
    // before the gun is fetched. For the check of the other gun, 1 - (index & 1) turns 0, 1 and 2
    // into 1, 0 and 1, always a gun that exists.
    const int gunIndex = c.m_iCommand - CTurretsGun::BAND_COMMAND;
    const bool fired = gunIndex < int(t->getGunCount()) && t->getGun(gunIndex)->isFiring();
    EXPECT_EQ(fired, c.m_bShot) << c.m_fFrom << " -> " << c.m_fTo << " replica " << c.m_bReplica << " " << c.m_iCommand;
    // The other gun is left alone.
    EXPECT_FALSE(t->getGun(1 - (gunIndex & 1))->isFiring());
  }
}

TEST_F(TurretLinkTest, CamerasAreListedByKindAndTheFirstRifleIsKept)
{
  CTurret* t = make<CTurret>(add(std::string(SITES) + "[attach 4]\n[end]\n[attach 5]\n[end]\n[TurretsPos]\n[end]\n"));
  ASSERT_NE(t, nullptr);
  auto* first = make<CTurretRiffle>("Rifle.txt");
  auto* second = make<CTurretRiffle>("Rifle.txt");
  CPhysicsBody* cameraA = make<CPhysicsBody>("Camera.txt");
  CPhysicsBody* cameraB = make<CPhysicsBody>("Camera.txt");
  CPhysicsBody* visor = make<CPhysicsBody>("Visor.txt");
  ASSERT_TRUE(first && second && cameraA && cameraB && visor);
  // Guards the lists below: the turret sorts by this type, so a creator that lost it would show up
  // as a missing camera.
  ASSERT_EQ(cameraA->getGameObjectType(), GOT_TURRETCAMERA);
  ASSERT_TRUE(t->attachChild(first, 0));
  ASSERT_TRUE(t->attachChild(second, 1));
  ASSERT_TRUE(t->attachChild(cameraA, 2));
  ASSERT_TRUE(t->attachChild(visor, 3));
  ASSERT_TRUE(t->attachChild(cameraB, 4));
  // A site the turret lacks: refused and listed nowhere.
  CPhysicsBody* stray = make<CPhysicsBody>("Camera.txt");
  EXPECT_FALSE(t->attachChild(stray, 9));

  EXPECT_EQ(t->getRifle(), first);
  EXPECT_EQ(first->getTurret(), t);
  EXPECT_EQ(second->getTurret(), t);
  EXPECT_EQ(t->getTurretCameras(), (std::vector<CPhysicsBody*>{cameraA, cameraB}));
  EXPECT_EQ(t->getVisorCameras(), (std::vector<CPhysicsBody*>{visor}));
  // Indices count from 1 in order of attachment, which leaves 0 to mean "not one of this turret's
  // cameras", as for the visor, the refused body and null.
  EXPECT_EQ(t->getTurretCameraIndex(cameraA), 1);
  EXPECT_EQ(t->getTurretCameraIndex(cameraB), 2);
  EXPECT_EQ(t->getTurretCameraIndex(visor), 0);
  EXPECT_EQ(t->getTurretCameraIndex(stray), 0);
  EXPECT_EQ(t->getTurretCameraIndex(nullptr), 0);

  // The turret's step hands the rifle its gun frame.
  t->simulate(0.02f);
  EXPECT_EQ(first->getMountMatrix().m[3][0], t->getCurrentPos()->getWorldGunMatrix().m[3][0]);
  EXPECT_EQ(first->getMountMatrix().m[0][0], 1.0);

  t->detachChild(first);
  EXPECT_EQ(t->getRifle(), nullptr);
  EXPECT_EQ(first->getTurret(), nullptr);
  t->detachChild(cameraA);
  t->detachChild(visor);
  // The list closes up after a removal, so camera B moves from 2 to 1. An index must not be kept
  // across a detach.
  EXPECT_EQ(t->getTurretCameraIndex(cameraB), 1);
  EXPECT_TRUE(t->getVisorCameras().empty());
  // The second rifle is not taken up again.
  EXPECT_EQ(t->getRifle(), nullptr);
  EXPECT_EQ(second->getTurret(), t);
}

TEST_F(TurretLinkTest, AHumanGunnerLeavingSetsTheStateFlagAtOnceOrAfterAHundredSteps)
{
  std::vector<std::string> names;
  for (int i = 0; i < 4; ++i)
    names.push_back(add(std::string(SITES) + "[TurretsPos]\n[end]\n"));
  // An AI gunner changes nothing.
  CTurret* ai = make<CTurret>(names[0]);
  CBot* bot = gunner(ai, 0);
  ai->detachChild(bot);
  EXPECT_EQ(ai->getStateFlagCountdown(), -1);
  EXPECT_EQ(ai->getStateFlag(), 0);

  // A human gunner whose own flag is set: at once.
  CTurret* flagged = make<CTurret>(names[1]);
  CBot* human = gunner(flagged, 0);
  // Set after seating but before detaching: the turret judges the gunner as it leaves, and the bit
  // is added to the existing flags so that the others survive.
  human->setLocalFlags(human->getLocalFlags() | CBot::LOCAL_HUMAN_SEAT);
  human->setStateFlag(1);
  flagged->detachChild(human);
  EXPECT_EQ(flagged->getStateFlag(), 1);
  EXPECT_EQ(flagged->getStateFlagCountdown(), -1);

  // Otherwise the countdown: the flag on the hundredth step.
  CTurret* t = make<CTurret>(names[2]);
  CBot* player = gunner(t, 0);
  player->setLocalFlags(player->getLocalFlags() | CBot::LOCAL_HUMAN_SEAT);
  t->detachChild(player);
  EXPECT_EQ(t->getStateFlagCountdown(), 100);
  // 99 steps, from 1 to 99, leave the flag at 0; the single step after the loop is the hundredth
  // and sets it. The count is in steps, whatever their length.
  for (int step = 1; step < 100; ++step)
    t->simulate(0.02f);
  EXPECT_EQ(t->getStateFlag(), 0);
  t->simulate(0.02f);
  EXPECT_EQ(t->getStateFlag(), 1);

  // A replica leaves it to the owner.
  CTurret* replica = make<CTurret>(names[3]);
  CBot* seen = gunner(replica, 0);
  seen->setLocalFlags(seen->getLocalFlags() | CBot::LOCAL_HUMAN_SEAT);
  // Turned into a replica after the gunner sits, so only the leaving is tested under replica
  // rules.
  replica->setNetworkReplica();
  replica->detachChild(seen);
  EXPECT_EQ(replica->getStateFlagCountdown(), -1);
}

TEST_F(TurretLinkTest, TheParentHandsOnItsOwnerAndPresetAndLosingItDisablesTheOwner)
{
  const std::string carrierText = add(SITES);
  // Preset 0 loads gunammunition1 with 10 rounds and preset 1 loads gunammunition2 with 30, so the
  // magazine size tells which preset is active.
  const std::string text = add("[attach 0]\n[end]\n[TurretsPos]\n[end]\n" + gun("") +
                               "[ammunition0]\ngunammunition0 = 1\n[end]\n[ammunition1]\ngunammunition0 = 2\n[end]\n"
                               "[gunammunition1]\nbulletconfig = \"LuaScripts/WorldObjects/Bullets/A.txt\"\n"
                               "RoundsInMagazine = 10\n[end]\n[gunammunition2]\n"
                               "bulletconfig = \"LuaScripts/WorldObjects/Bullets/A.txt\"\nRoundsInMagazine = 30\n[end]\n");
  CTurret* carrier = make<CTurret>(carrierText);
  CTurret* plain = make<CTurret>(carrierText);
  CTurret* t = make<CTurret>(text);
  ASSERT_TRUE(carrier && plain && t);
  // The gunner sits before the turret gets a parent, which shows the owner id being passed down
  // the chain to children already aboard.
  CBot* bot = gunner(t, 0);
  auto* gun = dynamic_cast<CTurretsMachineGun*>(t->getGun(0));
  ASSERT_NE(gun, nullptr);
  ASSERT_EQ(gun->getRoundsInMagazine(0), 10);
  // No command 20007: the preset stays.
  plain->setOriginatorId(31);
  ASSERT_TRUE(plain->attachChild(t, 0));
  EXPECT_EQ(t->getOriginatorId(), 31);
  EXPECT_EQ(bot->getOriginatorId(), 31);
  EXPECT_EQ(gun->getRoundsInMagazine(0), 10);
  plain->detachChild(t);
  // Losing the parent on the owner: disabled and flagged.
  EXPECT_FALSE(t->isEnabled());
  EXPECT_EQ(t->getStateFlag(), 1);
  EXPECT_EQ(t->getParentBody(), nullptr);

  carrier->setOriginatorId(4711);
  // The command must be on the carrier before the turret is attached, as the preset is taken over
  // at that moment. The value 1 selects [ammunition1], hence 30 rounds.
  carrier->setCommandI(CTurret::PRESET_COMMAND, 1, 0);
  ASSERT_TRUE(carrier->attachChild(t, 1));
  EXPECT_EQ(t->getOriginatorId(), 4711);
  EXPECT_EQ(bot->getOriginatorId(), 4711);
  EXPECT_EQ(gun->getRoundsInMagazine(0), 30);

  // A replica only lets go.
  t->setEnabled(true);
  // Leaving the first parent disabled and flagged the turret. Both are put back while it is still
  // the owner, so that a replica acting on the loss would be noticed.
  t->setStateFlag(0);
  t->setNetworkReplica();
  carrier->detachChild(t);
  EXPECT_TRUE(t->isEnabled());
  EXPECT_EQ(t->getStateFlag(), 0);
}

TEST_F(TurretLinkTest, TheCarriersDestroyOrderKillsTheGroupsAndTheLocalChildren)
{
  const std::string text = add(std::string(SITES) + "[TurretsPos]\n[end]\n" + gun("") +
                               "[dgroup Body]\nLifeRate = 1\n[end]\n[dgroup Spare]\nLifeRate = 1\nAutokillWithBody = 0\n[end]\n");
  const std::string carrierText = add(SITES);
  CTurret* t = make<CTurret>(text);
  ASSERT_NE(t, nullptr);
  CBot* bot = gunner(t, 0);
  auto* replicaBot = make<CBot>("Gunner.txt");
  ASSERT_NE(replicaBot, nullptr);
  // A child run by another machine: its health belongs to its owner, so the order must pass it by
  // while killing the local gunner beside it.
  replicaBot->setNetworkReplica();
  ASSERT_TRUE(t->attachChild(replicaBot, 1));
  SObjectMessage other;
  other.m_iCode = 5002;
  // Another code must leave the groups alone, so Body keeps its full life.
  t->receiveObjectMessage(-1, other);
  EXPECT_FLOAT_EQ(t->findGroupByName("Body")->getLife(), 1.0f);
  // Fires the gun beforehand; otherwise the last check, that the order stops it, would pass
  // without any effect.
  t->getGun(0)->pullTrigger(true);

  // The order counts only from the vehicle the turret rides on.
  CTurret* carrier = make<CTurret>(carrierText);
  ASSERT_NE(carrier, nullptr);
  ASSERT_TRUE(carrier->attachChild(t, 1));
  SObjectMessage destroy;
  destroy.m_iCode = 5001;
  // Senders that must be ignored: no object, the turret's own child, the turret itself and an id
  // next to the carrier's.
  for (const std::int32_t stranger : {-1, bot->getId(), t->getId(), carrier->getId() + 1})
    t->receiveObjectMessage(stranger, destroy);
  EXPECT_FLOAT_EQ(t->findGroupByName("Body")->getLife(), 1.0f);
  EXPECT_FLOAT_EQ(bot->getHealth(), 1.0f);
  t->receiveObjectMessage(carrier->getId(), destroy);
  EXPECT_FLOAT_EQ(t->findGroupByName("Body")->getLife(), 0.0f);
  EXPECT_FLOAT_EQ(t->findGroupByName("Spare")->getLife(), 1.0f);
  EXPECT_FLOAT_EQ(bot->getHealth(), 0.0f);
  EXPECT_FLOAT_EQ(replicaBot->getHealth(), 1.0f);
  EXPECT_FALSE(t->getGun(0)->isFiring());
}
TEST_F(TurretLinkTest, TheInfoFlagsTellOtherMachinesWhetherTheGunnerLivesAndIsHuman)
{
  const std::string text = add(std::string(SITES) + "[TurretsPos]\n[end]\n");
  CTurret* t = make<CTurret>(text);
  ASSERT_NE(t, nullptr);
  // The word's other bits are kept.
  t->setInfoFlags(0x100 | 0x6);
  // The word is refreshed in the step, so each change of the gunner below needs one before it can
  // be read.
  t->simulate(0.02f);
  EXPECT_EQ(t->getInfoFlags(), 0x100);
  CBot* bot = gunner(t, 0);
  t->simulate(0.02f);
  EXPECT_EQ(t->getInfoFlags(), 0x100 | CTurret::INFO_GUNNER_ALIVE);
  bot->setLocalFlags(bot->getLocalFlags() | CBot::LOCAL_HUMAN_SEAT);
  t->simulate(0.02f);
  EXPECT_EQ(t->getInfoFlags(), 0x100 | CTurret::INFO_GUNNER_ALIVE | CTurret::INFO_GUNNER_HUMAN);
  // The dead gunner stays seated: the alive bit goes, the human bit remains.
  bot->killWithChildren();
  t->simulate(0.02f);
  EXPECT_EQ(t->getInfoFlags(), 0x100 | CTurret::INFO_GUNNER_HUMAN);
}
} // namespace
