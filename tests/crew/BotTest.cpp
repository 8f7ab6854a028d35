// The crew bot: its configuration, health rules and death, status report, controllers, seat
// postures, walking, falling, landing and drowning, driven through the factory and world steps.
#include "BotWorld.h"

#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/common/CfgReader.h"
#include "objects/CommandMonitor.h"
#include "objects/Damage.h"
#include "script/runtime/ExpCell.h"
#include "script/game/GameTypes.h"
#include "script/runtime/ExpVM.h"
#include "script/runtime/HashedName.h"
#include "script/runtime/Typedef.h"
#include "tests/script/support/MethodCall.h"

#include <OpenThreads/ScopedLock>

#include <cmath>

using namespace BotTest;

namespace
{
class BotBodyTest : public BotWorldTest
{
protected:
  // The part is built from a reader that lives only for this call, so it must not hold on to the
  // reader's block.
  static std::unique_ptr<Collision::CConvex> part(const char* name)
  {
    CFGREADER reader;
    reader.LoadFromText(std::string("[object 0]\nname = ") + name + "\n[end]\n");
    return std::make_unique<Collision::CConvex>(nullptr, reader.GetBlock(0));
  }

  static void blast(CBot* bot, float tnt, double distance, const Collision::CConvexInstance* convex)
  {
    SExplosionInfo explosion;
    explosion.m_fTNTEquivalent = tnt;
    const Vec3d at = bot->getWorldPosition();
    const double point[3] = {at.x + distance, at.y, at.z};
    const double bodyPoint[3] = {at.x, at.y, at.z};
    const float normal[3] = {1, 0, 0};
    bot->applyExplosion(&explosion, point, 5, convex, bodyPoint, normal);
  }
};
} // namespace

TEST_F(BotBodyTest, ConfigurationKeysAndTheirMinimums)
{
  const std::string raisedFile = botFile("Acceleration_safe = 100\nAcceleration_deadly = 300\nImpulseMinimumLevel = 130\n"
                                         "SubType = ParaTrooper\ncamerahidden = true\nDestroyDelay = 0.51\n");
  CBot* plain = bot();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->getGameObjectType(), GOT_BOT);
  EXPECT_FLOAT_EQ(CBot::TUMBLING_INERTIA, 70.0f * 0.25083333f);
  EXPECT_FLOAT_EQ(plain->getSafeAcceleration(), 385.0f);
  EXPECT_FLOAT_EQ(plain->getDeadlyAcceleration(), 830.0f);
  EXPECT_FLOAT_EQ(plain->getImpulseMinimum(), 30.0f);
  EXPECT_EQ(plain->getDestroyCountdown(), -1);
  EXPECT_NE(plain->getInfoFlags() & ICrewMember::INFO_ACTIVE_CREW, 0);

  CBot* raised = bot(raisedFile);
  // 100 is raised to the floor of 385. The deadly value of 300 would then lie below the safe one
  // and is raised to meet it.
  EXPECT_FLOAT_EQ(raised->getSafeAcceleration(), 385.0f);
  EXPECT_FLOAT_EQ(raised->getDeadlyAcceleration(), 385.0f);
  // The minimum impulse is held just under 120, the impulse that takes the whole health. The loss
  // is spread over the span between the two, which must stay above zero.
  EXPECT_FLOAT_EQ(raised->getImpulseMinimum(), 119.999f);
  EXPECT_EQ(raised->getSubType(), 1);
  EXPECT_NE(raised->getInfoFlags() & CBot::INFO_CAMERA_HIDDEN, 0);
  step(raised);
  EXPECT_EQ(raised->getDestroyCountdown(), -1); // never seated nor moved: it stays
  raised->setInitialVelocity({1.0f, 0.0f, 0.0f});
  step(raised);
  EXPECT_EQ(raised->getDestroyCountdown(), 25); // 0.51 s is 25 steps
  // Once started, the countdown goes on although the bot is at rest again, one step at a time down
  // to 0, where the state flag is found raised.
  raised->setInitialVelocity({0.0f, 0.0f, 0.0f});
  step(raised, 25);
  EXPECT_EQ(raised->getDestroyCountdown(), 0);
  EXPECT_NE(raised->getStateFlag(), 0);
}

TEST_F(BotBodyTest, ABotWithASoundStartsTwoSoundVariablesSilent)
{
  const std::string sounding = botFile("soundscript = pilot\n");
  CBot* quiet = bot();
  CBot* crew = bot(sounding);
  for (const std::int32_t id : {5235, 5231})
  {
    std::int32_t bits = -1;
    EXPECT_FALSE(quiet->getCommandRaw(id, bits)) << id;
    // A bot without a sound does not have these commands at all. A missing one gives a negative
    // index, so the assertion must pass before valueAt() is called.
    const int at = crew->getCommands().find(id);
    ASSERT_GE(at, 0) << id;
    EXPECT_EQ(crew->getCommands().valueAt(at).m_uValue, 0u) << id;
    EXPECT_EQ(crew->getCommands().valueAt(at).m_uFlags, 256) << id;
  }
}

