// The searchlight made through the object factory on a night (and a day) mission: its keys and
// arguments, the dark wait, the catch and the track of an enemy aircraft within the rate limit
// and above the horizon, the loss below "MinZAngle", deployment, breaking with its carrier, the
// mission's commands, the night visibility of a lit aircraft and a replica's own aim.
#include "effects/scenery/Spotlight.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/math/VectorCasts.h"
#include "mission/GameMission.h"
#include "objects/BodyNotification.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/GameObjectTypes.h"
#include "objects/InfoFlags.h"
#include "objects/ObjectAttr.h"
#include "tests/mission/MissionWorld.h"
#include "tests/support/OnThreadWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
// Seconds by which frame() moves the crafts. The deployment test multiplies it by a frame count,
// so it has to agree with the step the world itself runs.
constexpr float SPOTLIGHT_STEP = 0.02f;
constexpr float PI = std::numbers::pi_v<float>;
// Lies on the flat ground of the test mission, whose base height is 20, so the dy given to craft()
// is a height above both the lamp and the plain.
constexpr double LAMP[3] = {500.0, 20.0, 500.0};

// An aircraft (or carrier) that stands where the test puts it and moves with the velocity it is
// given; its health is its damage part's.
class CLampTarget : public CPhysicsBody, public CDamageCommObj
{
public:
  CLampTarget(std::int32_t gid, IObjectWorld* world, std::int32_t type) : CPhysicsBody(gid, 0, world, type)
  {
    initFromConfig(nullptr, this);
  }
  // Position and velocity come straight from the two fields below, so a test can lift or drop a
  // craft at once by writing m_Position.
  Vec3d getWorldPosition() const override { return m_Position; }
  Vec3f getModelVelocity() const override { return m_Velocity; }
  // The body is its own damage part: the health that setHealth() writes is the one found through
  // getDamage().
  CDamage* getDamage() override { return this; }
  void setHealth(float health)
  {
    // Written before it is published, so whatever reads the health during the call already finds
    // the new value.
    m_fHealth = health;
    publishBodyHealth(this, health, 0);
  }

  Vec3d m_Position{0, 0, 0};
  // In metres per second: 3 along one axis moves the craft 0.06 m a frame.
  Vec3f m_Velocity{0, 0, 0};
};

// Only the hour varies: the tests use 23 for night and 12 for day. Country 101 belongs to
// coalition 1 and 201 to coalition 2, and the ground is flat, so no hill comes between lamp and
// craft.
std::string missionText(int hour)
{
  return "[Options]\n  Name = \"Lamps\"\n  Type = 0\n  Date = 1942 8 15\n  Time = " + std::to_string(hour) +
         " 0 0\n  Season = su\n  Country = 101 1\n  Country = 201 2\n[end]\n"
         "[Landscape]\n  Size = 4000 4000\n  PixelSize = 50\n  BaseHeight = 20\n  Slope = 0 0\n"
         "  StaticsCellSize = 500\n[end]\n";
}

void registerLampClasses(CGameObjectFactory& factory)
{
  // loadAt() installs this function as the whole class table, so it has to bring the mission's own
  // classes along with the lamp.
  registerMissionClasses(factory);
  factory.registerCreator("CSpotlight", new CNetCreator<CSpotlight>);
}

