// The animated character: the animation of each state, the state word and animator of commands 0
// and 1, the animator of the vehicle's crew pose, a replica's decoding, channel 6, the bail-out
// request and the sound toggles.
#include "BotWorld.h"

#include "crew/character/CharacterAnimator.h"
#include "crew/character/BotCharacter.h"
#include "interfaces/net/NetPacket.h"
#include "objects/inputcontrollers/PlaneInputController.h"
#include "tests/objects/replication/ReplicationSupport.h"

#include <cstring>

using namespace BotTest;

namespace
{
// Configs name these files by their full path, while SetUp writes them through write() with only
// the tail "Bots/Foot.txt", so both spellings have to change together.
const char* const FOOT = "LuaScripts/WorldObjects/Bots/Foot.txt";
const char* const SEATED = "LuaScripts/WorldObjects/Bots/Seated.txt";
// The clips the two animators play: the network knows an animator by its clip.
const char* const FOOT_CLIP = "Animations/Bots/Foot.kfr";
const char* const SEATED_CLIP = "Animations/Bots/Seated.kfr";

// Two automatic channels (1 and 2) and one played only by name (5).
const char* const ANIMATOR = R"(framescount = 100
fps = 25
argalias = 1 1
argalias = 2 1
argalias = 5 0
[animation idle]
range = 0 10
nextanimation = idle
[end]
[animation stand]
range = 10 20
nextanimation = stand
[end]
[animation fall]
range = 20 30
nextanimation = fall
[end]
[animation wave]
range = 30 40
[end]
[animation sign_1]
range = 40 50
[end]
)";

// Order matters here. The animator without a type is entry 0 and serves as the fallback, and the
// aircraft one is entry 1, which is how the tests index them. The first eject delay is below zero
// on purpose, to exercise the clamp.
const std::string BOT_CHARACTER_FILE = std::string("class_name = CBotCharacter\nanimator = ") + FOOT + "\nanimator = " +
                              SEATED + ", GOT_PLANE\nejectdelay = -1, 2\nejectdelay = 0.5, 1\n[attach 0]\n[end]\n";

// A seat of an aircraft whose crew takes a given pose.
class CPoseSeat : public CSeatBody
{
public:
  CPoseSeat(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CSeatBody(gid, typeId, world, GOT_PLANE) {}
  std::int32_t getCrewPose() const override { return m_iPose; }
  // Public, so that a test can set the pose before it attaches a crew member.
  std::int32_t m_iPose = 0;
};

// Characters come in two ways: character() makes them in the world through the factory, while
// direct() builds them by hand for the tests that play both network sides themselves.
class BotCharacterTest : public BotWorldTest
{
protected:
  void SetUp() override
  {
    BotWorldTest::SetUp();
    write("Bots/Foot.txt", std::string(ANIMATOR) + "keyframes = " + FOOT_CLIP + "\n");
    write("Bots/Seated.txt", std::string(ANIMATOR) + "keyframes = " + SEATED_CLIP + "\n");
    write("PlaneSeat.txt", "class_name = CPoseSeat\nmp_site = 1\n[attach 0]\n[end]\n");
    write("TankSeat.txt", "class_name = CSeatBody\nmp_site = 1\n[attach 0]\n[end]\n");
    write("Character.txt", BOT_CHARACTER_FILE);
    // A pilot whose "BC_EJECT" comes from the aircraft's player controller, as a seated player's does.
    write("Controllers/Plane.txt", "class_name = CPlaneInputController\ncontrolledtype = GOT_PLANE\n");
    const std::string pilot = BOT_CHARACTER_FILE + "controller = LuaScripts/WorldObjects/Controllers/Human.txt\n" +
                              "controller = LuaScripts/WorldObjects/Controllers/Plane.txt\nEjectTryTimeout = 8\n";
    write("Pilot.txt", pilot);
    // Differs from Pilot.txt by this one line alone, so a different outcome in the eject test
    // comes from the canopy rule and nothing else.
    write("CanopylessPilot.txt", pilot + "EjectWithoutCanopy = true\n");
  }