TEST_F(BotBodyTest, DeathAtOneHundredthAndTheReplicaFollowsThePublishedHealth)
{
  const struct
  {
    float m_fHealth;
    bool m_bDead;
  } cases[] = {{0.01f, false}, {0.0099f, true}};
  for (const auto& c : cases)
  {
    CBot* crew = bot();
    // Two exact subtractions: the health is the float of the case.
    crew->reduceHealth(1.0f - 0.015625f);
    // 0.015625 is 1/64 and both rows lie within a factor of two of it, so this difference is an
    // exact float. A single loss of 1 − 0.01 would be rounded and could put the health on the
    // wrong side of the limit.
    crew->reduceHealth(0.015625f - c.m_fHealth);
    ASSERT_EQ(crew->getHealth(), c.m_fHealth);
    step(crew);
    EXPECT_EQ(crew->isDead(), c.m_bDead) << c.m_fHealth;
    EXPECT_EQ((crew->getInfoFlags() & ICrewMember::INFO_ACTIVE_CREW) == 0, c.m_bDead) << c.m_fHealth;
    EXPECT_NEAR(getBodyHealth(crew), c.m_fHealth, 1e-6f);
    EXPECT_EQ(crew->getState(), c.m_bDead ? CBot::BS_LYING : CBot::BS_STANDING);
  }

  CFGREADER config;
  config.LoadFromText("class_name = CBot\n", "Replica.txt");
  // The replica's id is 7 × 1024 + 1 = 7169. It is made on the stack and not by the factory, so
  // the test calls init() and deinit() itself.
  CBot replica((7 << 10) | 1, 0, &m_World);
  replica.setNetworkReplica();
  ASSERT_TRUE(replica.init(&config, nullptr));
  publishBodyHealth(&replica, 0.5f, 0);
  EXPECT_FALSE(replica.isDead());
  publishBodyHealth(&replica, 0.005f, 0);
  EXPECT_TRUE(replica.isDead());
  replica.updateDeathState();
  // A replica keeps its information flags: the owner decides the death.
  EXPECT_NE(replica.getInfoFlags() & ICrewMember::INFO_ACTIVE_CREW, 0);
  replica.deinit();
}

TEST_F(BotBodyTest, AHeadHitUsesTheHeadArmourAndLeavesTheNormalSet)
{
  write("Shell.txt", "mass = 0.1\nArmorParameters = 0.5, 20, 800\n");
  // The shell's 0.5 is its full damage. The head's armour of 10, half of the shell's 20, leaves
  // 0.25, and the head's rate of 2 halves that to 0.125. The chest has armour 0 and rate 1, so the
  // full 0.5 is lost: 0.875 − 0.5 = 0.375.
  CBot* crew = bot(botFile("Armor = 0\nLifeRate = 1\nHeadConvexPrefix = head\nHeadArmor = 10\nHeadLifeRate = 2\n"));
  const auto head = part("head_top");
  const auto chest = part("chest");
  const double point[3] = {0, 0, 0};
  const float normal[3] = {0, 1, 0}, velocity[3] = {0, -800, 0};
  crew->processHit(-1, "LuaScripts/WorldObjects/Shell.txt", head.get(), point, normal, velocity, 0);
  EXPECT_FLOAT_EQ(crew->getHealth(), 0.875f); // half through armour 10, halved by the head rate
  // The head's values must not stay behind in the bot's own armour and rate, or the chest hit
  // below would be reckoned with them.
  EXPECT_FLOAT_EQ(crew->getArmor(), 0.0f);
  EXPECT_FLOAT_EQ(crew->getLifeRate(), 1.0f);
  crew->processHit(-1, "LuaScripts/WorldObjects/Shell.txt", chest.get(), point, normal, velocity, 0);
  EXPECT_FLOAT_EQ(crew->getHealth(), 0.375f);
}

TEST_F(BotBodyTest, BlastPainFollowsTheScaledDistance)
{
  const auto chest = part("chest");
  Collision::CConvexInstance convex(nullptr, chest.get());
  // Pain is 5 divided by the squared distance scaled by the charge to the power −2/3, and stops at
  // 1. For 8 kg at 20 m the factor is 1/4, so 400 becomes 100 and the pain equals that of 1 kg at
  // 10 m. At distance zero the quotient has no finite value and the limit gives 1; a charge below
  // zero gives none even there.
  const struct
  {
    float m_fTNT;
    double m_dDistance;
    float m_fPain;
  } cases[] = {
    {1.0f, 10.0, 0.05f},   // 5 / 100
    {8.0f, 20.0, 0.05f},   // 400 × 8^(−2/3) = 100
    {1.0f, 0.0, 1.0f},     // at the bot
    {0.0f, 10.0, 0.0f},    // no charge, no pain
    {-1.0f, 0.0, 0.0f},
  };
  for (const auto& c : cases)
  {
    CBot* crew = bot();
    blast(crew, c.m_fTNT, c.m_dDistance, &convex);
    EXPECT_NEAR(crew->getPain(), c.m_fPain, 1e-5f) << c.m_fTNT << " kg at " << c.m_dDistance;
  }
  CBot* missing = bot();
  blast(missing, 1.0f, 0.0, nullptr);
  EXPECT_EQ(missing->getPain(), 0.0f);
}