// A started server world in a copy of the data folder; the test runs each frame on its thread.
class SpotlightTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The numbers are all different and leave out 0 and 3, which the lamp reports without a key,
    // so each entry of the argument list can be told apart.
    write("Lamp.txt", "class_name = CSpotlight\nArgDamage = 1\nArgBeamVis = 2\nArgAxisY = 4\nArgAxisZ = 5\n"
                      "ArgLightPos = 6\nArgLightVis = 7\nArgLightBright = 8\n");
    // Has no key but the class, so the getters show the defaults.
    write("Plain.txt", "class_name = CSpotlight\n");
    // With a deployment time of 1 s, each 0.02-s step adds 0.02 to the siege value.
    write("Siege.txt", "class_name = CSpotlight\nArgAxisY = 4\nSiegeArgNum = 12\nSiegeTime = 1\n");
    // A standing lamp has speed 0, which is not below a limit of 0, so this one never deploys.
    write("Parked.txt", "class_name = CSpotlight\nSiegeArgNum = 12\nMaxVehicleSpeedToAttack = 0\n");
  }
  // The fixture owns the crafts while the world only refers to them. They therefore drop their
  // children and leave on the world's thread, then the thread stops, and only then are they
  // destroyed; another order would let a frame reach a freed craft.
  void TearDown() override
  {
    if (m_bStarted)
    {
      m_World.onThread([&] {
        for (auto& craft : m_Crafts)
        {
          // Walks a copy of the map, so that detachChild() can change the craft's own one without
          // upsetting the loop.
          for (const auto& [child, link] : std::map<CPhysicsBody*, SAttachInfo>(craft->getChildren()))
            craft->detachChild(child);
          m_World.leave(craft.get());
        }
      });
      stopMissionThread(m_World);
    }
    m_Crafts.clear();
    // The table is static and outlives the fixture; without this the lamp's class would stay
    // registered for later tests.
    CGameObjectFactory::setClassTable(&registerMissionClasses);
  }
  static void write(const std::string& name, const std::string& text)
  {
    std::filesystem::create_directories("LuaScripts/WorldObjects/Lamps");
    std::ofstream("LuaScripts/WorldObjects/Lamps/" + name) << text;
  }
  // The mission's clock makes it day or night.
  void loadAt(int hour)
  {
    std::filesystem::create_directories("Multiplayer");
    std::ofstream("Multiplayer/lamps.mission") << missionText(hour);
    CGameObjectFactory::setClassTable(&registerLampClasses);
    ASSERT_TRUE(startMissionThread(m_World, "Multiplayer/lamps.mission"));
    // Set only once the thread runs, because TearDown() takes it as the sign that there is a
    // thread to stop.
    m_bStarted = true;
    frames(1);
  }
  CSpotlight* make(const char* name = "Lamp.txt")
  {
    CSpotlight* made = nullptr;
    m_World.onThread([&] {
      // Null when the object could not be made and also when the file names another class. The
      // check below reports that without ending the test, so callers assert on the pointer before
      // they use it.
      made = dynamic_cast<CSpotlight*>(
        m_World.createObject((std::string("LuaScripts/WorldObjects/Lamps/") + name).c_str(), 0, nullptr));
      if (made)
        made->setPosition(LAMP[0], LAMP[1], LAMP[2]);
    });
    EXPECT_NE(made, nullptr) << name;
    return made;
  }
  // An aircraft of the country at the offset from the lamp.
  CLampTarget* craft(std::int16_t country, double dx, double dy, double dz, std::int32_t type = GOT_PLANE)
  {
    // The size is read before the new element goes in, so the first craft gets 1024 + 1 = 1025 and
    // the second 1026. The replica's 7 << 10 = 7168 stays clear of these.
    m_Crafts.push_back(std::make_unique<CLampTarget>((1 << 10) | std::int32_t(m_Crafts.size() + 1), &m_World, type));
    CLampTarget* made = m_Crafts.back().get();
    made->m_Position = Vec3d{LAMP[0] + dx, LAMP[1] + dy, LAMP[2] + dz};
    m_World.onThread([&] {
      // Country and the alive flag are set before the craft joins, so the first frame that sees it
      // finds them complete.
      made->getAttr().m_CountryID = country;
      made->setInfoFlags(BIF_ALIVE);
      m_World.join(made);
    });
    return made;
  }
  void frames(int count)
  {
    for (int i = 0; i < count; ++i)
      frame();
  }
  void frame()
  {
    // Crafts move before the world steps, so a lamp judges them in this frame at their new places.
    // Stepping the world directly would leave them standing.
    for (auto& craft : m_Crafts)
      craft->m_Position += Math::toDouble(craft->m_Velocity) * double(SPOTLIGHT_STEP);
    stepHeldFrame(m_World);
  }
  // Frames until the condition holds, at most limit; the frames it took, or −1.
  template <class F>
  int framesUntil(F condition, int limit)
  {
    // The condition is first tested after one frame, so success is at least 1 and callers can
    // check for a result above 0. A limit of 4000 frames is 80 s of simulated time.
    for (int i = 1; i <= limit; ++i)
    {
      frame();
      if (condition())
        return i;
    }
    return -1;
  }
  // Brings a value back from the world's thread through a local, so the work must return a type
  // that can be default-made and assigned. Work without a result goes to m_World.onThread()
  // itself.
  template <class F>
  auto onThread(F work)
  {
    decltype(work()) result{};
    m_World.onThread([&] { result = work(); });
    return result;
  }
  // Tells two empty cases apart: −1 is a command that is present and names no target, −2 means the
  // lamp holds no such command.
  static std::int32_t targetCommand(const CSpotlight& lamp)
  {
    std::int32_t id = 0;
    return lamp.getCommandRaw(CSpotlight::TARGET_COMMAND, id) ? id : -2;
  }
  // As the tests use it, flag 0 asks for the sweep (mode 0) under codes 3, 14 and 33 alike, flag 1
  // for mode 1, and flag 2 puts the lamp out. Under code 42 the flag and the parameter set the
  // damage instead.
  void command(CSpotlight& lamp, std::int32_t code, std::uint8_t flag, std::int32_t param = 0)
  {
    SBodyNotification notification;
    notification.m_iCommand = code;
    notification.m_bFlag = flag;
    notification.m_iParam = param;
    m_World.onThread([&] { lamp.notifyChildren(&notification); });
  }
  // Runs until the lamp tracks its target with the beam on it.
  int catchCraft(CSpotlight& lamp, CLampTarget& target)
  {
    // Both conditions are needed: the state tells that a target is held, coversBody() that the
    // beam has actually reached it.
    return framesUntil([&] { return lamp.getStateId() == CSpotlight::SLS_TRACK && lamp.coversBody(target); }, 4000);
  }

  // Declared before the world, so it is made first and destroyed last, and the folder outlasts the
  // world that works in it.
  CDataFolderScope m_Folder;
  TOnThreadWorld<CMissionWorld> m_World;
  bool m_bStarted = false;
  std::vector<std::unique_ptr<CLampTarget>> m_Crafts;
};

