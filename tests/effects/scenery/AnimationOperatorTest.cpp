// The animation operator: name ids, its model and sound names on channel 2, the animation
// orders, the replica's queued triggers and the glide to ordered positions and angles.
#include "tests/crew/BotWorld.h"

#include "crew/character/CharacterAnimator.h"
#include "effects/scenery/AnimationOperator.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/net/NetPacket.h"
#include "tests/objects/replication/ReplicationSupport.h"

#include <cmath>
#include <cstring>

using namespace BotTest;

namespace
{
constexpr const char* MODEL = "LuaScripts/WorldObjects/Operators/Crane.txt";
constexpr double DEGREE = 3.141592653589793 / 180.0;
// Channel 2 comes after the physics body's seven.
constexpr int NAMES_SLOT = 7;

// The idle range names itself as its successor and so loops: 10 frames at 25 a second last 0.4 s.
// The wave range names no successor.
const char* const ANIMATOR = "framescount = 100\nfps = 25\nargalias = 0 1\n"
                             "[animation idle]\nrange = 0 10\nnextanimation = idle\n[end]\n[animation wave]\nrange = 30 40\n[end]\n";

// Operators are built directly and not through the object factory, and each test steps them by
// hand. This lets one test hold an owner and a replica side by side and decide which packets and
// commands reach the replica.
class AnimationOperatorTest : public BotWorldTest
{
protected:
  // The crane's file is written between the base's set-up and the start, so it is there before the
  // world runs.
  void SetUp() override
  {
    BotWorldTest::SetUp();
    write("Operators/Crane.txt", ANIMATOR);
    start();
  }

  // The index goes above the low ten bits of the id, which stay 0: index 3 gives 3072. The replica
  // mark is set before init, so that init already runs on a replica.
  std::unique_ptr<CAnimationOperator> made(std::uint32_t index, bool replica)
  {
    auto made = std::make_unique<CAnimationOperator>(std::int32_t(index << 10), 0, &m_World);
    if (replica)
      made->setNetworkReplica();
    // The configuration is a member of the fixture and is filled again at each call. It outlives
    // the operators, which are locals of the tests.
    m_Config.LoadFromText("class_name = CAnimationOperator\n", "Operator.txt");
    EXPECT_TRUE(made->init(&m_Config, nullptr));
    return made;
  }

  static SAnimationOrder order(std::int32_t command, const std::string& name = "")
  {
    SAnimationOrder made;
    made.m_iCommand = command;
    made.m_sName = name;
    return made;
  }

  // A command is stored as 32 raw bits, read back here as a float. A missing command gives −1,
  // which none of the expected values is, so a check against 0 also proves that the command
  // exists.
  static float command(const CPhysicsBody& body, std::int32_t id)
  {
    std::int32_t raw = 0;
    return body.getCommandRaw(id, raw) ? std::bit_cast<float>(raw) : -1.0f;
  }

  // Without a sender the bytes go as a state packet under the replica's own id, the way its owner
  // sends them. With a sender they go as a message that carries the sender's number in the serial.
  static bool deliver(CAnimationOperator& replica, const std::vector<std::uint8_t>& bytes, int sender = -1)
  {
    const int mode = sender < 0 ? NETMODE_STATE : NETMODE_MESSAGE;
    SNetPacketHeader header = SNetPacketHeader::make(std::uint32_t(replica.getGid()), 0, NAMES_SLOT, mode);
    header.setSerial(std::uint16_t(sender < 0 ? 0 : sender));
    CNetPacket packet(header, bytes.data(), bytes.size());
    return replica.parse(&packet);
  }

  // The animation channel 0 plays or blends to.
  static std::string playing(const CAnimationOperator& body)
  {
    // The target slot has a name only while a blend is under way, so it is asked first and the
    // current slot is the fallback. The operator must have its animator by then, so a model has to
    // be set before this is called.
    const std::string target = body.getAnimator()->getChannelAnimationName(0, CCharacterAnimator::SLOT_TARGET);
    return target.empty() ? body.getAnimator()->getChannelAnimationName(0, CCharacterAnimator::SLOT_CURRENT) : target;
  }

  void stepOperator(CAnimationOperator& body, int count = 1)
  {
    for (int i = 0; i < count; ++i)
      body.update(WORLD_STEP_LENGTH);
  }