TEST_F(BotBodyTest, ContactImpulseCostsHealthBetweenTheMinimumAndTheDestroyingImpulse)
{
  // Against a 1000 kg seat body the reduced mass is 70 × 1000 / 1070.
  const float reduced = 1.0f / (1.0f / 70.0f + 1.0f / 1000.0f);
  // The loss is the impulse's share of the span from 30 to 120: 75 gives (75 − 30) / 90 = 0.5. At
  // 30 nothing is lost yet, and 200 takes no more than the whole health.
  const struct
  {
    float m_fImpulse;
    float m_fHealth;
  } cases[] = {{30.0f, 1.0f}, {75.0f, 0.5f}, {120.0f, 0.0f}, {200.0f, 0.0f}};
  for (const auto& c : cases)
  {
    CBot* crew = bot();
    CSeatBody* other = make<CSeatBody>("Seat.txt");
    SBodyContact contact;
    contact.m_pOther = other;
    contact.m_Normal = {1.0f, 0.0f, 0.0f};
    // The impulse is the reduced mass of about 65.4 kg times the closing speed, so dividing by
    // that mass gives the speed for the wanted impulse: 75 needs 1.146 m/s. The minus sign sends
    // the seat against the normal.
    contact.m_OtherVelocity = {-c.m_fImpulse / reduced, 0.0f, 0.0f};
    EXPECT_FALSE(crew->handleContact(contact, 1));
    EXPECT_NEAR(crew->getHealth(), c.m_fHealth, 1e-4f) << c.m_fImpulse;
    EXPECT_EQ(crew->getLastHitter(), other->getId());
  }
}

TEST_F(BotBodyTest, OverloadBetweenSafeAndDeadly)
{
  const std::string equalFile = botFile("Acceleration_deadly = 100\n");
  CBot* crew = bot();
  crew->applyOverload(385.0f);
  EXPECT_EQ(crew->getHealth(), 1.0f);
  // Filtered from 385 toward 607.5 over one step of 0.1 s: 1 − e^(−0.2).
  crew->applyOverload(607.5f);
  const float span = 830.0f - 385.0f;
  const float filtered = 385.0f + (607.5f - 385.0f) * (1.0f - std::exp(-0.2f));
  // The jolt is how far the load runs ahead of its filtered value. The filter reaches 385 + 222.5
  // × 0.181 = 425.3, so the jolt is 182.2 / 445 = 0.409. Its square, 0.168, comes off on top of
  // the 0.5 that the load itself costs halfway between safe and deadly, and 0.332 is left.
  const float jolt = (607.5f - filtered) / span;
  EXPECT_NEAR(crew->getHealth(), 0.5f - jolt * jolt, 1e-5f);

  CBot* equal = bot(equalFile);
  // The deadly value of 100 is raised to the safe 385, so there is no span left between them: a
  // load just above the shared limit costs the whole health.
  equal->applyOverload(385.01f);
  EXPECT_EQ(equal->getHealth(), 0.0f);
}

TEST_F(BotBodyTest, TheAccelerationMessageCountsOnlyFromALocalBody)
{
  CBot* crew = bot();
  CSeatBody* local = make<CSeatBody>("Seat.txt");
  // A body of another peer, as its packets arrive: their messages carry the replica as sender.
  CFGREADER* config = nullptr;
  auto* replica = dynamic_cast<CSeatBody*>(
    m_Factory->create(CGameObjectFactory::getTypeId("LuaScripts/WorldObjects/Seat.txt"), (40 << 10) | 1, &config));
  ASSERT_NE(replica, nullptr);
  ASSERT_TRUE(replica->isNetworkReplica());
  ASSERT_TRUE(replica->init(config, nullptr));
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
    ASSERT_TRUE(m_World.addObject(replica, true));
  }
  SObjectMessage message;
  message.m_iCode = CControlled::MSG_CREW_ACCELERATION;
  const float deadly = 1000.0f;
  // The message carries the load as an integer, so the float is copied bit by bit; a cast would
  // store the number 1000 instead. The load lies above the deadly 830, so one accepted message
  // kills and the health shows at once which sender counted.
  std::memcpy(&message.m_iParam1, &deadly, sizeof(deadly));

  replica->sendObjectMessage(crew, message);
  EXPECT_EQ(crew->getHealth(), 1.0f);
  crew->receiveObjectMessage((41 << 10) | 1, message); // no such body
  EXPECT_EQ(crew->getHealth(), 1.0f);
  local->sendObjectMessage(crew, message);
  EXPECT_EQ(crew->getHealth(), 0.0f);
}

TEST_F(BotBodyTest, AttachingMeasuresFromTheBodysWorldPosition)
{
  write("Vehicle.txt", "class_name = CVehicleSeatBody\nmp_site = 1\n[attach 0]\n[end]\n");
  // Far from the origin, where applying the body's translation twice would miss by kilometres.
  const struct
  {
    double m_dOffset;
    bool m_bAttached;
  } cases[] = {{1.4, true}, {1.6, false}};
  for (const auto& c : cases)
  {
    auto* vehicle = make<CSeatBody>("Vehicle.txt");
    ASSERT_NE(vehicle, nullptr);
    vehicle->setPosition(3000.0, GROUND, 4000.0);
    step(vehicle);
    CBot* crew = bot("Bot.txt", 3000.0 + c.m_dOffset, 4000.0);
    // The world's body list is read on the world's own thread.
    ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f));
    // It starts as true so that the check fails if the call never runs. The result tells of a
    // failure, not of a seat found: it is false in both rows.
    bool failed = true;
    m_World.onThread([&] { failed = crew->tryAttachToNearbyBody(); });
    m_World.terminate();
    EXPECT_FALSE(failed) << c.m_dOffset;
    EXPECT_EQ(crew->getParentBody() == vehicle, c.m_bAttached) << c.m_dOffset;
    EXPECT_EQ(crew->getState(), c.m_bAttached ? CBot::BS_SEATED : CBot::BS_STANDING) << c.m_dOffset;
    // The next row puts its vehicle at the same place; the old one has to go, or the next bot
    // could find it instead.
    m_World.removeObject(vehicle);
  }
}