std::vector<SAnimationVal> arguments(const CSpotlight& lamp)
{
  CQuickVector<SAnimationVal> list;
  lamp.getAnimationState(list);
  return std::vector<SAnimationVal>(list.begin(), list.end());
}
} // namespace

TEST_F(SpotlightTest, KeysArgumentsAndTheStartInTheDark)
{
  loadAt(23);
  CSpotlight* plain = make("Plain.txt");
  CSpotlight* lamp = make();
  ASSERT_TRUE(plain && lamp);
  EXPECT_EQ(lamp->getObjectType(), GOT_SPOTLIGHT);
  EXPECT_EQ(lamp->getImageAttrs() & CSpotlight::IMAGE_ATTRS, CSpotlight::IMAGE_ATTRS);
  EXPECT_EQ(plain->getSearchRadius(), 2000.0f);
  EXPECT_FLOAT_EQ(plain->getSearchAngle(), 30.0f * PI / 180.0f);
  EXPECT_FLOAT_EQ(plain->getMinZAngle(), 10.0f * PI / 180.0f);
  EXPECT_EQ(plain->getSiegeArgNum(), -1);
  EXPECT_EQ(plain->getController(0).m_fP, 0.1f);
  EXPECT_EQ(plain->getController(0).m_fI, 0.0f) << "the integral gain stays 0";
  EXPECT_EQ(plain->getController(1).m_fD, 2.0f);
  EXPECT_FLOAT_EQ(plain->getBeamRadiusAt(1000.0f), 21.0f);
  EXPECT_EQ(lamp->getStateId(), CSpotlight::SLS_IDLE);
  EXPECT_EQ(lamp->getMode(), 1);
  EXPECT_EQ(targetCommand(*lamp), -1);

  frames(2);
  const std::vector<SAnimationVal> list = arguments(*lamp);
  const struct
  {
    // The rows stand in the order the lamp appends them. Argument 4 at 0.5 is yaw 0, since the yaw
    // is sent as yaw / 2π + 0.5; argument 3 at 0.66 is the summer season of the mission.
    std::int32_t m_iId;
    float m_fValue;
    std::uint16_t m_uFlags;
  } expected[] = {{1, 0.0f, 2}, {2, 0.0f, 2},   {4, 0.5f, 136}, {5, 0.0f, 136}, {6, 0.0f, 1},
                  {8, 0.0f, 1}, {7, 0.0f, 0},   {0, 1.0f, 2},   {3, 0.66f, 0}};
  // Keeps the subtraction below from wrapping round. The nine entries are counted from the end, so
  // others may come before them: in a list of 11 the comparison starts at index 2.
  ASSERT_GE(list.size(), std::size(expected));
  const std::size_t first = list.size() - std::size(expected);
  for (std::size_t i = 0; i < std::size(expected); ++i)
  {
    EXPECT_EQ(list[first + i].m_iId, expected[i].m_iId) << i;
    EXPECT_FLOAT_EQ(list[first + i].getValue(), expected[i].m_fValue) << i;
    EXPECT_EQ(list[first + i].m_uFlags, expected[i].m_uFlags) << i;
  }
}

