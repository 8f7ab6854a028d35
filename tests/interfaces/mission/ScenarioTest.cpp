// The scenario processor driven step by step as the mission object drives it.
#include "MissionFixture.h"

#include "interfaces/mission/MCU.h"

#include <gtest/gtest.h>

using namespace MissionManagerSpace;

namespace
{
// Seconds of mission time per update; the 2 s timer in the nodes below therefore takes 100
// updates.
constexpr float kStep = 0.02f;

// Each chain starts from a different input: mission begin runs timer 14 into end 15, the killed
// event of entity 10 and the input "go" both lead to command 20, "twice" feeds counter 23 with its
// eight targets, and "aim" leads to command 34. Objects lists MCU ids, whereas Target and an
// entity's Object are mission object ids.
const char* const kNodes = R"(
[Object 1]
  Kind = 2
  Country = 101
[end]
[Object 2]
  Kind = 2
  Country = 201
[end]
[Object 3]
  Kind = 9
  Position = 100 0 100
[end]
[MCU 10]
  Type = Entity
  Object = 1
  OnEvent = 9 20
[end]
[MCU 11]
  Type = Entity
  Object = 2
[end]
[MCU 12]
  Type = Entity
  Object = 3
[end]
[MCU 13]
  Type = MissionBegin
  Targets = 14
[end]
[MCU 14]
  Type = Timer
  Time = 2
  Targets = 15
[end]
[MCU 15]
  Type = MissionEnd
  Succeeded = false
[end]
[MCU 20]
  Type = Command
  Command = 14
  Arg1 = 5
  Arg2 = 6
  Objects = 11
[end]
[MCU 21]
  Type = ServerInput
  Text = "go"
  Targets = 20
[end]
[MCU 22]
  Type = ServerInput
  Text = "twice"
  Targets = 23
[end]
[MCU 23]
  Type = Counter
  Counter = 2
  Targets = 24 25 26 27 28 29 30 31
[end]
[MCU 24]
  Type = Enable
  Objects = 32
[end]
[MCU 25]
  Type = Spawner
  Objects = 11
  Value = 3
[end]
[MCU 26]
  Type = Objective
  Coalition = 2
  ObjectiveType = 7
  IconType = 4
  Position = 1 2 3
[end]
[MCU 27]
  Type = Media
  MediaKind = 4
[end]
[MCU 28]
  Type = Land
  Airfield = 12
  Objects = 10 11
[end]
[MCU 29]
  Type = Delete
  Objects = 10
[end]
[MCU 30]
  Type = NextMission
  Mission = "Multiplayer/Dogfight/next"
[end]
[MCU 31]
  Type = Subtitle
  Text = "Twice"
[end]
[MCU 32]
  Type = Icon
  Enabled = false
[end]
[MCU 33]
  Type = ServerInput
  Text = "aim"
  Targets = 34
[end]
[MCU 34]
  Type = Command
  Command = 14
  Target = 2
  Text = "hard"
  Objects = 10
[end]
)";

// The fixture is itself the id resolver, so a test can tell a resolved id from a raw one. The
// processor belongs to m_Manager and is only borrowed here, and the temporary folder is declared
// first so that it outlives the manager.
class Scenario : public ::testing::Test, public IGlobalIDResolver
{
protected:
  void SetUp() override
  {
    std::string path = m_Dir.write("nodes.mission", smallMission(kNodes));
    ASSERT_TRUE(m_Manager.openMission(path.c_str()));
    m_pMsp = m_Manager.getMSP();
    m_pMsp->setIdResolver(this);
    m_pMsp->startProcess();
  }

  // The mapping is made up so that the result differs from its input: object 2 becomes 2049.
  int resolveGlobalId(int missionObjectId) override { return missionObjectId * 1024 + 1; }

  // An entity of -1 is used for messages that address no entity, such as mission begin and server
  // inputs.
  static SWorldMessage message(int entity, int id, int arg1 = 0, const char* text = nullptr)
  {
    SWorldMessage m;
    m.m_iEntityId = entity;
    m.m_iMessageId = id;
    m.m_uFromWorld = 1;
    m.m_iArg1 = arg1;
    if (text)
      m.setText(text);
    return m;
  }
  // The result refers to the processor's own buffer, which holds the messages of the latest update
  // only. Read it before the next step, or copy it.
  const std::vector<SWorldMessage>& step(std::vector<SWorldMessage> in = {})
  {
    m_pMsp->update(kStep, in.data(), int(in.size()));
    return m_pMsp->getMessageBuffer();
  }

  CTempDir m_Dir;
  MissionManager m_Manager;
  MissionScenarioProcessor* m_pMsp = nullptr;
};
} // namespace