TEST_F(BotBodyTest, TheSeatVehiclesSafetyRateAndCrewSwitches)
{
  CSeatBody* seat = make<CSeatBody>("Seat.txt");
  CBot* crew = bot();
  ASSERT_TRUE(seat->attachChild(crew, 0));
  EXPECT_EQ(crew->getState(), CBot::BS_SEATED);
  EXPECT_EQ(crew->getSeat(), seat);

  // Crew not vulnerable (byte 0 = 0), damage mode on (byte 1 = 1): health held at 1.
  seat->setCommandByte(CBot::CREW_SWITCH_COMMAND, 1, 1.0f, 0);
  crew->reduceHealth(0.7f);
  step(seat);
  EXPECT_EQ(crew->getHealth(), 1.0f);
  seat->setCommandByte(CBot::CREW_SWITCH_COMMAND, 0, 1.0f, 0);
  crew->reduceHealth(0.7f);
  step(seat);
  EXPECT_NEAR(crew->getHealth(), 0.3f, 1e-6f);
}

TEST_F(BotBodyTest, StatusReportOfAHumanBot)
{
  CBot* crew = bot();
  crew->setLocalFlags(CBot::LOCAL_HUMAN_SEAT);
  // This call empties the list of messages, so the next one returns only what the step below
  // sends.
  outMessages(CBot::SOUT_BOT_STATUS);
  step(crew);
  auto sent = outMessages(CBot::SOUT_BOT_STATUS);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].size(), 12u);
  float payload[3];
  std::memcpy(payload, sent[0].data(), sizeof(payload));
  EXPECT_EQ(payload[0], 1.0f);
  EXPECT_EQ(payload[1], 0.0f);
  EXPECT_EQ(payload[2], 0.0f);

  // The timer is cut to 0.2 s or 1.0 s on the step after the change and runs out a step later.
  const struct
  {
    // A loss of 0.1 is reported after 0.2 s, which is 10 steps, and one of 0.025 after 1 s, which
    // is 50; the step that first sees the change makes 11 and 51.
    float m_fLoss;
    int m_iSteps;
  } cases[] = {{0.1f, 11}, {0.025f, 51}};
  for (const auto& c : cases)
  {
    crew->reduceHealth(c.m_fLoss);
    int steps = 0;
    // steps counts only the steps that sent nothing, because ++steps is skipped once a message is
    // there: a report on the eleventh step leaves 10. The limit of 300 ends the loop if no report
    // comes.
    do
    {
      step(crew);
      sent = outMessages(CBot::SOUT_BOT_STATUS);
    } while (sent.empty() && ++steps < 300);
    EXPECT_GE(steps, c.m_iSteps - 1) << c.m_fLoss;
    EXPECT_LE(steps, c.m_iSteps) << c.m_fLoss;
    ASSERT_EQ(sent.size(), 1u) << c.m_fLoss;
    std::memcpy(payload, sent[0].data(), sizeof(payload));
    EXPECT_FLOAT_EQ(payload[0], crew->getHealth());
  }
  step(crew, 200);
  EXPECT_TRUE(outMessages(CBot::SOUT_BOT_STATUS).empty());
  // An AI bot reports nothing.
  CBot* ai = bot();
  step(ai);
  EXPECT_TRUE(outMessages(CBot::SOUT_BOT_STATUS).empty());
}

// From a health of 1/8 or 1/32 every bit of a change near 0.1 or 0.02 is kept: the thresholds are
// met exactly.
TEST_F(BotBodyTest, StatusReportThresholdsMetExactly)
{
  // Each threshold has a row on it and one a single float below it. Just under 0.1 the loss waits
  // the longer 1 s; just under 0.02 no report comes within the 250 steps.
  const struct
  {
    float m_fStart;
    float m_fLoss;
    int m_iSteps; // 0: not reported within 5 s
  } cases[] = {
    {0.125f, 0.1f, 11},
    {0.125f, std::nextafter(0.1f, 0.0f), 51},
    {0.03125f, 0.02f, 51},
    {0.03125f, std::nextafter(0.02f, 0.0f), 0},
  };
  for (const auto& c : cases)
  {
    CBot* crew = bot();
    crew->setLocalFlags(CBot::LOCAL_HUMAN_SEAT);
    crew->reduceHealth(1.0f - c.m_fStart);
    step(crew);
    // The first step reports the starting health. Taking that message off the list here leaves the
    // loss below as the only change to report.
    ASSERT_EQ(outMessages(CBot::SOUT_BOT_STATUS).size(), 1u);
    crew->reduceHealth(c.m_fLoss);
    ASSERT_EQ(c.m_fStart - crew->getHealth(), c.m_fLoss);
    int steps = 0;
    std::vector<std::vector<std::uint8_t>> sent;
    do
    {
      step(crew);
      sent = outMessages(CBot::SOUT_BOT_STATUS);
    } while (sent.empty() && ++steps < 250);
    if (c.m_iSteps == 0)
    {
      EXPECT_TRUE(sent.empty()) << c.m_fLoss;
      continue;
    }
    EXPECT_GE(steps, c.m_iSteps - 1) << c.m_fLoss;
    EXPECT_LE(steps, c.m_iSteps) << c.m_fLoss;
  }
}