  // The first call starts the world and registers the classes, so it has to come before
  // make<CPoseSeat>. The result is null when the object made is not a CBotCharacter, which callers
  // check.
  CBotCharacter* character(double x = 100.0, const std::string& file = "Character.txt")
  {
    if (!m_Factory)
    {
      start();
      m_Factory->registerCreator("CBotCharacter", new CNetCreator<CBotCharacter>);
      m_Factory->registerCreator("CPoseSeat", new CNetCreator<CPoseSeat>);
      m_Factory->registerCreator("CPlaneInputController", new CSimCreator<CPlaneInputController>);
    }
    return dynamic_cast<CBotCharacter*>(bot(file, x));
  }

  // A character built outside the factory, as the network library makes owners and replicas.
  std::unique_ptr<CBotCharacter> direct(std::uint32_t gid, bool replica)
  {
    // The fixture owns the reader, so it outlives the character, which the test body holds in a
    // local pointer and destroys earlier.
    m_Configs.push_back(std::make_unique<CFGREADER>());
    m_Configs.back()->LoadFromText(std::string("class_name = CBotCharacter\nanimator = ") + FOOT + "\nanimator = " + SEATED +
                            ", GOT_PLANE\n",
                          "Direct.txt");
    auto made = std::make_unique<CBotCharacter>(std::int32_t(gid), 0, &m_World);
    // The replica flag is set before init, so that init already runs on a replica.
    if (replica)
      made->setNetworkReplica();
    // This has to be EXPECT: the ASSERT macros return without a value and do not compile in a
    // function that returns one. A failed init is therefore reported, but the character is still
    // handed back.
    EXPECT_TRUE(made->init(m_Configs.back().get(), nullptr));
    return made;
  }

  // Joins the target and the current clip of a channel as "target|current", so one comparison or
  // search covers both slots. Without an animator it is the empty string.
  static std::string current(const CBotCharacter& c, std::int32_t channel)
  {
    return c.getAnimator() ? c.getAnimator()->getChannelAnimationName(channel, CCharacterAnimator::SLOT_TARGET) +
                               "|" + c.getAnimator()->getChannelAnimationName(channel, CCharacterAnimator::SLOT_CURRENT)
                           : "";
  }

  // The result of the read is not checked. The value starts at 0, so a test that expects 0 could
  // not tell a stored zero from a failed read.
  static std::int32_t command(const CPhysicsBody& body, std::int32_t id)
  {
    std::int32_t value = 0;
    body.getCommandValue(id, &value);
    return value;
  }