TEST_F(SpotlightTest, AtNightWithoutAircraftItStaysDark)
{
  loadAt(23);
  CSpotlight* lamp = make();
  ASSERT_NE(lamp, nullptr);
  // Fast enough and not of the lamp's coalition 0, so neither speed nor friendship rules it out.
  // What remains is that it is a vehicle, level with the lamp.
  craft(101, 300, 0, 0, GOT_VEHICLE)->m_Velocity = Vec3f{5, 0, 0};
  frames(300);
  EXPECT_EQ(lamp->getStateId(), CSpotlight::SLS_IDLE);
  EXPECT_FALSE(lamp->isLit());
  EXPECT_EQ(lamp->getBrightness(), 0.0f);
  EXPECT_EQ(lamp->getYaw(), 0.0f);
}

TEST_F(SpotlightTest, ByDayEveryModeStaysIdle)
{
  loadAt(12);
  CSpotlight* searching = make();
  CSpotlight* sweeping = make();
  ASSERT_TRUE(searching && sweeping);
  command(*sweeping, 3, 0);
  // At about 40 degrees up and 390 m away, moving at 3 m/s, this craft would be a fair target at
  // night; only the daylight keeps the searching lamp idle.
  craft(201, 300, 250, 0)->m_Velocity = Vec3f{3, 0, 0};
  frames(200);
  for (CSpotlight* lamp : {searching, sweeping})
  {
    EXPECT_EQ(lamp->getStateId(), CSpotlight::SLS_IDLE);
    EXPECT_FALSE(lamp->isLit());
  }
  // Shows that the command did arrive, so the idle state is not just a lost message.
  EXPECT_EQ(sweeping->getMode(), 0);
}

TEST_F(SpotlightTest, CatchesAndTracksAnEnemyWithinTheRateLimitAboveTheHorizon)
{
  loadAt(23);
  CSpotlight* lamp = make();
  ASSERT_NE(lamp, nullptr);
  // About 323 m away and 38 degrees up: inside the 2000-m radius and well above the 10-degree
  // limit.
  CLampTarget* enemy = craft(201, 250, 200, 40);
  enemy->m_Velocity = Vec3f{0, 0, 3};
  frames(1);
  EXPECT_EQ(onThread([&] { return lamp->findVisibleTarget(CSpotlight::VISIBILITY_LIMIT); }), enemy);
  EXPECT_EQ(onThread([&] { return m_World.getTargetVisibility(lamp, enemy, 0.0); }), 0.0f) << "dark, no beam on it";

  bool searched = false;
  float steepest = 0.0f, lowest = 0.0f;
  const int caught = framesUntil(
    [&]
    {
      // The search state, the fastest turn and the lowest pitch are passing values, so they are
      // gathered in every frame up to the catch.
      searched = searched || lamp->getStateId() == CSpotlight::SLS_SEARCH;
      steepest = std::max(steepest, std::fabs(lamp->getYawRate()));
      lowest = std::min(lowest, lamp->getPitch());
      return lamp->getStateId() == CSpotlight::SLS_TRACK && lamp->coversBody(*enemy);
    },
    4000);
  ASSERT_GT(caught, 0);
  EXPECT_TRUE(searched);
  EXPECT_TRUE(lamp->isLit());
  EXPECT_EQ(targetCommand(*lamp), enemy->getId());
  EXPECT_LE(steepest, CSpotlight::RATE_LIMIT);
  // The minimum started at 0, so equality means that the pitch was never negative in any frame.
  EXPECT_EQ(lowest, 0.0f);
  EXPECT_EQ(onThread([&] { return m_World.getTargetVisibility(lamp, enemy, 0.0); }), 1.0f) << "one beam on it";
  // Six more seconds carry the aircraft 18 m along z, so the lamp has to keep turning to hold it.
  frames(300);
  EXPECT_EQ(lamp->getStateId(), CSpotlight::SLS_TRACK);
  EXPECT_TRUE(lamp->coversBody(*enemy)) << "the beam follows";
  EXPECT_EQ(lamp->getBeamAircraft(), enemy->getId());
  EXPECT_GT(lamp->getBrightness(), 0.5f);
  EXPECT_EQ(lamp->getLitSteps(), CSpotlight::RAMP_STEPS);
}