  CFGREADER m_Config;
};
} // namespace

// Fifteen bits keep an id below 32768, which a float holds exactly. That matters because the id
// travels as the value of command 2.
TEST_F(AnimationOperatorTest, IdsAreFifteenBitsOfTheLowerCasedNamesHash)
{
  EXPECT_EQ(CAnimationOperator::nameId("wave"), 24178);
  EXPECT_EQ(CAnimationOperator::nameId("WAVE"), 24178);
  EXPECT_EQ(CAnimationOperator::nameId("Sign_1"), 30894);
}

TEST_F(AnimationOperatorTest, InitCommandsAndTheRecordOfTheFirstModelAndSoundConfiguration)
{
  // The recorder is made before the operator and emptied after its set-up, so what it holds later
  // was sent by the setters alone.
  ReplicationTest::CNetRecorder recorder;
  auto owner = made(3, false);
  EXPECT_EQ(owner->getObjectType(), GOT_ANIMATIONOPERATOR);
  EXPECT_EQ(owner->getNetFlags() & 0x200u, 0x200u);
  for (std::int32_t id : {1, 2, 5003, 5004})
    EXPECT_EQ(command(*owner, id), 0.0f) << id;
  recorder.m_Packets.clear();

  // Both setters keep the first name they get and ignore later ones. The refused calls also send
  // nothing, which is why four calls leave two records.
  owner->setModel(MODEL);
  owner->setModel("LuaScripts/WorldObjects/Operators/Other.txt");
  owner->setSoundConfig("Sounds/crane.cfg", true);
  owner->setSoundConfig("Sounds/other.cfg", false);
  EXPECT_EQ(owner->getModel(), MODEL) << "a second model is ignored";
  EXPECT_EQ(owner->getSoundConfig(), "Sounds/crane.cfg");
  ASSERT_NE(owner->getAnimator(), nullptr);
  // The visual image has the model's path with the ending .mgm in place of .txt.
  EXPECT_EQ(owner->getVisualImages().at(0).m_FileName, std::string("LuaScripts/WorldObjects/Operators/Crane.mgm"));

  std::vector<std::vector<std::uint8_t>> sent;
  for (const auto& packet : recorder.m_Packets)
    if (packet.m_iSlot == NAMES_SLOT)
      sent.push_back(packet.m_Bytes);
  ASSERT_EQ(sent.size(), 2u) << "one record for the model, one for the sound configuration";
  // Each record carries the whole state, so the second one holds the model's name as well as the
  // sound configuration's.
  const std::vector<std::uint8_t>& record = sent[1];
  // The layout checked below: a marker in bytes 0 to 3, the model's name in a 256-byte field from
  // 4, one flag byte at 260, and the sound configuration's name from 261 to the end.
  ASSERT_EQ(record.size(), 516u);
  std::int32_t marker = 0;
  std::memcpy(&marker, record.data(), 4);
  EXPECT_EQ(marker, -1);
  EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + 4), MODEL);
  // The 1 is the true of the first setSoundConfig call. The ignored second call passed false and
  // does not reach the record.
  EXPECT_EQ(record[260], 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + 261), "Sounds/crane.cfg");
}

TEST_F(AnimationOperatorTest, AnEmptyModelNameIsNoModelAndTheFirstRealOneIsTaken)
{
  // As the mission places an operator without a model, which a later order gives it.
  ReplicationTest::CNetRecorder recorder;
  auto owner = made(3, false);
  recorder.m_Packets.clear();
  // An empty name must not count as the first model, or the real one after it would be ignored. It
  // sends no record either, as the count below shows.
  owner->setModel("");
  EXPECT_EQ(owner->getAnimator(), nullptr);
  owner->setModel(MODEL);
  EXPECT_EQ(owner->getModel(), MODEL);
  EXPECT_NE(owner->getAnimator(), nullptr);
  int records = 0;
  for (const auto& packet : recorder.m_Packets)
    records += packet.m_iSlot == NAMES_SLOT ? 1 : 0;
  EXPECT_EQ(records, 1) << "the model's record alone";
}