  std::vector<std::unique_ptr<CFGREADER>> m_Configs;
};

TEST_F(BotCharacterTest, StateAnimationNames)
{
  struct Case
  {
    std::int32_t m_iState, m_iVariant;
    bool m_bTumbling;
    const char* m_Name;
  };
  // A nonzero variant is appended to the name in decimal: state 8 with variant 3 gives "leave3",
  // and state 33 with variant 1 gives "aiming1" plus "1". A state without a name stays empty
  // whatever its variant, as 22 with 4 shows, and so does -1. Tumbling matters for state 5, which
  // has a name for each case.
  const Case cases[] = {
    {0, 0, false, "stand"},          {1, 0, false, "stand_in"},      {2, 0, false, "idle"},
    {3, 0, false, "sit_knockout"},   {4, 0, false, "idle_lookout"},  {5, 0, false, "lie"},
    {5, 0, true, "lie_free_basis"},  {6, 0, true, "lie_free_basis"}, {7, 0, true, "fall"},
    {8, 3, false, "leave3"},         {10, 0, false, "parachutefall"}, {17, 0, false, "walk_forward_lie"},
    {20, 0, false, "walk_right_strafe_lie"}, {21, 0, false, ""},    {22, 4, false, ""},
    {23, 12, false, "run_forward12"}, {32, 0, false, "turn_right"}, {33, 1, false, "aiming11"},
    {35, 0, false, "aiming3"},       {36, 0, false, ""},             {-1, 0, false, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CBotCharacter::stateAnimationName(c.m_iState, c.m_iVariant, c.m_bTumbling), c.m_Name)
      << c.m_iState << " " << c.m_iVariant;
}

TEST_F(BotCharacterTest, TheStateWordChangesEvenForTheSameStateAndNamelessStatesPlayNothing)
{
  CBotCharacter* walker = character();
  ASSERT_NE(walker, nullptr);
  ASSERT_NE(walker->getAnimator(), nullptr);
  EXPECT_EQ(std::uint32_t(walker->getCollisionAnimation()), CCharacterAnimator::keyframesHash(FOOT_CLIP));
  // The hash ignores letter case and the direction of the slashes, so two spellings of one path
  // identify the same animator.
  EXPECT_EQ(CCharacterAnimator::keyframesHash("Animations/Bots/Foot.kfr"),
            CCharacterAnimator::keyframesHash("animations\\bots\\FOOT.KFR"));
  step(walker, 7);
  walker->applyState(CBot::BS_FALLING, 2);
  const std::int32_t count = walker->getUpdateCount();
  const std::uint32_t first = std::uint32_t(command(*walker, CBotCharacter::CMD_STATE));
  // The word holds the state in its low byte, the variant from bit 16 and the low byte of the
  // update count on top. With a count of 7 it would be 0x07020007.
  EXPECT_EQ(first, 7u | (2u << 16) | (std::uint32_t(count & 0xFF) << 24));
  EXPECT_EQ(std::uint32_t(command(*walker, CBotCharacter::CMD_ANIMATOR)), CCharacterAnimator::keyframesHash(FOOT_CLIP));
  step(walker);
  // Same state and variant, one step later: only the count in the top byte differs, and that marks
  // the state as newly applied. The count is cut to 8 bits, so it repeats every 256 steps.
  walker->applyState(CBot::BS_FALLING, 2);
  const std::uint32_t second = std::uint32_t(command(*walker, CBotCharacter::CMD_STATE));
  EXPECT_NE(second, first);
  EXPECT_EQ(second & 0xFFFFFF, first & 0xFFFFFF);

  walker->applyState(CBot::BS_STANDING, 0);
  step(walker, 40);
  const std::string before = current(*walker, 1);
  // State 21 has an empty name. No step runs between the two readings, so a difference could only
  // come from applyState itself.
  walker->applyState(21, 0);
  EXPECT_EQ(current(*walker, 1), before);
}

TEST_F(BotCharacterTest, TheAnimatorFollowsTheSeatKindAndItsCrewPose)
{
  CBotCharacter* pilot = character();
  ASSERT_NE(pilot, nullptr);
  auto* seat = make<CPoseSeat>("PlaneSeat.txt");
  ASSERT_NE(seat, nullptr);
  // Set before the attach, because the animator is checked right after it with no step between.
  // Only one animator is listed for aircraft, so pose 2 has no entry of its own.
  seat->m_iPose = 2;
  seat->setPosition(500.0, 200.0, 500.0);
  ASSERT_TRUE(seat->attachChild(pilot, 0));
  // One seated animator for aircraft: a pose beyond it takes that one.
  EXPECT_EQ(pilot->getAnimator(), pilot->getAnimatorEntries()[1].m_pAnimator.get());
  EXPECT_EQ(std::uint32_t(pilot->getCollisionAnimation()), CCharacterAnimator::keyframesHash(SEATED_CLIP));
  pilot->chooseAnimator(GOT_SHIP, true);
  EXPECT_EQ(pilot->getAnimator(), pilot->getAnimatorEntries()[0].m_pAnimator.get()) << "none of the type: the first";
  pilot->chooseAnimator(GOT_PLANE, true);
  EXPECT_EQ(pilot->getAnimator(), pilot->getAnimatorEntries()[1].m_pAnimator.get());
  ASSERT_EQ(pilot->getEjectDelays().size(), 2u);
  // Each "ejectdelay" line gives the delay and then the exponent, kept in file order: "-1, 2"
  // becomes a delay of 0, and "0.5, 1" keeps its exponent of 1.
  EXPECT_EQ(pilot->getEjectDelays()[0].m_fDelay, 0.0f) << "clamped at 0";
  EXPECT_EQ(pilot->getEjectDelays()[1].m_fExponent, 1.0f);
}

TEST_F(BotCharacterTest, AReplicaTakesThePublishedStateAndKeepsItsAnimatorForAnUnknownHash)
{
  auto replica = direct(7u << 10, true);
  ASSERT_NE(replica->getAnimator(), nullptr);
  const std::uint32_t foot = CCharacterAnimator::keyframesHash(FOOT_CLIP);
  const std::uint32_t seated = CCharacterAnimator::keyframesHash(SEATED_CLIP);
  struct Case
  {
    std::uint32_t m_uWord, m_uHash;
    std::int32_t m_iState;
    bool m_bTumbling;
    std::uint32_t m_uAnimator;
    const char* m_Name;
  };
  // The cases run in order on one replica, and the last depends on the one before: its unknown
  // hash leaves the seated animator that the second case chose. In the words, bit 8 is the
  // tumbling flag, so the first is 0x05000107.
  const Case cases[] = {
    {7u | (1u << 8) | (5u << 24), foot, 7, true, foot, "falling, tumbling"},
    {2u | (3u << 16) | (6u << 24), seated, 2, false, seated, "seated on the other animator"},
    {0u | (7u << 24), 0x12345678u, 0, false, seated, "an unknown animator keeps its own"},
  };
  for (const Case& c : cases)
  {
    // These two writes take the place of received data. Both are set before preProcessNetworkData,
    // which decodes the state and the animator together.
    replica->setCommandI(CBotCharacter::CMD_STATE, c.m_uWord, 0);
    replica->setCommandI(CBotCharacter::CMD_ANIMATOR, c.m_uHash, 0);
    replica->preProcessNetworkData(0.02f);
    EXPECT_EQ(replica->getState(), c.m_iState) << c.m_Name;
    EXPECT_EQ(replica->isTumbling(), c.m_bTumbling) << c.m_Name;
    EXPECT_EQ(replica->getAnimator()->getKeyframesHash(), c.m_uAnimator) << c.m_Name;
    EXPECT_EQ(std::uint32_t(replica->getCollisionAnimation()), c.m_uAnimator) << c.m_Name;
  }
  // The second word carried variant 3 and the last one carries 0, so the variant is replaced with
  // each word and not left over.
  EXPECT_EQ(replica->getStateVariant(), 0);
  replica->deinit();
}

TEST_F(BotCharacterTest, ChannelSixCarriesTheStepsEventsAndSignal)
{
  ReplicationTest::CNetRecorder recorder;
  auto owner = direct(5u << 10, false);
  const std::uint32_t gid = std::uint32_t(owner->getGid());
  // Drops whatever was recorded while the owner was being made, so that only the events sent below
  // are counted.
  recorder.m_Packets.clear();
  // Channel 5 is set before channel -1, yet the packet lists -1 first: the events go out by
  // channel number, not in the order of the calls.
  owner->setReplicatedAnimation(5, "wave");
  owner->setReplicatedAnimation(-1, "sign_1");
  owner->setReplicatedAnimation(5, "wave"); // the same channel again replaces
  owner->sendAnimationEvents();
  owner->sendAnimationEvents(); // nothing left to send
  std::vector<ReplicationTest::CNetRecorder::SSent> sent;
  for (const auto& packet : recorder.m_Packets)
    if (packet.m_uGid == gid && packet.m_iSlot == 8)
      sent.push_back(packet);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].m_uTarget, 0xFFFF);
  // A count byte, then for each event the channel as a little-endian 32-bit number, a length byte
  // and the name without a terminator. Channel -1 is therefore four 0xFF bytes. One more byte
  // closes the packet.
  const std::vector<std::uint8_t> expected = {2,    0xFF, 0xFF, 0xFF, 0xFF, 6,   's', 'i', 'g', 'n', '_', '1',
                                              5,    0,    0,    0,    4,    'w', 'a', 'v', 'e', 3};
  EXPECT_EQ(sent[0].m_Bytes, expected);