TEST_F(BotBodyTest, ControllersFromTheConfigurationAndSelectionByKind)
{
  // A CBotHead is no controller, so its entry is passed over and two of the three remain, in the
  // order of the file. The first becomes the current one.
  write("Box.txt", "class_name = CBotHead\n");
  CBot* crew = bot(botFile("controller = LuaScripts/WorldObjects/Controllers/AI.txt\n"
                           "controller = LuaScripts/WorldObjects/Box.txt\n"
                           "controller = LuaScripts/WorldObjects/Controllers/Human.txt\n"));
  ASSERT_EQ(crew->getControllers().size(), 2u);
  CController* ai = crew->getControllers()[0];
  CController* human = crew->getControllers()[1];
  EXPECT_EQ(crew->getCurrentController(), ai);

  CSeatBody* seat = make<CSeatBody>("Seat.txt");
  ASSERT_TRUE(seat->attachChild(crew, 0));
  EXPECT_EQ(crew->getCurrentController(), ai); // the current kind is kept
  EXPECT_TRUE(crew->activateController(CBot::CONTROLLER_HUMAN));
  EXPECT_EQ(crew->getCurrentController(), human);
  EXPECT_TRUE(crew->selectControllerForType(GOT_TANK));
  EXPECT_EQ(crew->getCurrentController(), human);
  EXPECT_TRUE(crew->hasHumanControllerFor(GOT_TANK));
  EXPECT_FALSE(crew->hasHumanControllerFor(GOT_PLANE));

  crew->removeController(human);
  // Removing the current controller leaves none, not the next on the list; the following selection
  // chooses one.
  EXPECT_EQ(crew->getCurrentController(), nullptr);
  EXPECT_TRUE(crew->selectControllerForType(GOT_TANK)); // the missing kind gives the other
  EXPECT_EQ(crew->getCurrentController(), ai);
  crew->removeController(human); // not on the list: nothing
  EXPECT_EQ(crew->getControllers().size(), 1u);
  EXPECT_TRUE(crew->isControllerArtificial());

  // The scripts' question answers false without a controller, the bot's own true.
  const auto scriptAnswer = [](CBot* asked) {
    SExpCell result;
    EXPECT_TRUE(asked->callFunction(makeHashedName("IsControllerArtificial"), 0, nullptr, 0, &result, nullptr));
    return result.value != 0;
  };
  EXPECT_TRUE(scriptAnswer(crew));
  CBot* alone = bot();
  EXPECT_FALSE(scriptAnswer(alone));
  EXPECT_TRUE(alone->isControllerArtificial());
  // A script's "thisptr" of a bot is a "CBot", whose member asks the bot the same.
  EXPECT_EQ(crew->selfType(), botPointerType().get());
  // The pointer type is unwrapped to the class behind it, since the method is called on the class
  // and the bot's address.
  auto* type = asTypedef(botPointerType().get())->base().get();
  EXPECT_NE(dynamic_cast<CCBot*>(type), nullptr);
  CExpVM vm;
  for (CBot* asked : {crew, alone})
  {
    SExpCell result;
    ASSERT_TRUE(callHostMethod(*vm.context(), type, asked->selfReference().address, "IsControllerArtificial", &result));
    EXPECT_EQ(result.value != 0, asked == crew);
  }

  // While he is knocked out the bot hands out no control. Waking returns him to the seated
  // posture, as he never left the seat.
  crew->setKnockedOut(true);
  EXPECT_EQ(crew->getState(), CBot::BS_KNOCKED_OUT);
  EXPECT_EQ(crew->getControl(GOT_TANK, 280), nullptr);
  crew->setKnockedOut(false);
  EXPECT_EQ(crew->getState(), CBot::BS_SEATED);
}

