// The controller base: its configuration keys, control queries by type and id, suspension and
// activation as a crew member sees them, default arguments, the argument cache, object messages
// through the crew member, and the crew bot's controller list.
#include "ControllerWorld.h"

#include "interfaces/common/CfgReader.h"
#include "objects/CommandMonitor.h"

#include <vector>

using namespace ControllerTest;
using inputinterface::ControlValue;
using inputinterface::IControlValue;
using inputinterface::SControlData;

namespace
{
constexpr std::int32_t EJECT = 285;
constexpr std::int32_t YAW = 3;
constexpr std::int32_t OWN = 10;

// A controller of two registered controls and one value object of its own; it keeps what the
// base asks of it.
class CTestController : public CController
{
public:
  CTestController(std::int32_t gid, IObjectWorld* world) : CController(gid, world) {}
  bool init(CFGREADER* config, const SObjectAttr* attr) override
  {
    m_bInitResult = initFromConfig(config, attr, CONTROL_SLOTS);
    return true;
  }
  void registerControls() override
  {
    regControl(EJECT, inputinterface::ICK_BUTTON, "BC_EJECT");
    regControl(YAW, inputinterface::ICK_AXIS, "RPC_YAW");
    setSlot(OWN, &m_Own);
  }
  bool deinit() override
  {
    unregisterControls();
    return CController::deinit();
  }
  void onPlayerActivation(bool active) override { m_Activations.push_back(active); }
  void controlStep(double) override { ++m_iSteps; }
  void onObjectMessage(std::int32_t sender, const SObjectMessage& message) override
  {
    m_Messages.push_back({sender, message.m_iCode});
  }

  bool m_bInitResult = false;
  ControlValue<double> m_Own;
  std::vector<bool> m_Activations;
  int m_iSteps = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> m_Messages;
};

// A vehicle kind for the bot to sit in.
class CTankPlace : public CControlled
{
public:
  CTankPlace(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CControlled(gid, typeId, world, GOT_TANK) {}
};

class ControllerTest : public ControllerWorldTest
{
protected:
  void registerClasses(CGameObjectFactory& factory) override
  {
    factory.registerCreator("CTestController", new CSimCreator<CTestController>);
    factory.registerCreator("CTankPlace", new CNetCreator<CTankPlace>);
  }

  CTestController* controller(const std::string& name) { return make<CTestController>(name); }

  // A bot of the given controllers' files, human or AI.
  CBot* bot(bool human)
  {
    CBot* made = make<CBot>("Bot.txt");
    if (human)
      made->setLocalFlags(CBot::LOCAL_HUMAN_SEAT);
    return made;
  }