  auto replica = direct(9u << 10, true);
  const auto deliver = [&](const std::vector<std::uint8_t>& bytes) {
    CNetPacket packet(SNetPacketHeader::make(std::uint32_t(replica->getGid()), 0, 8, 4), bytes.data(), bytes.size());
    return replica->parse(&packet);
  };
  struct Case
  {
    const char* m_Name;
    std::int32_t m_iState;
    std::vector<std::uint8_t> m_Bytes;
    const char* m_Channel5;
  };
  // Cuts off "v", "e" and the closing byte, so the last name claims four bytes where two remain.
  // The signal event before it is still whole.
  const std::vector<std::uint8_t> truncated(expected.begin(), expected.end() - 3);
  const std::vector<std::uint8_t> overlong = {1, 5, 0, 0, 0, 200, 'w', 'a', 'v', 'e', 3};
  // Claims 250 events but holds one. That one is well formed and would play "wave" if events were
  // applied while reading, so an empty channel 5 shows that the packet is refused as a whole.
  const std::vector<std::uint8_t> manyEvents = {250, 5, 0, 0, 0, 4, 'w', 'a', 'v', 'e', 3};
  // The only case that plays "wave" comes last: the replica is shared, and a clip started earlier
  // would spoil the cases that expect an empty channel. The falling case delivers the same good
  // bytes and differs only in the state.
  const Case cases[] = {
    {"a truncated packet", CBot::BS_STANDING, truncated, ""},
    {"a name past the end", CBot::BS_STANDING, overlong, ""},
    {"a count the bytes cannot hold", CBot::BS_STANDING, manyEvents, ""},
    {"falling", CBot::BS_FALLING, expected, ""},
    {"standing", CBot::BS_STANDING, expected, "wave"},
  };
  for (const Case& c : cases)
  {
    replica->setCommandI(CBotCharacter::CMD_STATE, std::uint32_t(c.m_iState), 0);
    replica->setCommandI(CBotCharacter::CMD_ANIMATOR, CCharacterAnimator::keyframesHash(FOOT_CLIP), 0);
    replica->preProcessNetworkData(0.02f);
    ASSERT_EQ(replica->getState(), c.m_iState) << c.m_Name;
    // parse returns true for the malformed packets as well, so its result says nothing about
    // whether the events were taken. The channel check below does that.
    EXPECT_TRUE(deliver(c.m_Bytes)) << c.m_Name;
    EXPECT_EQ(replica->getAnimator()->getChannelAnimationName(5, CCharacterAnimator::SLOT_CURRENT), c.m_Channel5)
      << c.m_Name;
  }
  // The signal plays on the automatic channels.
  EXPECT_NE(current(*replica, 1).find("sign_1"), std::string::npos) << current(*replica, 1);
  owner->deinit();
  replica->deinit();
}