TEST_F(BotBodyTest, SnapFileNames)
{
  // The name is what follows the last slash or backslash, and only the last extension is replaced:
  // a.b.txt gives a.b.svc. A name without a dot just gets the new ending, and an empty path gives
  // the ending alone.
  const struct
  {
    const char* m_sPath;
    const char* m_sFile;
  } cases[] = {
    {"LuaScripts\\WorldObjects\\Tank_1.txt", "Tank_1.svc"},
    {"data\\LuaScripts\\WorldObjects\\emptybot.txt", "emptybot.svc"},
    {"Planes/a.b.txt", "a.b.svc"},
    {"ab", "ab.svc"},
    {"", ".svc"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CBot::snapFileName(c.m_sPath), c.m_sFile) << c.m_sPath;
}

TEST_F(BotBodyTest, LookoutFollowsTheCanopy)
{
  const std::string file = botFile("CanLookout = true\ncontroller = LuaScripts/WorldObjects/Controllers/AI.txt\n");
  CSeatBody* seat = make<CSeatBody>("Seat.txt");
  CBot* crew = bot(file);
  ASSERT_TRUE(seat->attachChild(crew, 0));
  step(seat);
  EXPECT_EQ(crew->getState(), CBot::BS_SEATED);
  // The bot looks out at 0.2 already, yet on the way down from 1 he sits at 0.85. The posture
  // depends on which way the canopy moves and not on the opening alone, so the full opening in
  // between cannot be left out.
  seat->m_fCanopy = 0.2f;
  step(seat);
  EXPECT_EQ(crew->getState(), CBot::BS_LOOKOUT);
  seat->m_fCanopy = 1.0f;
  step(seat);
  seat->m_fCanopy = 0.85f;
  step(seat);
  EXPECT_EQ(crew->getState(), CBot::BS_SEATED);
}

TEST_F(BotBodyTest, WalkingStatesAndTurns)
{
  CBot* crew = bot();
  crew->setState(CBot::BS_STANDING);
  // The first switch is forward and the second cancels it, as the third and fourth cancel each
  // other; then come turn left, turn right and run. A turn is 0.025 rad a call, doubled by run and
  // halved when low. Lying, crawling and seated bots keep their state when told to go forward.
  const struct
  {
    std::int32_t m_iFrom;
    CBot::SWalkControls m_Controls;
    std::int32_t m_iState;
    float m_fTurn;
  } cases[] = {
    {CBot::BS_STANDING, {true, false, false, false, false, false, false}, CBot::BS_WALK_FORWARD, 0.0f},
    {CBot::BS_STANDING, {true, false, false, false, false, false, true}, CBot::BS_RUN_FORWARD, 0.0f},
    {CBot::BS_LOW, {true, false, false, false, false, false, false}, CBot::BS_LOW_FORWARD, 0.0f},
    {CBot::BS_LYING, {true, false, false, false, false, false, false}, CBot::BS_LYING, 0.0f},
    {CBot::BS_CRAWL_FORWARD, {true, false, false, false, false, false, false}, CBot::BS_CRAWL_FORWARD, 0.0f},
    {CBot::BS_WALK_FORWARD, {true, true, false, false, false, false, false}, CBot::BS_STANDING, 0.0f},
    {CBot::BS_STANDING, {false, false, true, true, false, false, false}, CBot::BS_STANDING, 0.0f},
    {CBot::BS_STANDING, {false, false, false, false, true, false, false}, CBot::BS_TURN_LEFT, -0.025f},
    {CBot::BS_STANDING, {false, false, false, false, false, true, true}, CBot::BS_TURN_RIGHT, 0.05f},
    {CBot::BS_LOW, {false, false, false, false, true, false, false}, CBot::BS_PRONE_TURN_LEFT, -0.0125f},
    {CBot::BS_SEATED, {true, false, false, false, false, false, false}, CBot::BS_SEATED, 0.0f},
  };
  for (const auto& c : cases)
  {
    crew->setState(c.m_iFrom);
    const float heading = crew->getHeading();
    crew->applyWalkControls(c.m_Controls);
    EXPECT_EQ(crew->getState(), c.m_iState) << c.m_iFrom;
    EXPECT_NEAR(crew->getHeading() - heading, c.m_fTurn, 1e-6f) << c.m_iFrom;
  }
}

TEST_F(BotBodyTest, APilotOnFootWalksAndRunsOnTheGround)
{
  CBot* crew = bot(botFile("controller = LuaScripts/WorldObjects/Controllers/Human.txt\n"));
  ASSERT_NE(crew->getCurrentController(), nullptr);
  press("BC_GO_FORWARD", true);
  step(crew, 100);
  EXPECT_EQ(crew->getState(), CBot::BS_WALK_FORWARD);
  EXPECT_NEAR(length(crew->getOwnVelocity()), 1.0f, 1e-3f);
  EXPECT_NEAR(crew->getOwnPosition().y, GROUND + 0.8, 1e-6);
  press("BC_RUN", true);
  step(crew, 100);
  EXPECT_EQ(crew->getState(), CBot::BS_RUN_FORWARD);
  EXPECT_NEAR(length(crew->getOwnVelocity()), 2.0f, 1e-3f);
  press("BC_GO_FORWARD", false);
  press("BC_RUN", false);
  step(crew, 100);
  EXPECT_EQ(crew->getState(), CBot::BS_STANDING);
}

TEST_F(BotBodyTest, APilotLetOutOfHisSeatOnTheGroundWalksAtHisFootLength)
{
  CBot* crew = bot(botFile("controller = LuaScripts/WorldObjects/Controllers/Human.txt\nFootLength = 0.9\n"));
  CSeatBody* seat = make<CSeatBody>("Seat.txt");
  seat->setPosition(300.0, GROUND, 300.0);
  ASSERT_TRUE(seat->attachChild(crew, 0));
  step(seat, 5);
  ASSERT_EQ(crew->getState(), CBot::BS_SEATED);
  // The release puts him at the entrance beside the seat, feet on the ground, and the seat lets him go.
  crew->setPosition(302.0, GROUND, 300.0);
  // The position is set before the seat lets go, and the step that follows must leave x and z
  // where the test put them. He counts as leaving at once but stands only after that step.
  seat->detachChild(crew);
  EXPECT_TRUE(crew->isLeaving());
  EXPECT_EQ(crew->getParentBody(), nullptr);
  step(crew);
  ASSERT_EQ(crew->getState(), CBot::BS_STANDING);
  EXPECT_EQ(crew->getOwnPosition().x, 302.0);
  EXPECT_EQ(crew->getOwnPosition().z, 300.0);
  ASSERT_NE(crew->getCurrentController(), nullptr);
  const struct
  {
    bool m_bRun;
    std::int32_t m_iState;
    float m_fSpeed;
  } cases[] = {{false, CBot::BS_WALK_FORWARD, 1.0f}, {true, CBot::BS_RUN_FORWARD, 2.0f}};
  press("BC_GO_FORWARD", true);
  for (const auto& c : cases)
  {
    press("BC_RUN", c.m_bRun);
    step(crew, 100);
    // The first 100 steps let the speed settle. The distance is taken over the next 50, one
    // second, so it must be 1 m walking and 2 m running: the position has to keep up with the
    // velocity.
    const Vec3d from = crew->getOwnPosition();
    step(crew, 50);
    const Vec3d to = crew->getOwnPosition();
    EXPECT_EQ(crew->getState(), c.m_iState) << c.m_bRun;
    EXPECT_NEAR(length(crew->getOwnVelocity()), c.m_fSpeed, 1e-3f) << c.m_bRun;
    EXPECT_NEAR(std::hypot(to.x - from.x, to.z - from.z), c.m_fSpeed * 50 * WORLD_STEP_LENGTH, 1e-3) << c.m_bRun;
    EXPECT_NEAR(to.y, GROUND + 0.9, 1e-5) << c.m_bRun;
  }
}

TEST_F(BotBodyTest, FallingReachesTheDragSpeedAndAHardLandingKills)
{
  CBot* crew = bot();
  crew->setPosition(100.0, 1000.0, 100.0);
  crew->setState(CBot::BS_FALLING);
  float fastest = 0.0f;
  for (int i = 0; i < 2500 && crew->getState() == CBot::BS_FALLING; ++i)
  {
    step(crew);
    fastest = std::max(fastest, length(crew->getOwnVelocity()));
  }
  // Drag grows with the square of the speed and balances the weight at sqrt(70 × 9.80665 / 0.254)
  // = 52.0 m/s. The highest speed is recorded during the fall because the landing takes it away.
  EXPECT_NEAR(fastest, std::sqrt(70.0f * 9.80665f / 0.254f), 0.5f);
  EXPECT_TRUE(crew->isDead());
  EXPECT_EQ(crew->getState(), CBot::BS_LYING);

  // The deadly landing speed lies between 14.5 and 15.2 m/s, and damage mode 0 spares the bot at
  // the higher one too.
  const struct
  {
    float m_fSpeed;
    std::uint8_t m_DamageMode;
    bool m_bDead;
  } cases[] = {{14.5f, 1, false}, {15.2f, 1, true}, {15.2f, 0, false}};
  for (const auto& c : cases)
  {
    CBot* lander = bot();
    lander->setDamageMode(c.m_DamageMode);
    // The feet start 0.1 mm above the ground, so he lands in one step. Gravity can add at most
    // about 0.2 m/s before contact, which does not carry 14.5 over the limit.
    lander->setPosition(100.0, GROUND + 0.8 + 0.0001, 100.0);
    lander->setInitialVelocity({0.0f, -c.m_fSpeed, 0.0f});
    lander->setState(CBot::BS_FALLING);
    step(lander);
    EXPECT_EQ(lander->isDead(), c.m_bDead) << c.m_fSpeed;
    EXPECT_EQ(lander->getState(), c.m_bDead ? CBot::BS_LYING : CBot::BS_STANDING) << c.m_fSpeed;
    EXPECT_EQ(length(lander->getOwnVelocity()), 0.0f);
  }
}

TEST_F(BotBodyTest, DrowningUnderWater)
{
  // The head sits at the bot's reference point: 1 m and 11 m under the lake's surface.
  CBot* shallow = bot("Bot.txt", LAKE_X, 100.0);
  CBot* deep = bot("Bot.txt", LAKE_X, 100.0);
  // The head is checked from the 50th step on: both go under before it.
  step(shallow, 48);
  step(deep, 48);
  for (CBot* crew : {shallow, deep})
    crew->setState(CBot::BS_PARACHUTE); // position left to the test
  shallow->setPosition(LAKE_X, LAKE_SURFACE - 1.0, 100.0);
  deep->setPosition(LAKE_X, LAKE_SURFACE - 11.0, 100.0);
  // These are his 49th and 50th steps. At 11 m the first check kills at once, without the 30 s
  // that the shallow bot is given.
  step(deep, 2);
  EXPECT_TRUE(deep->isDead());
  step(shallow, 1499); // 30 s under water cost nothing
  EXPECT_EQ(shallow->getHealth(), 1.0f);
  // 1480 steps are 29.6 s, so at most 0.987 of the health is gone and more than the deadly 0.01 is
  // left.
  step(shallow, 1480); // then 1/30 of health a second
  EXPECT_FALSE(shallow->isDead());
  // Death comes once 0.99 is lost, after 29.7 s or 1485 steps; 22 more steps go well past that.
  step(shallow, 22);
  EXPECT_TRUE(shallow->isDead());
}

TEST_F(BotBodyTest, NoAccelerationSpikeOnTheSeatStep)
{
  CBot* crew = bot();
  step(crew, 5);
  const float standing = crew->getAccelerationMagnitude();
  EXPECT_NEAR(standing, 9.80665f, 1e-3f);
  CSeatBody* seat = make<CSeatBody>("Seat.txt");
  // The seat is far from the bot and high up, so attaching moves him a long way in one step. A
  // load worked out from that jump would be huge; the reading has to stay at 1 g.
  seat->setPosition(500.0, 200.0, 500.0);
  ASSERT_TRUE(seat->attachChild(crew, 0));
  step(seat);
  EXPECT_NEAR(crew->getAccelerationMagnitude(), standing, 1e-3f);
}

// A seat whose closed head box is a third, a fifth and a quarter of the open one below, and a
// fifth, a quarter and a quarter above.
const char* const LIMITED_SEAT = "class_name = CSeatBody\nmp_site = 1\n[attach 0]\n[end]\n"
                                 "[cockpit_limits]\nx = -0.1, 0.1\ny = -0.05, 0.1\nz = -0.1, 0.1\n[end]\n"
                                 "[open_cockpit_limits]\nx = -0.3, 0.5\ny = -0.25, 0.4\nz = -0.4, 0.4\n[end]\n";

TEST_F(BotBodyTest, TheHeadLeansOutWithTheCanopyBelowTheHeightLimit)
{
  write("Limited.txt", LIMITED_SEAT);
  const std::string file = botFile("controller = LuaScripts/WorldObjects/Controllers/Human.txt\n");
  // The lean runs from 0, the closed box, to 1, the open one. Above 10 m it shrinks by 0.075 a
  // metre, so 15 m leaves 0.625. At 25 m that would give −0.125, but the lean stops at 0.25, which
  // is reached at 20 m.
  const struct
  {
    float m_fCanopy;
    double m_dHeight;
    float m_fLean;
  } cases[] = {
    {0.0f, 0.0, 0.0f},   // closed: the closed box
    {0.4f, 0.0, 0.0f},   // below half open counts as closed
    {0.75f, 0.0, 0.5f},  // 2k − 1
    {1.0f, 0.0, 1.0f},   // open on the ground: the open box
    {1.0f, 15.0, 0.625f}, // 1 − 0.075 × 5
    {1.0f, 25.0, 0.25f},
  };
  // The three lower bounds, x, y and z, come first and the three upper ones after them, the order
  // of the published limits.
  const float closed[6] = {-0.1f, -0.05f, -0.1f, 0.1f, 0.1f, 0.1f};
  const float open[6] = {-0.3f, -0.25f, -0.4f, 0.5f, 0.4f, 0.4f};
  for (const auto& c : cases)
  {
    auto* seat = make<CSeatBody>("Limited.txt");
    seat->setPosition(200.0, GROUND + c.m_dHeight, 200.0);
    seat->m_fCanopy = c.m_fCanopy;
    CBot* crew = bot(file);
    ASSERT_TRUE(seat->attachChild(crew, 0));
    crew->setHumanControlled(true);
    step(seat, 2);
    const std::vector<float>& limits = m_World.getInputBuffer()->getParamValues(CBot::HEAD_LIMITS_PARAM);
    ASSERT_EQ(limits.size(), 6u) << c.m_fCanopy;
    for (int i = 0; i < 6; ++i)
    {
      // The corner moves from the closed to the open box with the lean and is then given as a
      // share of the open one. For the lower x at a lean of 0.5 it is −0.1 − 0.2 × 0.5 = −0.2, and
      // −0.2 / 0.3 = −0.667.
      const float corner = closed[i] + (open[i] - closed[i]) * c.m_fLean;
      EXPECT_NEAR(limits[i], corner / std::fabs(open[i]), 1e-5f) << c.m_fCanopy << " " << c.m_dHeight << " " << i;
    }
    m_World.removeObject(seat);
  }
}

TEST_F(BotBodyTest, AGunnersLookIsHeldToTheConeOfHisSight)
{
  write("Limited.txt", LIMITED_SEAT);
  const std::string file = botFile("controller = LuaScripts/WorldObjects/Controllers/Human.txt\n");
  const float k = std::sqrt(0.5f); // the default head smoothing, no zoom
  const float cone = 0.3f;
  // The neck turns ±1.4 rad; the head starts looking ahead.
  const struct
  {
    std::int32_t m_iView;
    // The sight points along z, π/2 from straight ahead. The near edge of its cone is at 1.571 −
    // 0.3 = 1.271 rad, within the neck's 1.4. One step covers 0.707 of the way there, which gives
    // a yaw of 0.899.
    float m_fYaw;
  } cases[] = {
    {14, (3.14159265f / 2.0f - cone) * k}, // the sight looks to the side: the head turns to its cone's edge
    {0, 0.0f},                              // not looking through the sight: the head stays
  };
  for (const auto& c : cases)
  {
    auto* seat = make<CSeatBody>("Limited.txt");
    CBot* crew = bot(file);
    ASSERT_TRUE(seat->attachChild(crew, 0));
    crew->setHumanControlled(true);
    step(seat);
    m_World.getViewState().m_iCameraKind = c.m_iView;
    crew->setAiming(true);
    crew->setSightDirection({0.0f, 0.0f, 1.0f}, cone);
    // Exactly one step: a second would carry the head further toward the edge and the expected yaw
    // would no longer fit.
    step(seat);
    auto* head = dynamic_cast<CBotHead*>(crew->getHeadBody());
    ASSERT_NE(head, nullptr);
    EXPECT_NEAR(head->getHeadYaw(), c.m_fYaw, 1e-4f) << c.m_iView;
    EXPECT_NEAR(head->getHeadPitch(), 0.0f, 1e-5f) << c.m_iView;
    m_World.removeObject(seat);
  }
  m_World.getViewState().m_iCameraKind = 0;
}