  static SControlData value(double position)
  {
    SControlData data;
    data.m_dValue = position;
    return data;
  }
};
} // namespace

TEST_F(ControllerTest, ControlledTypesKeepEightAndUnknownNamesGiveZero)
{
  write("Nine.txt", "class_name = CTestController\n"
                    "controlledtype = GOT_PLANE\ncontrolledtype = GOT_TANK\ncontrolledtype = gobbledygook\n"
                    "controlledtype = GOT_SHIP\ncontrolledtype = GOT_VEHICLE\ncontrolledtype = GOT_BOT\n"
                    "controlledtype = GOT_TRASH\ncontrolledtype = GOT_SUBMARINE\ncontrolledtype = GOT_AEROSTAT\n");
  write("Artificial.txt", "class_name = CTestController\nartificial = true\n");
  CTestController* nine = controller("Nine.txt");
  ASSERT_NE(nine, nullptr);
  EXPECT_TRUE(nine->m_bInitResult);
  ASSERT_EQ(nine->getControlledTypeCount(), 8);
  const std::int32_t expected[8] = {GOT_PLANE, GOT_TANK, 0, GOT_SHIP, GOT_VEHICLE, GOT_BOT, GOT_TRASH, GOT_SUBMARINE};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(nine->getControlledType(i), expected[i]) << i;
  EXPECT_FALSE(nine->isControlledType(GOT_AEROSTAT));
  EXPECT_TRUE(nine->isControlledType(0));
  EXPECT_FALSE(nine->isArtificial());
  EXPECT_EQ(nine->getSlotCount(), 349);
  EXPECT_TRUE(controller("Artificial.txt")->isArtificial());
}

TEST_F(ControllerTest, DefaultArgumentsFallBackToMinusOneThenZero)
{
  write("Own.txt", "class_name = CTestController\n"
                   "defarg = 5\ndefarg = 7 0.5 3\ndefarg = 7 0.9 1\ndefarg = 8 0.25\n");
  write("Any.txt", "class_name = CTestController\ndefarg = 7 0.5 3\ndefarg = -1 0.75 9\n");
  CTestController* own = controller("Own.txt");
  EXPECT_EQ(own->getDefaultArgs().find(5), -1);
  EXPECT_FLOAT_EQ(own->getDefaultArgValue(7), 0.5f);
  EXPECT_EQ(own->getDefaultArgFlags(7), 3);
  EXPECT_FLOAT_EQ(own->getDefaultArgValue(8), 0.25f);
  EXPECT_EQ(own->getDefaultArgFlags(8), 0);
  EXPECT_FLOAT_EQ(own->getDefaultArgValue(99), 0.0f);
  EXPECT_EQ(own->getDefaultArgFlags(99), 0);

  CTestController* any = controller("Any.txt");
  EXPECT_FLOAT_EQ(any->getDefaultArgValue(7), 0.5f);
  EXPECT_EQ(any->getDefaultArgFlags(7), 3);
  EXPECT_FLOAT_EQ(any->getDefaultArgValue(99), 0.75f);
  EXPECT_EQ(any->getDefaultArgFlags(99), 9);
}

TEST_F(ControllerTest, QueriesAnswerOnlyDrivenTypesInsideTheSlotsWhileNotSuspended)
{
  write("None.txt", "class_name = CTestController\n");
  write("Tank.txt", "class_name = CTestController\ncontrolledtype = GOT_TANK\n");
  CTestController* none = controller("None.txt");
  for (std::int32_t type : {std::int32_t(GOT_NONE), std::int32_t(GOT_TANK), std::int32_t(GOT_PLANE)})
    for (std::int32_t id : {YAW, OWN, EJECT})
    {
      EXPECT_EQ(none->getControlledObject(type, id), nullptr);
      EXPECT_EQ(none->getControlValue(type, id), nullptr);
    }

  CTestController* tank = controller("Tank.txt");
  IControlValue* eject = tank->getControlledObject(GOT_TANK, EJECT);
  ASSERT_NE(eject, nullptr);
  EXPECT_EQ(eject, input().findControl("bc_eject")->getValue());
  EXPECT_EQ(tank->getControlledObject(GOT_TANK, OWN), &tank->m_Own);
  EXPECT_EQ(tank->getControlledObject(GOT_PLANE, EJECT), nullptr);
  // Ids outside the slots, and slots no registration filled.
  for (std::int32_t id : {-1, -349, 349, 100000, 0, 348})
    EXPECT_EQ(tank->getControlledObject(GOT_TANK, id), nullptr) << id;

  tank->sendControlValue(GOT_TANK, YAW, value(0.5));
  ASSERT_NE(tank->getControlValue(GOT_TANK, YAW), nullptr);
  EXPECT_DOUBLE_EQ(tank->getControlValue(GOT_TANK, YAW)->m_dValue, 0.5);
  // The own value has no source: nothing to read, and a set does nothing.
  tank->sendControlValue(GOT_TANK, OWN, value(0.5));
  EXPECT_EQ(tank->getControlValue(GOT_TANK, OWN), nullptr);
  tank->sendControlValue(GOT_PLANE, YAW, value(0.25));
  EXPECT_DOUBLE_EQ(tank->getControlValue(GOT_TANK, YAW)->m_dValue, 0.5);

  tank->setSuspended(true);
  EXPECT_EQ(tank->getControlledObject(GOT_TANK, EJECT), nullptr);
  EXPECT_EQ(tank->getControlValue(GOT_TANK, YAW), nullptr);
  tank->sendControlValue(GOT_TANK, YAW, value(0.75));
  tank->setSuspended(false);
  EXPECT_EQ(tank->getControlledObject(GOT_TANK, EJECT), eject);
  EXPECT_DOUBLE_EQ(tank->getControlValue(GOT_TANK, YAW)->m_dValue, 0.5);
}

TEST_F(ControllerTest, WithoutAnInputBufferTheControllerHasNoSlots)
{
  CNoInputWorld world;
  CFGREADER config;
  config.LoadFromText("class_name = CTestController\ncontrolledtype = GOT_TANK\n", "NoInput.txt");
  CTestController made(7, &world);
  made.init(&config, nullptr);
  EXPECT_FALSE(made.m_bInitResult);
  EXPECT_EQ(made.getSlotCount(), 0);
  EXPECT_EQ(made.getInputBuffer(), nullptr);
  for (std::int32_t id : {-1, 0, OWN, EJECT, 348})
    EXPECT_EQ(made.getControlledObject(GOT_TANK, id), nullptr);
  EXPECT_TRUE(made.deinit());
}

TEST_F(ControllerTest, SuspendingZeroesAHumanCrewMembersControlsOnly)
{
  write("Bot.txt", "class_name = CBot\n");
  write("Tank.txt", "class_name = CTestController\ncontrolledtype = GOT_TANK\n");
  for (bool human : {true, false})
  {
    SCOPED_TRACE(human ? "human" : "AI");
    CBot* crew = bot(human);
    CTestController* made = controller("Tank.txt");
    crew->addController(made);
    made->sendControlValue(GOT_TANK, EJECT, value(1.0));
    made->sendControlValue(GOT_TANK, YAW, value(-0.5));
    made->setSuspended(true);
    made->setSuspended(false);
    EXPECT_DOUBLE_EQ(made->getControlValue(GOT_TANK, EJECT)->m_dValue, human ? 0.0 : 1.0);
    EXPECT_DOUBLE_EQ(made->getControlValue(GOT_TANK, YAW)->m_dValue, human ? 0.0 : -0.5);
    made->sendControlValue(GOT_TANK, EJECT, value(0.0));
    made->sendControlValue(GOT_TANK, YAW, value(0.0));
  }
}

TEST_F(ControllerTest, OnlyAPlayersOwnControllerHearsOfActivation)
{
  write("Bot.txt", "class_name = CBot\n");
  write("Player.txt", "class_name = CTestController\n");
  write("Artificial.txt", "class_name = CTestController\nartificial = 1\n");
  CTestController* unbound = controller("Player.txt");
  unbound->setControlActive(true);
  EXPECT_TRUE(unbound->isActive());
  EXPECT_TRUE(unbound->m_Activations.empty());

  CBot* human = bot(true);
  CTestController* player = controller("Player.txt");
  CTestController* artificial = controller("Artificial.txt");
  human->addController(player);
  human->addController(artificial);
  for (bool active : {true, false})
  {
    player->setControlActive(active);
    artificial->setControlActive(active);
    EXPECT_EQ(artificial->isActive(), active);
  }
  EXPECT_EQ(player->m_Activations, (std::vector<bool>{true, false}));
  EXPECT_TRUE(artificial->m_Activations.empty());

  CBot* ai = bot(false);
  CTestController* aiPlayer = controller("Player.txt");
  ai->addController(aiPlayer);
  aiPlayer->setControlActive(true);
  EXPECT_TRUE(aiPlayer->m_Activations.empty());
}

TEST_F(ControllerTest, ControlStepRunsWhileActiveAndNotSuspended)
{
  write("Player.txt", "class_name = CTestController\n");
  CTestController* made = controller("Player.txt");
  made->update(WORLD_STEP_LENGTH);
  made->setControlActive(true);
  made->update(WORLD_STEP_LENGTH);
  made->setSuspended(true);
  made->update(WORLD_STEP_LENGTH);
  made->setSuspended(false);
  made->update(WORLD_STEP_LENGTH);
  EXPECT_EQ(made->m_iSteps, 2);
}

TEST_F(ControllerTest, CachedArgumentFollowsAnEntryThatMoved)
{
  write("Player.txt", "class_name = CTestController\n");
  CTestController* made = controller("Player.txt");
  auto list = [](std::initializer_list<std::int32_t> ids) {
    std::vector<SAnimationVal> values;
    for (std::int32_t id : ids)
    {
      SAnimationVal entry;
      entry.m_iId = id;
      entry.setValue(float(values.size()));
      values.push_back(entry);
    }
    return values;
  };
  // A list that holds id 3 twice tells the cached index from a search from the start.
  const auto first = list({1, 2, 3});
  EXPECT_EQ(made->findCachedArg(first, 3), &first[2]);
  const auto twice = list({3, 1, 3});
  EXPECT_EQ(made->findCachedArg(twice, 3), &twice[2]);
  const auto moved = list({3, 1, 2});
  EXPECT_EQ(made->findCachedArg(moved, 3), &moved[0]);
  EXPECT_EQ(made->findCachedArg(twice, 3), &twice[0]);
  EXPECT_EQ(made->findCachedArg(moved, 9), nullptr);
  EXPECT_EQ(made->findCachedArg({}, 3), nullptr);
  // A quick vector of the animation state serves as well.
  CQuickVector<SAnimationVal> quick;
  quick.push_back(moved[2]);
  EXPECT_EQ(made->findCachedArg(quick, 2), &quick[0]);
}

TEST_F(ControllerTest, ObjectMessagesGoThroughTheCrewMember)
{
  write("Bot.txt", "class_name = CBot\n");
  write("Player.txt", "class_name = CTestController\n");
  CBot* sender = bot(false);
  CBot* receiver = bot(false);
  CTestController* sending = controller("Player.txt");
  CTestController* listening = controller("Player.txt");
  receiver->addController(listening);
  SObjectMessage message;
  message.m_iCode = 77;
  EXPECT_FALSE(sending->sendObjectMessage(receiver, message));
  sender->addController(sending);
  EXPECT_FALSE(sending->sendObjectMessage(nullptr, message));
  EXPECT_TRUE(sending->sendObjectMessage(receiver, message));
  ASSERT_EQ(listening->m_Messages.size(), 1u);
  EXPECT_EQ(listening->m_Messages[0], std::make_pair(sender->getId(), 77));
}

TEST_F(ControllerTest, CrewBotSelectsByOccupiedTypeAndArtificialFlag)
{
  write("Bot.txt", "class_name = CBot\n");
  write("Place.txt", "class_name = CTankPlace\nmp_site = 1\n[attach 0]\n[end]\n");
  write("Plane.txt", "class_name = CTestController\ncontrolledtype = GOT_PLANE\n");
  write("Tank.txt", "class_name = CTestController\ncontrolledtype = GOT_TANK\n");
  write("TankAI.txt", "class_name = CTestController\ncontrolledtype = GOT_TANK\nartificial = true\n");
  CBot* crew = bot(true);
  CTestController* plane = controller("Plane.txt");
  CTestController* tankAI = controller("TankAI.txt");
  CTestController* tank = controller("Tank.txt");
  for (CController* made : {static_cast<CController*>(plane), static_cast<CController*>(tankAI),
                            static_cast<CController*>(tank)})
    crew->addController(made);
  EXPECT_EQ(tank->getControlledBody(), crew);
  EXPECT_EQ(crew->getControllers().size(), 3u);
  // On foot the occupied type is 0.
  EXPECT_FALSE(crew->activateController(CBot::CONTROLLER_HUMAN));
  EXPECT_EQ(crew->getCurrentController(), nullptr);

  CControlled* place = make<CControlled>("Place.txt");
  ASSERT_TRUE(place->attachChild(crew, 0));
  ASSERT_TRUE(crew->activateController(CBot::CONTROLLER_HUMAN));
  EXPECT_EQ(crew->getCurrentController(), tank);
  EXPECT_TRUE(tank->isActive());
  ASSERT_TRUE(crew->activateController(CBot::CONTROLLER_AI));
  EXPECT_EQ(crew->getCurrentController(), tankAI);
  EXPECT_FALSE(tank->isActive());

  crew->selectControllerForType(GOT_TANK);
  EXPECT_EQ(plane->getActiveType(), GOT_TANK);
  EXPECT_EQ(crew->getCurrentController(), tankAI);

  crew->sendControlValue(GOT_TANK, YAW, value(0.25));
  ASSERT_NE(crew->getControl(GOT_TANK, YAW), nullptr);
  EXPECT_DOUBLE_EQ(crew->getControl(GOT_TANK, YAW)->get()->m_dValue, 0.25);
  crew->sendControlValue(GOT_PLANE, YAW, value(0.5));
  EXPECT_DOUBLE_EQ(crew->getControl(GOT_TANK, YAW)->get()->m_dValue, 0.25);
  EXPECT_EQ(crew->getControl(GOT_PLANE, YAW), nullptr);
  crew->sendControlValue(GOT_TANK, YAW, value(0.0));

  // Removing the current one releases it and keeps the others' order.
  crew->removeController(tankAI);
  EXPECT_EQ(tankAI->getControlledBody(), nullptr);
  EXPECT_FALSE(tankAI->isActive());
  EXPECT_EQ(crew->getCurrentController(), nullptr);
  EXPECT_EQ(crew->getControl(GOT_TANK, YAW), nullptr);
  EXPECT_EQ(crew->getControllers(), (std::vector<CController*>{plane, tank}));
  // With no artificial one left, the type change falls back to a player controller.
  crew->selectControllerForType(GOT_TANK);
  EXPECT_EQ(crew->getCurrentController(), tank);

  // A controller leaving the world takes itself off the list.
  ASSERT_TRUE(m_World.removeObject(tank));
  EXPECT_EQ(crew->getCurrentController(), nullptr);
  EXPECT_EQ(crew->getControllers(), (std::vector<CController*>{plane}));
}

TEST_F(ControllerTest, CrewBotMakesItsControllersAndTakesThemAlong)
{
  write("Tank.txt", "class_name = CTestController\ncontrolledtype = GOT_TANK\n");
  write("TankAI.txt", "class_name = CTestController\ncontrolledtype = GOT_TANK\nartificial = true\n");
  write("Crew.txt", "class_name = CBot\ncontroller = LuaScripts/WorldObjects/TankAI.txt\n"
                    "controller = LuaScripts/WorldObjects/Bot.txt\ncontroller = LuaScripts/WorldObjects/Missing.txt\n"
                    "controller = LuaScripts/WorldObjects/Tank.txt\n");
  write("Bot.txt", "class_name = CBot\n");
  CBot* crew = make<CBot>("Crew.txt");
  ASSERT_NE(crew, nullptr);
  ASSERT_EQ(crew->getControllers().size(), 2u);
  CController* first = crew->getControllers()[0];
  EXPECT_TRUE(first->isArtificial());
  EXPECT_EQ(crew->getCurrentController(), first);
  EXPECT_TRUE(first->isActive());
  // Only the crew bot and its two controllers are left in the world.
  EXPECT_EQ(m_Factory->getObjectList().size(), 3u);

  auto* events = dynamic_cast<CTestController*>(crew->getControllers()[1]);
  ASSERT_NE(events, nullptr);
  SObjectMessage message;
  message.m_iCode = 5;
  crew->receiveObjectMessage(42, message);
  EXPECT_EQ(events->m_Messages, (std::vector<std::pair<std::int32_t, std::int32_t>>{{42, 5}}));

  std::vector<CController*> controllers = crew->getControllers();
  ASSERT_TRUE(m_World.removeObject(crew));
  for (CController* made : controllers)
  {
    EXPECT_EQ(made->getControlledBody(), nullptr);
    EXPECT_NE(made->getStateFlag(), 0);
  }
}