// A press of "BC_EJECT" asks for 8 s (400 steps) for the canopy to open. A canopy above 0.99 or a
// figure that ejects without one starts the leave at once: with its first eject delay (0 s) it is
// released at its next step.
TEST_F(BotCharacterTest, AnEjectRequestWaitsForTheCanopyAndLapsesAfterItsTimeout)
{
  struct Case
  {
    const char* m_pFile;
    float m_fCanopy;
    std::int32_t m_iAfterPress;
    bool m_bLeaves;
  };
  // The step of the press already counts down a waiting request, from 400 to 399. A leave that
  // starts at once keeps the full 400. A canopy at exactly 0.99 still waits, because the limit
  // itself does not count as open.
  const Case cases[] = {{"Pilot.txt", 0.0f, 399, false},
                        {"Pilot.txt", 0.99f, 399, false},
                        {"Pilot.txt", 1.0f, 400, true},
                        {"CanopylessPilot.txt", 0.0f, 400, true}};
  double x = 100.0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.m_pFile) + " " + std::to_string(c.m_fCanopy));
    CBotCharacter* pilot = character(x += 10.0, c.m_pFile);
    auto* seat = make<CPoseSeat>("PlaneSeat.txt");
    ASSERT_TRUE(pilot && seat);
    // Above the ground, where the pilot stays conscious in his seat.
    seat->setPosition(x, 20.0, 500.0);
    ASSERT_TRUE(seat->attachChild(pilot, 0));
    EXPECT_EQ(pilot->getEjectTryTimeout(), 400);
    ASSERT_NE(pilot->getControl(GOT_PLANE, 285), nullptr) << "the aircraft controller's button";
    seat->m_fCanopy = c.m_fCanopy;
    step(seat, 3);
    EXPECT_EQ(pilot->getEjectCountdown(), 0) << "no request before the press";
    // The button is down for a single step. What follows therefore tests the stored request, not a
    // held key.
    press("BC_EJECT", true);
    step(seat);
    press("BC_EJECT", false);
    EXPECT_EQ(pilot->getEjectCountdown(), c.m_iAfterPress);
    // True in both kinds of case: a request still waiting for the canopy counts as leaving, just
    // as a started leave does.
    EXPECT_TRUE(pilot->isLeavingSeat());
    if (c.m_bLeaves)
    {
      EXPECT_EQ(pilot->getState(), CBot::BS_LEAVING);
      EXPECT_EQ(pilot->getParentBody(), seat);
      step(seat);
      EXPECT_EQ(pilot->getParentBody(), nullptr) << "released";
      continue;
    }
    // 399 less 398 leaves 1, and the single step after it ends the request, 400 steps in all with
    // the one of the press.
    step(seat, 398);
    EXPECT_EQ(pilot->getEjectCountdown(), 1);
    step(seat);
    EXPECT_EQ(pilot->getEjectCountdown(), 0);
    EXPECT_FALSE(pilot->isLeavingSeat());
    EXPECT_EQ(pilot->getParentBody(), seat) << "no bail-out";
    EXPECT_EQ(pilot->getState(), CBot::BS_SEATED);
    // Only a pilot whose request lapsed is still seated here; in the other cases the release has
    // already parted him from the seat.
    seat->detachChild(pilot);
  }
}