TEST_F(AnimationOperatorTest, AnAnimationOrderSetsItsIdAndATriggerAndPlaysAfterTheStep)
{
  auto owner = made(3, false);
  // Without an animator the order is dropped as a whole: command 2 keeps the 0 it got from init.
  owner->executeOrder(order(CAnimationOperator::ORDER_ANIMATION, "wave"));
  EXPECT_EQ(command(*owner, 2), 0.0f) << "no model, no animation";
  owner->executeOrder(order(CAnimationOperator::ORDER_MODEL, MODEL));
  // The capital W makes no difference, because the id is taken from the lower-cased name.
  owner->executeOrder(order(CAnimationOperator::ORDER_ANIMATION, "Wave"));
  EXPECT_EQ(command(*owner, 2), 24178.0f);
  // 32767 × 0.000015259255 is about 0.5, so the trigger lies between 0.1 and 0.6. It is thus never
  // the 0 that the command holds at rest.
  const float trigger = command(*owner, 1);
  EXPECT_GE(trigger, 0.1f);
  EXPECT_LE(trigger, 0.1f + 32767 * 0.000015259255f);
  // The order has only set commands so far. The animation is looked at after a step, which turns
  // the trigger into playing.
  stepOperator(*owner);
  EXPECT_EQ(playing(*owner), "wave");

  // An unknown name sets its id, and nothing plays.
  owner->executeOrder(order(CAnimationOperator::ORDER_ANIMATION, "jump"));
  stepOperator(*owner);
  EXPECT_EQ(playing(*owner), "wave");
  // The idle loop ends every 10 frames and is reported for that step only.
  owner = made(4, false);
  owner->setModel(MODEL);
  owner->executeOrder(order(CAnimationOperator::ORDER_ANIMATION, "idle"));
  bool finished = false;
  // The loop needs 0.4 s, about 20 steps of 0.02 s, so 150 steps are an ample limit. The search
  // stops at the first report, which the next check depends on.
  for (int i = 0; i < 150 && !finished; ++i)
  {
    stepOperator(*owner);
    for (const std::string& name : owner->getFinishedAnimations())
      finished |= name == "idle";
  }
  EXPECT_TRUE(finished);
  // One more step is far too short for another round of the loop, so an empty list here means that
  // the earlier report was dropped and not kept.
  stepOperator(*owner);
  EXPECT_TRUE(owner->getFinishedAnimations().empty());
}

TEST_F(AnimationOperatorTest, AReplicaTakesOnlyTheOwnersWholeRecordAndPlaysTheTriggerThatCameFirst)
{
  auto owner = made(3, false);
  owner->setModel(MODEL);
  // The record in memory is also its form on the wire, so its plain bytes serve as the packet.
  // They are copied so that damaged variants can be made from them.
  const SOperatorRecord& record = owner->getRecord();
  const auto* first = reinterpret_cast<const std::uint8_t*>(&record);
  const std::vector<std::uint8_t> bytes(first, first + sizeof(record));

  auto replica = made(3, true);
  // The trigger arrives before the model.
  replica->setCommand(2, 24178.0f, CAnimationOperator::COMMAND_FLAGS);
  // Command 2 holds the id and command 1 is the trigger. The id is set first, so it is in place
  // when the step sees the trigger. With no model yet the id goes into the queue instead of being
  // played.
  replica->setCommand(1, 0.3f, CAnimationOperator::COMMAND_FLAGS);
  stepOperator(*replica);
  EXPECT_EQ(replica->getQueuedAnimations(), std::vector<std::int32_t>{24178});

  // Three damaged records: one byte short, one byte long, and one of the right length whose model
  // name has no end.
  std::vector<std::uint8_t> shortOne(bytes.begin(), bytes.end() - 1);
  std::vector<std::uint8_t> longOne = bytes;
  longOne.push_back(0);
  std::vector<std::uint8_t> unterminated = bytes;
  // The whole 256-byte name field is filled, its terminating zero included. A reader that trusted
  // the field would run on into the bytes behind it.
  std::memset(unterminated.data() + 4, 'a', 256);
  for (const auto& refused : {shortOne, longOne, unterminated})
  {
    // What counts is that no animator appears. The return value of the parse is left unchecked.
    deliver(*replica, refused);
    EXPECT_EQ(replica->getAnimator(), nullptr);
  }
  // The bytes are the valid ones this time, so the sender is the only ground for refusing them.
  deliver(*replica, bytes, 7);
  EXPECT_EQ(replica->getAnimator(), nullptr) << "only the owner names the model";

  deliver(*replica, bytes);
  ASSERT_NE(replica->getAnimator(), nullptr);
  EXPECT_EQ(replica->getModel(), MODEL);
  // No step lies between the record and these checks: taking the model empties the queue and
  // starts the waiting animation at once.
  EXPECT_TRUE(replica->getQueuedAnimations().empty());
  EXPECT_EQ(playing(*replica), "wave");
}

