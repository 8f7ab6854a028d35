// Controller snapshots under the one-step pause, the craft setup, the tool keys and the test
// explosion.
#include "simulation/SimulationThread.h"
#include "tests/mission/MissionWorld.h"
#include "tests/simulation/frame/FrameWorld.h"

#include "cameras/CameraSystem.h"
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/GameObjectFactory.h"
#include "mission/GameMission.h"
#include "objects/GameObject.h"

#include <OpenThreads/ScopedLock>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace SimulationSystem;

TEST(ServerStatusTest, StateMapping)
{
  const std::int32_t expected[] = {1, 0, 2, 2, 2, 1, 1, 1};
  for (std::int32_t state = GMS_IDLE; state <= GMS_SHUTDOWN; ++state)
    EXPECT_EQ(statusStateOf(state), expected[state]) << state;
}

TEST(ServerStatusTest, WithoutAMissionOnlyDefaultsAndNoPause)
{
  // The thread never started: a pause would wait for ever.
  CSimulationThread world(nullptr, false, true);
  SServerStatus status;
  status.m_iPort = 1;
  status.m_sMission = "old";
  world.getServerStatus(status);
  EXPECT_EQ(status.m_iPort, 28000);
  EXPECT_EQ(status.m_iMissionType, -1);
  EXPECT_EQ(status.m_iState, 1);
  EXPECT_TRUE(status.m_sMission.empty());
  EXPECT_EQ(status.m_iClients, 0);
  EXPECT_EQ(world.getCommand(), SCMD_IDLE);
  EXPECT_EQ(world.getMyIp(), "");
}

// A copy of the coop example with three craft slots, of mission type 2, whose file name has a
// dot of its own; on a network server whose world runs on the wall clock. Client 0x401 "pilot"
// joined and holds slot 1 without being ready.
class SnapshotsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::ifstream in(writeSlotMission(COOP_MISSION, 3));
    std::stringstream text;
    text << in.rdbuf();
    std::string mission = text.str();
    const std::size_t type = mission.find("  Type = 0\n");
    ASSERT_NE(type, std::string::npos);
    mission.replace(type, 10, "  Type = 2\n");
    std::ofstream(MISSION) << mission;

    ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f));
    ASSERT_TRUE(m_World.requestClientInit());
    const SMissionRecord record = makeRecord(MISSION, m_iNetMode);
    ASSERT_TRUE(m_World.requestLoadMission(&record));
    m_pMission = m_World.getMission();
    ASSERT_NE(m_pMission, nullptr);
    if (m_iNetMode != SNM_SERVER)
      return;
    m_World.requestStartMission();
    paused([&] {
      joinMission(*m_pMission, 0x401, "pilot");
      reserveSlot(*m_pMission, 0x401, 1);
    });
  }
  void TearDown() override
  {
    paused([&] {
      if (m_Craft.getWorldSlot() >= 0)
        m_World.leave(&m_Craft);
    });
    stopMissionThread(m_World);
  }
  template <class F>
  void paused(F work)
  {
    const int saved = m_World.beginPause();
    work();
    m_World.endPause(saved);
  }
  std::int32_t state()
  {
    std::int32_t value = GMS_IDLE;
    paused([&] { value = m_pMission->getState(); });
    return value;
  }
  // The pilot readies, the lobby's time is cut to nothing and the assignment waits for his craft.
  void reachAssignment()
  {
    paused([&] { reserveSlot(*m_pMission, 0x401, 1); });
    m_World.setLobbyTime(0);
    ASSERT_TRUE(waitFor([&] { return state() == GMS_STARTED_ASSIGNS; }));
  }
  // His peer reports the craft made for his slot; the mission starts.
  void reachStart()
  {
    reachAssignment();
    paused([&] {
      // Made for a slot of country 101, it flies for 101: each script step copies the linked
      // body's country to the slot object, so the copy below is the same after any number of steps.
      m_Craft.getAttr().m_CountryID = 101;
      m_World.join(&m_Craft);
      reportCraftMade(*m_pMission, 0x401, 1, m_Craft);
    });
    ASSERT_TRUE(waitFor([&] { return state() == GMS_STARTED; }));
  }

  static constexpr const char* MISSION = "Multiplayer/Cooperative/arena.v2.mission";
  CDataFolderScope m_Folder;
  std::int32_t m_iNetMode = SNM_SERVER;
  CMissionWorld m_World;
  CGameMission* m_pMission = nullptr;
  CPhysicsBody m_Craft{(5 << 10) | 1, 0, &m_World, GOT_PLANE};
};

// The same mission loaded on its own (network mode 0) and not yet started: it stays idle.
class IdleSnapshotsTest : public SnapshotsTest
{
protected:
  IdleSnapshotsTest() { m_iNetMode = SNM_SINGLE; }
};