TEST_F(BotCharacterTest, SoundToggles)
{
  CBotCharacter* walker = character();
  ASSERT_NE(walker, nullptr);
  // Eight groups of three. From one group to the next the ids rise by 2, 3 and 1, so index 4, the
  // second of group 1, is 5238 + 3 = 5241.
  const std::int32_t variables[24] = {5211, 5238, 5187, 5213, 5241, 5188, 5215, 5244, 5189, 5217, 5247, 5190,
                                      5219, 5250, 5191, 5221, 5253, 5192, 5223, 5256, 5193, 5225, 5259, 5194};
  for (int i = 0; i < 24; ++i)
  {
    float value = 0.0f;
    walker->toggleSoundVariable(i);
    ASSERT_TRUE(walker->getCommand(variables[i], &value)) << i;
    EXPECT_FLOAT_EQ(value, 0.85f) << i;
    // The second toggle sets 0.8 and does not remove the variable, so it stays readable after
    // both.
    walker->toggleSoundVariable(i);
    walker->getCommand(variables[i], &value);
    EXPECT_FLOAT_EQ(value, 0.8f) << i;
  }
  // Indices just outside 0 to 23 must write nothing. The ids checked below lie right next to the
  // table's ranges: 5186 before 5187, 5195 after 5194 and 5260 after 5259.
  walker->toggleSoundVariable(24);
  walker->toggleSoundVariable(-1);
  float value = 0.0f;
  for (std::int32_t id : {5195, 5260, 5186})
    EXPECT_FALSE(walker->getCommand(id, &value)) << id;
}
} // namespace