TEST_F(SpotlightTest, AnAircraftInTwoBeamsIsNotChosenByAThird)
{
  loadAt(23);
  CSpotlight* first = make();
  CSpotlight* second = make();
  ASSERT_TRUE(first && second);
  CLampTarget* enemy = craft(201, 250, 200, 40);
  enemy->m_Velocity = Vec3f{0, 0, 3};
  const int both = framesUntil([&] { return first->coversBody(*enemy) && second->coversBody(*enemy) &&
                                            first->isLit() && second->isLit(); },
                               4000);
  ASSERT_GT(both, 0);
  // Made only now: had it been there from the start it would have joined the search, and which two
  // lamps came first would not be fixed.
  CSpotlight* third = make("Plain.txt");
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(onThread([&] { return m_World.getTargetVisibility(third, enemy, 0.0); }), 2.0f) << "two beams on it";
  EXPECT_EQ(onThread([&] { return third->findVisibleTarget(CSpotlight::VISIBILITY_LIMIT); }), nullptr);
}

TEST_F(SpotlightTest, AFriendOrAnAircraftBelowMinZAngleIsNeverTaken)
{
  loadAt(23);
  CSpotlight* lamp = make();
  ASSERT_NE(lamp, nullptr);
  // 5 degrees up; of no country, so of the standing lamp's coalition 0; too slow.
  craft(201, 400, 35, 0)->m_Velocity = Vec3f{3, 0, 0};
  // Each of the three breaks a single rule. The one above is fast and hostile but at atan(35 /
  // 400), 5 degrees; this one and the next are about 40 degrees up.
  craft(0, 300, 250, 0)->m_Velocity = Vec3f{3, 0, 0};
  craft(201, 300, 250, 0)->m_Velocity = Vec3f{1, 0, 0};
  frames(1);
  EXPECT_EQ(onThread([&] { return lamp->findVisibleTarget(CSpotlight::VISIBILITY_LIMIT); }), nullptr)
    << "low, friendly, or too slow";
  frames(300);
  EXPECT_EQ(lamp->getStateId(), CSpotlight::SLS_IDLE);
}

TEST_F(SpotlightTest, ATrackedAircraftBelowMinZAngleIsLostAfterMoreThanAHundredSteps)
{
  loadAt(23);
  CSpotlight* lamp = make();
  ASSERT_NE(lamp, nullptr);
  CLampTarget* enemy = craft(201, 250, 200, 40);
  enemy->m_Velocity = Vec3f{0, 0, 3};
  ASSERT_GT(catchCraft(*lamp, *enemy), 0);
  // Ten metres up at more than 250 m along the ground is under 2.3 degrees, so every step from
  // here counts as a miss.
  enemy->m_Position.y = LAMP[1] + 10.0;
  frames(100);
  EXPECT_EQ(lamp->getStateId(), CSpotlight::SLS_TRACK) << "100 misses";
  // The count must pass 100 before the target is dropped; two frames leave one to spare. The lamp
  // then goes back to searching, not to idle.
  frames(2);
  EXPECT_EQ(lamp->getStateId(), CSpotlight::SLS_SEARCH);
  EXPECT_EQ(targetCommand(*lamp), -1);
}