TEST_F(Scenario, TimerEndsTheMissionAHundredStepsAfterBegin)
{
  EXPECT_TRUE(step({message(-1, MSPM_TR_MISSIONBEGIN)}).empty());
  int steps = 0;
  // The limit of 200 ends the loop if the timer never fires. Otherwise 99 steps pass empty and the
  // next one posts, hence the + 1 below.
  while (steps < 200 && step().empty())
    ++steps;
  // The hundredth step after the one that carried the begin message posts the end.
  EXPECT_EQ(steps + 1, 100);
  const std::vector<SWorldMessage>& out = m_pMsp->getMessageBuffer();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].m_iMessageId, MSPM_TR_MISSIONEND);
  // The message carries the id of the node that posted it, and its first argument is 0 because
  // node 15 has Succeeded = false.
  EXPECT_EQ(out[0].m_iEntityId, 15);
  EXPECT_EQ(out[0].m_iArg1, 0);
  EXPECT_TRUE(step().empty());
}

TEST_F(Scenario, KilledEventReachesTheAddressedEntity)
{
  // The event goes in addressed to entity 10; the command comes out in the same step, addressed to
  // 11, which is listed in the Objects of node 20.
  const std::vector<SWorldMessage>& out = step({message(10, MSPM_EVENT_KILLED)});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].m_iEntityId, 11);
  EXPECT_EQ(out[0].m_iMessageId, MSPM_CMD_ATTACK);
  EXPECT_EQ(out[0].m_iArg1, 5);
  EXPECT_EQ(out[0].m_iArg2, 6);
  EXPECT_EQ(out[0].m_uFromWorld, 0);
  // Another event of the same entity, or the same event of another, does nothing.
  EXPECT_TRUE(step({message(10, MSPM_EVENT_DAMAGED), message(11, MSPM_EVENT_KILLED)}).empty());
}

TEST_F(Scenario, SwapsAndDestroyedIdsRedirectLaterCommands)
{
  // at(0) throws on an empty buffer, so a missing message fails the test instead of reading past
  // the end.
  EXPECT_EQ(step({message(-1, MSPM_TR_SERVERINPUT, 0, "go")}).at(0).m_iEntityId, 11);
  // The text must match as a whole; "gone" does not set off the input "go".
  EXPECT_TRUE(step({message(-1, MSPM_TR_SERVERINPUT, 0, "gone")}).empty());
  // Commands written for 11 now go to 10. The nodes are unchanged, and the opposite swap below
  // undoes the redirection.
  m_pMsp->swapIds(11, 10, 0);
  EXPECT_EQ(step({message(-1, MSPM_TR_SERVERINPUT, 0, "go")}).at(0).m_iEntityId, 10);
  m_pMsp->swapIds(10, 11, 0);
  EXPECT_EQ(step({message(-1, MSPM_TR_SERVERINPUT, 0, "go")}).at(0).m_iEntityId, 11);
  m_pMsp->destroyID(11, true);
  EXPECT_TRUE(step({message(-1, MSPM_TR_SERVERINPUT, 0, "go")}).empty());
  // A new start forgets swaps and destroyed ids.
  m_pMsp->startProcess();
  EXPECT_EQ(step({message(-1, MSPM_TR_SERVERINPUT, 0, "go")}).size(), 1u);
}