TEST_F(SnapshotsTest, ServerStatusOfARunningMission)
{
  ASSERT_EQ(state(), GMS_LOBBY);
  SServerStatus status;
  m_World.getServerStatus(status);
  EXPECT_EQ(m_World.getCommand(), SCMD_RUNNING);
  EXPECT_EQ(status.m_iState, 0);
  EXPECT_EQ(status.m_sMission, "Multiplayer/Cooperative/arena.v2");
  EXPECT_EQ(status.m_iMissionType, 2);
  EXPECT_EQ(status.m_iPort, 28000);
  EXPECT_EQ(status.m_bPasswordSet, 0);
  // The three slot crafts fly for country 101, coalition 1 in the mission's country table.
  EXPECT_EQ(status.m_SlotsPerSide[0], 0);
  EXPECT_EQ(status.m_SlotsPerSide[1], 3);
  EXPECT_EQ(status.m_TakenPerSide[1], 1);
  paused([&] { m_pMission->finishMission(); });
  ASSERT_EQ(state(), GMS_REPORT);
  m_World.getServerStatus(status);
  EXPECT_EQ(status.m_iState, 1);
  EXPECT_EQ(status.m_SlotsPerSide[1], 0);
}

TEST_F(SnapshotsTest, MissionStateIsCopiedOnlyInStatesOneToFour)
{
  auto status = std::make_unique<SMissionStatus>();
  std::vector<SPlayerRecord> players(5);
  reachStart();
  EXPECT_TRUE(m_World.copyMissionState(status.get(), &players));
  ASSERT_EQ(players.size(), 2u);
  EXPECT_EQ(players[1].m_iClientId, 0x401);
  EXPECT_STREQ(players[1].m_sName, "pilot");
  EXPECT_EQ(status->m_iState, GMS_STARTED);
  EXPECT_EQ(status->m_iSlotCount, 3);
  EXPECT_EQ(status->m_Slots[1].m_iOccupant, 1);
  EXPECT_EQ(status->m_Slots[0].m_iOccupant, -1);
  for (int i = 0; i < 3; ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_STREQ(status->m_Script[i], "LuaScripts/WorldObjects/Planes/fighter_a.txt");
    EXPECT_STREQ(status->m_Name[i], ("Player " + std::to_string(i + 1)).c_str());
    EXPECT_EQ(status->m_Country[i], 101);
    EXPECT_EQ(status->m_Coalition[i], 1);
  }
  EXPECT_TRUE(m_World.copyMissionState(nullptr, &players));
  EXPECT_EQ(m_World.getCommand(), SCMD_RUNNING);

  paused([&] { m_pMission->finishMission(); });
  ASSERT_EQ(state(), GMS_REPORT);
  players.resize(5);
  EXPECT_FALSE(m_World.copyMissionState(status.get(), &players));
  EXPECT_EQ(players.size(), 5u);
}

TEST_F(IdleSnapshotsTest, NoStateIsCopiedWhileIdle)
{
  ASSERT_EQ(state(), GMS_IDLE);
  auto status = std::make_unique<SMissionStatus>();
  std::vector<SPlayerRecord> players(5);
  EXPECT_FALSE(m_World.copyMissionState(status.get(), &players));
  EXPECT_EQ(players.size(), 5u);
  SServerStatus server;
  m_World.getServerStatus(server);
  EXPECT_EQ(server.m_iState, 1);
  EXPECT_EQ(server.m_SlotsPerSide[0], 0);
}

// The countdown flag is the lobby's ready flag: every held slot's player is ready.
TEST_F(SnapshotsTest, CountdownFlagFollowsTheLobbyReadyFlag)
{
  ASSERT_EQ(state(), GMS_LOBBY);
  auto status = std::make_unique<SMissionStatus>();
  ASSERT_TRUE(m_World.copyMissionState(status.get(), nullptr));
  EXPECT_EQ(status->m_bCountdown, 0);

  paused([&] { reserveSlot(*m_pMission, 0x401, 1); });
  bool ready = false;
  paused([&] { ready = m_pMission->isReady(); });
  ASSERT_TRUE(ready);
  ASSERT_TRUE(m_World.copyMissionState(status.get(), nullptr));
  EXPECT_EQ(status->m_iState, GMS_LOBBY);
  EXPECT_EQ(status->m_bCountdown, 1);
}