TEST_F(SpotlightTest, ScoresTakeANearTargetAsOneMetre)
{
  loadAt(23);
  CSpotlight* lamp = make();
  ASSERT_NE(lamp, nullptr);
  frames(1);
  // Half a metre counts as one, which holds the score at 1. The craft is level with the lamp, so
  // the score does not apply the angle limit either.
  CLampTarget* near = craft(201, 0.5, 0, 0);
  near->m_Velocity = Vec3f{3, 0, 0};
  float visibility = -1.0f;
  EXPECT_EQ(onThread([&] { return lamp->getTargetScore(*near, visibility); }), 1.0f)
    << "seen at 1 within 100 m, health 1, 1 m";
  EXPECT_EQ(visibility, 1.0f);
  CLampTarget* slow = craft(201, 50, 0, 0);
  slow->m_Velocity = Vec3f{1, 0, 0};
  // A mark that no real visibility has. Finding it untouched shows that a slow craft is turned
  // down before its visibility is worked out.
  visibility = -1.0f;
  EXPECT_EQ(onThread([&] { return lamp->getTargetScore(*slow, visibility); }), 0.0f);
  EXPECT_EQ(visibility, -1.0f);
}

TEST_F(SpotlightTest, DeploymentOnlyWhileTheCarrierIsSlowAndStowingOnlyNearTheRestYaw)
{
  loadAt(23);
  CSpotlight* siege = make("Siege.txt");
  CSpotlight* parked = make("Parked.txt");
  ASSERT_TRUE(siege && parked);
  // The sweep needs no target, so both lamps light at once and deployment can be watched without
  // an aircraft.
  command(*siege, 3, 0);
  command(*parked, 3, 0);
  frames(25);
  EXPECT_TRUE(parked->isLit());
  EXPECT_EQ(parked->getSiegeValue(), 0.0f) << "a carrier at the speed limit never deploys";
  // 25 steps of 0.02 s out of a siege time of 1 s give 0.5.
  EXPECT_NEAR(siege->getSiegeValue(), 25 * SPOTLIGHT_STEP, 1e-4f) << "lit from the first step";
  EXPECT_EQ(siege->getYaw(), 0.0f) << "no aim until deployed";
  frames(600);
  EXPECT_EQ(parked->getYaw(), 0.0f);
  EXPECT_EQ(parked->getPitch(), 0.0f);
  EXPECT_EQ(siege->getSiegeValue(), 1.0f);
  const std::vector<SAnimationVal> list = arguments(*siege);
  // The deployment argument comes last in the list, after the lamp's other arguments.
  EXPECT_EQ(list.back().m_iId, 12);
  EXPECT_EQ(list.back().m_uFlags, 3);
  EXPECT_EQ(list.back().getValue(), 1.0f);
  // Swing the beam away from the rest yaw, then switch it off.
  for (int i = 0; i < 3000 && std::fabs(siege->getYaw()) < 0.5f; ++i)
    frame();
  ASSERT_GE(std::fabs(siege->getYaw()), 0.5f);
  command(*siege, 3, 2);
  frame();
  EXPECT_FALSE(siege->isLit());
  // Negative until stowing begins; then it holds the yaw from just before the first step in which
  // the siege value fell.
  float yawAtStow = -1.0f;
  for (int i = 0; i < 1000 && siege->getSiegeValue() > 0.0f; ++i)
  {
    const float before = siege->getSiegeValue();
    const float yaw = siege->getYaw();
    frame();
    if (siege->getSiegeValue() < before && yawAtStow < 0.0f)
      yawAtStow = std::fabs(yaw);
  }
  EXPECT_EQ(siege->getSiegeValue(), 0.0f);
  EXPECT_GE(yawAtStow, 0.0f);
  // The yaw was read before the step and the lamp may turn on within it, hence the small
  // allowance.
  EXPECT_LE(yawAtStow, CSpotlight::STOW_YAW + 0.02f);
}

TEST_F(SpotlightTest, RandomSweepNeverPointsBelowTheHorizonNorTurnsFasterThanTheLimit)
{
  loadAt(23);
  CSpotlight* lamp = make();
  ASSERT_NE(lamp, nullptr);
  command(*lamp, 33, 0);
  float steepest = 0.0f;
  for (int i = 0; i < 1500; ++i)
  {
    frame();
    ASSERT_GE(lamp->getPitch(), 0.0f) << i;
    steepest = std::max(steepest, std::fabs(lamp->getYawRate()));
  }
  EXPECT_EQ(lamp->getStateId(), CSpotlight::SLS_RANDOM);
  EXPECT_TRUE(lamp->isLit());
  EXPECT_LE(steepest, CSpotlight::RATE_LIMIT);
  // Without this a beam that never moved would pass the rate check too.
  EXPECT_GT(steepest, 0.0f);
  EXPECT_FLOAT_EQ(lamp->getReachFraction(), 0.1f) << "nothing in the beam: a tenth of the range";
  EXPECT_GT(lamp->getBrightness(), 0.0f);
  EXPECT_LE(lamp->getBrightness(), std::sqrt(0.9f));
}