TEST_F(Scenario, EachOperationPostsItsMessage)
{
  // The counter needs two inputs, so the first posts nothing.
  EXPECT_TRUE(step({message(-1, MSPM_TR_SERVERINPUT, 0, "twice")}).empty());
  // Eight targets give nine messages because the land node posts one for each of its two objects.
  // They come in the order of the counter's Targets.
  std::vector<SWorldMessage> out = step({message(-1, MSPM_TR_SERVERINPUT, 0, "twice")});
  ASSERT_EQ(out.size(), 9u);
  // Checks the address and id, then returns the message so that its other fields can be read on
  // the same line.
  auto at = [&out](std::size_t i, int entity, int id) {
    EXPECT_EQ(out[i].m_iEntityId, entity) << i;
    EXPECT_EQ(out[i].m_iMessageId, id) << i;
    return out[i];
  };
  at(0, 32, MSPM_CMD_ENABLE);
  // Node 32 starts disabled, so this shows that enabling changes the node itself besides posting a
  // message.
  EXPECT_TRUE(dynamic_cast<MCU_Icon*>(m_Manager.getObjectByID(32))->getEnabled());
  SWorldMessage spawn = at(1, 11, MSPM_TR_SPAWN);
  EXPECT_EQ(spawn.m_iArg1, 2);
  EXPECT_EQ(spawn.m_iArg2, 3);
  SWorldMessage objective = at(2, 26, MSPM_TR_MISSIONOBJECT);
  // Fields are read by byte offset, which pins the layout of the message data: the position's
  // doubles lie 8 bytes apart, so x is at 37 and z at 53. Moving a field means changing these
  // offsets too.
  EXPECT_EQ(objective.get<std::uint8_t>(21), 2);
  EXPECT_EQ(objective.get<std::uint16_t>(23), 7);
  EXPECT_EQ(objective.get<std::int32_t>(25), 1);
  EXPECT_EQ(objective.get<std::uint8_t>(29), 4);
  EXPECT_EQ(objective.get<double>(37), 1);
  EXPECT_EQ(objective.get<double>(53), 3);
  EXPECT_EQ(at(3, 27, MSPM_CMD_SET_MEDIA_DATA).get<std::uint16_t>(21), 4);
  EXPECT_EQ(at(4, 10, MSPM_CMD_LAND).m_iArg1, 12);
  at(5, 11, MSPM_CMD_LAND);
  EXPECT_EQ(at(6, 10, MSPM_CMD_DELETE).m_iArg2, 10);
  EXPECT_EQ(at(7, 30, MSPM_CMD_NEXTMISSION).getText(), "Multiplayer/Dogfight/next");
  at(8, 31, MSPM_CMD_SUBTITLE);
  // The counter has fired and stays fired.
  EXPECT_TRUE(step({message(-1, MSPM_TR_SERVERINPUT, 0, "twice")}).empty());

  int lands[8];
  // The second argument is a distance and the last the capacity of the array. The airfield's own
  // entity finds land node 28.
  ASSERT_EQ(m_pMsp->getCMDLandIds(12, 10, lands, 8), 1);
  EXPECT_EQ(lands[0], 28);
  EXPECT_EQ(m_pMsp->getCMDLandIds(10, 10, lands, 8), 0);
  double near[3] = {110, 0, 100};
  // Entity 10 is now 10 m from the airfield at (100, 0, 100), so a distance of 50 finds the node
  // that the earlier query missed.
  m_pMsp->setTRPosition(10, near);
  EXPECT_EQ(m_pMsp->getCMDLandIds(10, 50, lands, 8), 1);
  int objects[8];
  ASSERT_EQ(m_pMsp->getObjectsByTargetId(28, objects, 8), 2);
  EXPECT_EQ(objects[1], 11);
}

TEST_F(Scenario, CommandTargetsResolveToWorldIds)
{
  const std::vector<SWorldMessage>& out = step({message(-1, MSPM_TR_SERVERINPUT, 0, "aim")});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].m_iEntityId, 10);
  // Target = 2 passes through the resolver as 2 * 1024 + 1 = 2049. Without a resolver the command
  // is still posted, with -1 in its place.
  EXPECT_EQ(out[0].m_iArg1, 2 * 1024 + 1);
  EXPECT_EQ(out[0].getText(), "hard");
  m_pMsp->setIdResolver(nullptr);
  EXPECT_EQ(step({message(-1, MSPM_TR_SERVERINPUT, 0, "aim")}).at(0).m_iArg1, -1);
}

TEST_F(Scenario, StoppedProcessorIgnoresMessages)
{
  m_pMsp->stopProcess();
  // The same event posts an attack command while the processor is running.
  EXPECT_TRUE(step({message(10, MSPM_EVENT_KILLED)}).empty());
}

TEST(ScenarioBundled, ServerInputsEndTheMissionAndCaptureEveryFlag)
{
  MissionManager manager;
  ASSERT_TRUE(manager.openMission(dataFile("Multiplayer/Dogfight/example.mission").c_str()));
  MissionScenarioProcessor* msp = manager.getMSP();
  msp->startProcess();
  SWorldMessage input;
  input.m_iEntityId = -1;
  input.m_iMessageId = MSPM_TR_SERVERINPUT;
  input.setText("capture");
  msp->update(kStep, &input, 1);
  const std::vector<SWorldMessage>& out = msp->getMessageBuffer();
  ASSERT_EQ(out.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i)
  {
    EXPECT_EQ(out[i].m_iMessageId, MSPM_CMD_BEHAVIOUR_COUNTRY);
    EXPECT_EQ(out[i].m_iArg1, 201);
    // Objects read a command's value from its second argument.
    EXPECT_EQ(out[i].m_iArg2, 201);
    // The message names an MCU entity, so the flag behind it is reached in two steps: the node by
    // its id, then the mission object it stands for.
    auto* entity = dynamic_cast<MCU_TR_Entity*>(manager.getObjectByID(out[i].m_iEntityId));
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->getMissionObjectPointer()->getType(), MOT_FLAG);
  }
  input.setText("end");
  msp->update(kStep, &input, 1);
  ASSERT_EQ(msp->getMessageBuffer().size(), 1u);
  EXPECT_EQ(msp->getMessageBuffer()[0].m_iMessageId, MSPM_TR_MISSIONEND);
  // Here the end reports 1, unlike the 0 posted by the node with Succeeded = false in the tests
  // above.
  EXPECT_EQ(msp->getMessageBuffer()[0].m_iArg1, 1);
}