TEST_F(SnapshotsTest, SideCountsAddressLobbyTimeAndRefusedPersonages)
{
  reachAssignment();
  SServerStatus status;
  m_World.fillSideCounts(status);
  EXPECT_EQ(status.m_SlotsPerSide[1], 3);
  EXPECT_EQ(status.m_TakenPerSide[1], 1);
  m_World.getServerAddress(status);
  EXPECT_EQ(status.m_iPort, 28000);
  EXPECT_EQ(status.m_Flags[0], 0);
  m_World.setLobbyTime(-5);
  float lobby = -1.0f;
  paused([&] { lobby = m_pMission->getLobbyTime(); });
  EXPECT_EQ(lobby, 0.0f);
  m_World.setLobbyTime(90000);
  paused([&] { lobby = m_pMission->getLobbyTime(); });
  EXPECT_FLOAT_EQ(lobby, 90.0f);
  const char* longId = "0123456789abcdef0123456789abcdef0123-extra";
  m_World.addRefusedPersonage(longId);
  m_World.addRefusedPersonage(longId);
  std::vector<std::string> refused;
  paused([&] { refused = m_pMission->getRefusedPersonages(); });
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0], "0123456789abcdef0123456789abcdef0123");
  EXPECT_EQ(m_World.getCommand(), SCMD_RUNNING);
}

TEST(CraftSetupTest, ANewPathResetsTheSameKeepsEverything)
{
  CSimulationThread world(nullptr, false, true);
  SCraftSetup& setup = world.getCraftSetup("LuaScripts/WorldObjects/Planes/a.txt");
  EXPECT_STREQ(setup.m_sScriptPath, "LuaScripts/WorldObjects/Planes/a.txt");
  EXPECT_EQ(setup.m_Content[4], -2);
  EXPECT_EQ(setup.m_Content[5], 1);
  EXPECT_EQ(setup.m_iCountry, -1);
  setup.m_Content[5] = 0x2A000001;
  setup.m_fFuel = 0.5f;
  setup.m_fGunParallax = 300.0f;
  setup.m_iAmmunition = 3;
  setup.m_iSkinSet.store(7);
  EXPECT_EQ(&world.getCraftSetup("LuaScripts/WorldObjects/Planes/a.txt"), &setup);
  EXPECT_EQ(world.getCraftSetup("").m_Content[5], 0x2A000001);
  EXPECT_EQ(setup.m_fFuel, 0.5f);
  world.getCraftSetup("LuaScripts/WorldObjects/Planes/b.txt");
  EXPECT_EQ(setup.m_Content[5], 1);
  EXPECT_EQ(setup.m_fFuel, 1.0f);
  EXPECT_EQ(setup.m_iAmmunition, 0);
  EXPECT_EQ(setup.m_iSkinSet.load(), 0);
  // The first and third floats keep their values.
  EXPECT_EQ(setup.m_fGunParallax, 300.0f);
  EXPECT_EQ(setup.m_fSetting, -1.0f);
}

class ToolKeysTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_World.begin();
    m_World.setToolKey(TK_TIME_SLOWER, &m_Slower);
    m_World.setToolKey(TK_TIME_FASTER, &m_Faster);
    m_World.setToolKey(TK_TIME_PAUSE, &m_Pause);
  }

  void runTo(int frame)
  {
    while (m_World.getFrameCount() < frame)
      m_World.passFrame();
  }

  // One pass before the next frame is due: the keys alone.
  void press(SCharControl& key)
  {
    key.m_uValue = 1;
    m_World.pass();
    key.m_uValue = 0;
  }

  CFrameWorld m_World;
  SCharControl m_Slower;
  SCharControl m_Faster;
  SCharControl m_Pause;
};

TEST_F(ToolKeysTest, TimeKeysNeedASingleUnlockedSettledWorld)
{
  m_World.lockTimeScale(true);
  // Well before frame 125: on a loaded machine a pass may run a frame or two of its own.
  runTo(100);
  press(m_Pause);
  EXPECT_FALSE(m_World.isPaused());
  // Frame 125 pauses a single world; the pause key may now end it.
  runTo(125);
  EXPECT_TRUE(m_World.isPaused());
  press(m_Faster);
  EXPECT_EQ(m_World.getStepLength(), FRAME_STEP);
  press(m_Pause);
  EXPECT_FALSE(m_World.isPaused());
  runTo(126);
  press(m_Faster);
  EXPECT_EQ(m_World.getStepLength(), FRAME_STEP * 0.5);
  press(m_Slower);
  press(m_Slower);
  EXPECT_EQ(m_World.getStepLength(), FRAME_STEP * 2.0);
  // Locking goes back to real time.
  m_World.lockTimeScale(false);
  EXPECT_EQ(m_World.getStepLength(), FRAME_STEP);
  press(m_Faster);
  EXPECT_EQ(m_World.getStepLength(), FRAME_STEP);
}