TEST_F(SpotlightTest, TheMissionsCommandsSetModeAreaAndDamage)
{
  loadAt(23);
  CSpotlight* lamp = make();
  ASSERT_NE(lamp, nullptr);
  command(*lamp, 33, 0);
  frames(5);
  EXPECT_EQ(lamp->getStateId(), CSpotlight::SLS_RANDOM);
  command(*lamp, 14, 0);
  EXPECT_EQ(lamp->getStateId(), CSpotlight::SLS_RANDOM) << "the same mode keeps the state";
  // Filled in by hand because command() sets neither centre nor radius.
  SBodyNotification area;
  area.m_iCommand = 15;
  area.m_bFlag = 1;
  area.m_Centre[0] = 900.0;
  area.m_Centre[1] = 300.0;
  area.m_Centre[2] = 700.0;
  area.m_fRadius = 250.0f;
  m_World.onThread([&] { lamp->notifyChildren(&area); });
  // No frame has run since the message, so the reset happens while the command is handled.
  EXPECT_EQ(lamp->getStateId(), CSpotlight::SLS_IDLE) << "a new mode resets the machine";
  EXPECT_TRUE(lamp->hasTargetArea());
  EXPECT_EQ(lamp->getAreaRadius(), 250.0f);
  EXPECT_EQ(lamp->getAreaCentre().x, 900.0);
  command(*lamp, 20, 1);
  EXPECT_FALSE(lamp->hasTargetArea()) << "every command clears the area first";
  EXPECT_EQ(lamp->getAreaRadius(), CSpotlight::DEFAULT_AREA_RADIUS);
  EXPECT_EQ(lamp->getMode(), 1);

  command(*lamp, 33, 0);
  frames(5);
  ASSERT_TRUE(lamp->isLit());
  command(*lamp, 42, 1, 0);
  EXPECT_EQ(lamp->getHealth(), 0.0f) << "level 0 takes the whole lamp";
  frame();
  EXPECT_FALSE(lamp->isLit());
  EXPECT_EQ(lamp->getStateId(), CSpotlight::SLS_IDLE);
  // ArgDamage is the first of the lamp's nine arguments, hence ninth from the end.
  EXPECT_EQ(arguments(*lamp).end()[-9].getValue(), 1.0f) << "ArgDamage";
  frames(50);
  EXPECT_FALSE(lamp->isLit()) << "broken stays dark";
  command(*lamp, 42, 0, 3);
  EXPECT_EQ(lamp->getHealth(), 1.0f);
  frames(5);
  // No new mode was sent after the repair: the sweep ordered before the damage is still in force
  // and lights the lamp again.
  EXPECT_TRUE(lamp->isLit());
}

TEST_F(SpotlightTest, ItBreaksInTheStepItsCarrierFalls)
{
  loadAt(23);
  CLampTarget* carrier = craft(101, 0, 0, 0, GOT_VEHICLE);
  SAttachSite site;
  site.m_iId = 1;
  CSpotlight* lamp = make();
  ASSERT_NE(lamp, nullptr);
  // The site has to exist before the lamp can be attached to it, and the && keeps that order.
  EXPECT_TRUE(onThread([&] { return carrier->insertAttachSite(site) && carrier->attachChild(lamp, 1); }));
  command(*lamp, 33, 0);
  frames(5);
  EXPECT_TRUE(lamp->isLit());
  EXPECT_EQ(lamp->getCoalition(), 1) << "the carrier's country";
  // The carrier is badly hurt but not at 0, and this is already enough to break the lamp. Its
  // health falls in the next frame and the light is out by the one after.
  m_World.onThread([&] { carrier->setHealth(0.19f); });
  frame();
  EXPECT_EQ(lamp->getHealth(), 0.0f);
  frame();
  EXPECT_FALSE(lamp->isLit());
}