TEST_F(AnimationOperatorTest, AGlideTurnsTheShorterWayAndArrivesOnTheTarget)
{
  auto owner = made(3, false);
  owner->setPosition(0, 100, 0);
  // Two of the angles have to cross zero to go the shorter way: 350 to 10 degrees is +20, and 359
  // to 9 is +10. The middle one stays at 5.
  owner->setOrientationAngles(float(350 * DEGREE), float(5 * DEGREE), float(359 * DEGREE));
  SAnimationOrder move = order(CAnimationOperator::ORDER_MOVE);
  move.m_Position[0] = 10;
  move.m_Position[1] = 100;
  move.m_Angles[0] = float(10 * DEGREE);
  move.m_Angles[1] = float(5 * DEGREE);
  move.m_Angles[2] = float(9 * DEGREE);
  move.m_fSpeed = 10.0f;
  // From rest to 10 m/s over 10 m: 2 s at a mean 5 m/s.
  owner->executeOrder(move);
  ASSERT_TRUE(owner->isMoving());
  double last = owner->getCurrentAngles()[0];
  bool passedZero = false;
  int steps = 0;
  // The limit of 200 steps is twice the expected time, so a glide that never ends fails the count
  // below instead of hanging the test.
  for (; owner->isMoving() && steps < 200; ++steps)
  {
    stepOperator(*owner);
    const double* angles = owner->getCurrentAngles();
    // The angles are kept within one turn, 0 included and 2 pi excluded, during the glide as well
    // as at its end.
    for (int i = 0; i < 3; ++i)
    {
      EXPECT_GE(angles[i], 0.0);
      EXPECT_LT(angles[i], 2 * 3.141592653589793);
    }
    passedZero |= angles[0] < last;
    last = angles[0];
  }
  EXPECT_TRUE(passedZero) << "350 to 10 degrees goes through 0";
  // 2 s in steps of 0.02 s make 100. Two steps either way allow for rounding.
  EXPECT_NEAR(steps, 100, 2);
  // The position is compared exactly, because the glide ends on the target itself. The angles have
  // a tolerance of 0.01 rad, a little over half a degree.
  EXPECT_EQ(owner->getCurrentPosition(), (Vec3d{10, 100, 0}));
  EXPECT_NEAR(owner->getCurrentAngles()[0], 10 * DEGREE, 0.01);
  EXPECT_NEAR(owner->getCurrentAngles()[2], 9 * DEGREE, 0.01);
  // The state given to the rest of the world must agree with the operator's own position.
  SWorldState state;
  owner->getWorldState(state);
  EXPECT_EQ(state.m_Position, (Vec3d{10, 100, 0}));

  // A move of no distance, or with no speed at all, is there at once.
  SAnimationOrder still = move;
  // The position is the one just reached, so the distance is 0 and gives no travel time. The new
  // angle is therefore taken at once instead of being turned to.
  still.m_Angles[0] = float(200 * DEGREE);
  owner->executeOrder(still);
  EXPECT_FALSE(owner->isMoving());
  EXPECT_NEAR(owner->getCurrentAngles()[0], 200 * DEGREE, 1e-6);
  auto parked = made(4, false);
  // With speed 0 no travel time can be worked out from the distance, so the operator is put on the
  // target directly.
  SAnimationOrder slow = move;
  slow.m_fSpeed = 0.0f;
  parked->executeOrder(slow);
  EXPECT_FALSE(parked->isMoving());
  EXPECT_EQ(parked->getCurrentPosition(), (Vec3d{10, 100, 0}));

  // The first placement alone acts.
  SAnimationOrder place = order(CAnimationOperator::ORDER_PLACE);
  place.m_Position[0] = 5;
  parked->executeOrder(place);
  // The earlier move did not use up the placement, but the first placement does: 5 is taken and 7
  // is ignored.
  place.m_Position[0] = 7;
  parked->executeOrder(place);
  EXPECT_EQ(parked->getCurrentPosition(), (Vec3d{5, 0, 0}));
}