TEST_F(ToolKeysTest, TimeKeysDoNothingOnAServer)
{
  m_World.restartAs(SNM_SERVER);
  m_World.lockTimeScale(true);
  runTo(200);
  press(m_Faster);
  press(m_Pause);
  EXPECT_EQ(m_World.getStepLength(), FRAME_STEP);
  EXPECT_FALSE(m_World.isPaused());
}

TEST(ToolKeyReadTest, LinkedValueWinsOverTheByte)
{
  SCharControl control;
  control.m_uValue = 3;
  EXPECT_EQ(readCharControl(control), 3);
  float linked = 2.75f;
  control.m_pLinked = &linked;
  EXPECT_EQ(readCharControl(control), 2);
}

double flatGround(double, double, void* context)
{
  return *static_cast<double*>(context);
}

TEST(GroundPointTest, BisectsToHalfAMetreAboveTheGround)
{
  double ground = 10.0;
  const double start[3] = {0.0, 100.0, 0.0};
  const double down[3] = {0.0, -1900.0, 700.0};
  double point[3] = {};
  ASSERT_TRUE(findGroundPoint(start, down, &flatGround, &ground, point));
  EXPECT_GE(point[1], 10.0);
  EXPECT_LE(point[1], 10.5);
  const double up[3] = {0.0, 2100.0, 0.0};
  double untouched[3] = {1.0, 2.0, 3.0};
  EXPECT_FALSE(findGroundPoint(start, up, &flatGround, &ground, untouched));
  EXPECT_EQ(untouched[1], 2.0);
}

void registerExplosionClasses(CGameObjectFactory& factory)
{
  registerMissionClasses(factory);
  factory.registerCreator("CBatchFactory", new CNetCreator<CBatchFactory>);
}

// The coop example loaded on a server with its batch factory: the test explosion finds the
// ground of the mission's landscape where the view looks.
class TestExplosionTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CGameObjectFactory::setClassTable(&registerExplosionClasses);
    ASSERT_EQ(loadServerMission(m_World), 1);
    ASSERT_NE(m_World.getBatchFactory(), nullptr);
    ASSERT_NE(m_World.getCameraSystem(), nullptr);
    MissionManagerSpace::DBLandscape* land = m_World.getMissionManager()->getDBLandscape();
    ASSERT_NE(land, nullptr);
    double minX = 0, minZ = 0, maxX = 0, maxZ = 0;
    ASSERT_TRUE(land->getMapLimits(minX, minZ, maxX, maxZ));
    double* position = m_World.getViewState().m_Position;
    position[0] = (minX + maxX) * 0.5;
    position[2] = (minZ + maxZ) * 0.5;
    position[1] = land->getHeight(position[0], position[2], nullptr, 6) + 100.0;
  }
  void TearDown() override { closeServerMission(m_World); }

  void look(double x, double y, double z)
  {
    double* row = m_World.getViewState().m_Matrix;
    row[0] = x;
    row[1] = y;
    row[2] = z;
  }
  std::int32_t explosions()
  {
    CBatchHandler* handler =
      m_World.getBatchFactory()->findHandlerByScript("LuaScripts/WorldObjects/Explosions/Bomb/Ground.txt");
    return handler ? handler->getObjectCount() : 0;
  }
  // The batch factory is found by the world while it is registered.
  void setFactoryInWorld(bool present)
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
    if (present)
      m_World.addObject(m_pBatches, true);
    else
    {
      m_pBatches = m_World.getBatchFactory();
      m_World.unregisterObject(m_pBatches);
    }
  }

  CDataFolderScope m_Folder;
  CMissionWorld m_World;
  CBatchFactory* m_pBatches = nullptr;
};

TEST_F(TestExplosionTest, LookingAtTheSkySpawnsNothing)
{
  look(0.0, 1.0, 0.0);
  m_World.spawnTestExplosion();
  EXPECT_EQ(explosions(), 0);
}

TEST_F(TestExplosionTest, LookingDownSpawnsOneAndACameraTargetWins)
{
  look(0.0, -0.5, 0.8);
  m_World.spawnTestExplosion();
  EXPECT_EQ(explosions(), 1);
  CCameraSystem& cameras = *m_World.getCameraSystem();
  const double target[3] = {5.0, 6.0, 7.0};
  CGameObject targetObject(0x400, &m_World, 1);
  cameras.setTarget(&targetObject, target);
  look(0.0, 1.0, 0.0);
  m_World.spawnTestExplosion();
  EXPECT_EQ(explosions(), 2);
  setFactoryInWorld(false);
  m_World.spawnTestExplosion();
  setFactoryInWorld(true);
  EXPECT_EQ(explosions(), 2);
  cameras.setTarget(nullptr, target);
}
} // namespace