TEST_F(SpotlightTest, AReplicaAimsFromTheReceivedArgumentsOrAtTheOwnersTarget)
{
  loadAt(23);
  auto replica = std::make_unique<CSpotlight>(std::int32_t(7u << 10), 0, &m_World);
  // Marked as a replica before init(). The test owns this lamp, so it also has to call deinit()
  // itself, on the world's thread.
  replica->setNetworkReplica();
  ASSERT_TRUE(onThread([&] {
    return replica->init(m_World.getObjectConfig("LuaScripts/WorldObjects/Lamps/Lamp.txt"), nullptr) &&
           replica->setPosition(LAMP[0], LAMP[1], LAMP[2]);
  }));
  CPhysicsBody::CCommandMap received;
  // An id already in the map is overwritten, so later calls change a single argument and the rest
  // of the message stays.
  const auto set = [&](std::int32_t id, float value)
  {
    SAnimationVal& entry = received.findOrInsert(id);
    entry.m_iId = id;
    entry.setValue(value);
  };
  set(4, 0.75f);
  set(5, 0.5f);
  set(2, 1.0f);
  set(3, 0.0f);
  m_World.onThread([&] { replica->receiveNetArguments(received); });
  // (0.75 − 0.5) · 2π = π/2. For the pitch, 0.5 of a quarter turn gives π/4.
  EXPECT_FLOAT_EQ(replica->getYaw(), PI / 2.0f);
  EXPECT_FLOAT_EQ(replica->getPitch(), PI / 4.0f);
  // The replica writes back into the received map: argument 7 was never sent and appears here, and
  // the 0 sent for argument 3 is replaced.
  EXPECT_EQ(received.findOrInsert(7).getValue(), 1.0f) << "light visible as the beam";
  EXPECT_FLOAT_EQ(received.findOrInsert(3).getValue(), 0.66f) << "its own season";
  set(4, std::nanf(""));
  m_World.onThread([&] { replica->receiveNetArguments(received); });
  EXPECT_FLOAT_EQ(replica->getYaw(), PI / 2.0f) << "not a number: the beam stays";

  // Equal height and distance put it 45 degrees up. No frame runs after this, so it stays there
  // despite its velocity.
  CLampTarget* enemy = craft(201, 0, 300, 300);
  enemy->m_Velocity = Vec3f{3, 0, 0};
  replica->setCommandI(CSpotlight::TARGET_COMMAND, std::uint32_t(enemy->getId()), 0);
  set(4, 0.0f);
  m_World.onThread([&] {
    // The replica turns a little with each message, so one call would not bring it onto the
    // target.
    for (int i = 0; i < 400; ++i)
      replica->receiveNetArguments(received);
  });
  EXPECT_NEAR(replica->getPitch(), PI / 4.0f, 0.05f) << "turned toward the target itself";
  // The 0 sent as yaw is not kept: the map now carries the replica's own yaw, turned back into an
  // argument.
  EXPECT_FLOAT_EQ(received.findOrInsert(4).getValue(), replica->getYaw() / (2.0f * PI) + 0.5f);
  m_World.onThread([&] { replica->deinit(); });
}

TEST(ShippedSpotlightTest, TheSearchlightFileNamesItsClassAndArguments)
{
  const std::string data = std::string(std::getenv("KALVEX_SOURCE_DIR")) + "/data/";
  CFGREADER lamp;
  ASSERT_TRUE(lamp.Load((data + "LuaScripts/WorldObjects/Searchlights/searchlight.txt").c_str()));
  EXPECT_STREQ(lamp.GetVarString("class_name"), "CSpotlight");
  std::vector<int> ids;
  for (const char* key : {"ArgDamage", "ArgBeamVis", "ArgAxisY", "ArgAxisZ", "ArgLightPos", "ArgLightVis",
                          "ArgLightBright"})
  {
    // The default of −1 makes a missing key fail the next check, which also refuses 0, a number
    // the lamp reports by itself.
    const int id = lamp.GetVarInt(key, -1);
    EXPECT_GT(id, 0) << key;
    EXPECT_NE(id, CSpotlight::SEASON_ARGUMENT) << key;
    // Compares with every earlier id, so in the end all pairs are known to differ; two keys with
    // one number would drive the same argument.
    for (int other : ids)
      EXPECT_NE(id, other) << key;
    ids.push_back(id);
  }
}
