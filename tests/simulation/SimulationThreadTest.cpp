/*
 * Runs a real simulation thread and drives it from the test thread, through commands, pauses,
 * missions, inbox records, sound and view ticks and the end of the thread. Commands go through one
 * shared word that the simulation thread answers, so the tests read the word back after a request.
 * Bodies are added and removed between beginPause and endPause with the world mutex held. Fake
 * sound managers note what the thread does to them, and the tests poll those notes, which are
 * atomic or locked where both threads use them at once.
 */
#include "simulation/SimulationThread.h"

#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "objects/ViewEffects.h"
#include "platform/WinTime.h"
#include "recording/MissionLogs.h"
#include "recording/tracks/RecorderFactory.h"
#include "script/game/ExpressionMan.h"
#include "simulation/ParForJob.h"
#include "interfaces/common/CRC.h"
#include "interfaces/sound/SoundManager.h"

#include <OpenThreads/ScopedLock>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <set>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace
{
using namespace SimulationSystem;
using namespace std::chrono_literals;

// The interface sound object counts its volume changes: each is one inbox record handled on the
// world's thread.
class CCountingSounds : public SoundEngine::CFakeSoundManager
{
public:
  class CObject : public SoundEngine::ISoundObject
  {
  public:
    void play(SoundEngine::SOUND_TYPES, bool) override {}
    void stop(SoundEngine::SOUND_TYPES, bool) override {}
    void setLVar(SoundEngine::SOUND_VALUES, float) override { ++m_iChanges; }
    void setTransform(const double*) override {}

    // Raised on the simulation thread while the test thread polls it, hence atomic.
    std::atomic<int> m_iChanges{0};
  };

  // Any name gets the same member object, so nothing is allocated and the object lives as long as
  // the manager.
  SoundEngine::ISoundObject* getSoundObject(const char*) override { return &m_Object; }

  CObject m_Object;
};

// Inbox record 1: sound number 1 at a volume.
struct SVolumeRecord
{
  // The record is posted as raw bytes with its sizeof, so the order and width of these fields are
  // part of the message format.
  std::int32_t m_iSound = 1;
  float m_fVolume = 0.5f;
};

// Exposes the publishing half of a request, counts inbox records and says whether a holding body keeps
// the world frame going.
class CTestThread : public CSimulationThread
{
public:
  // An unrestricted thread may also compile and save scripts and has the autopilot switch forced
  // on, as the fast time test checks.
  explicit CTestThread(bool unrestricted = false) : CSimulationThread(nullptr, unrestricted, true) {}

  using CSimulationThread::editMissionRecord;
  using CSimulationThread::getParams;
  using CSimulationThread::writeCommand;

  // m_Sounds is a member of the derived class and is destroyed before the base class destructor
  // runs, so a thread started here must be terminated before this object goes. The fixture does
  // that in TearDown.
  bool start() { return startSimulation(&m_Sounds, 1.0f); }

  CCountingSounds m_Sounds;
  // Binds to a counter inside m_Sounds, which is declared above and therefore already constructed.
  std::atomic<int>& m_iHandled = m_Sounds.m_Object.m_iChanges;
  // Handshake with CHoldingBody: the test sets m_bHold, and the body answers through m_bInFrame
  // once a frame is caught in its update.
  std::atomic<bool> m_bHold{false};
  std::atomic<bool> m_bInFrame{false};

  // A record posted now has been handled, and the pass that handled it has ended, once this
  // returns: the next pass handles the second record.
  void waitForTwoPasses()
  {
    for (int round = 0; round < 2; ++round)
    {
      // Read before the post, so the record cannot be handled before the target is known: with 3
      // handled the loop waits for 4. Other volume changes arriving at the same time would be
      // counted too and end the wait early.
      int target = m_iHandled.load() + 1;
      const SVolumeRecord record;
      // A failed ASSERT returns from this helper only; the calling test goes on.
      ASSERT_TRUE(postMessage(1, sizeof(record), &record));
      while (m_iHandled.load() < target)
        Sleep(1);
    }
  }
};

// A body the frame updates on the simulation thread: it keeps the frame going while the thread's
// test holds it.
class CHoldingBody : public CPhysicsBody
{
public:
  explicit CHoldingBody(CTestThread& thread) : CPhysicsBody(0x1000, 0, &thread, GOT_TRASH), m_Thread(thread) {}
  int getUpdateClass() const override { return 2; }
  void update(double) override
  {
    // The flag rises only when the hold is seen from inside update, so a true m_bInFrame means
    // that the frame cannot finish until the test lets go.
    while (m_Thread.m_bHold.load())
    {
      m_Thread.m_bInFrame.store(true);
      Sleep(1);
    }
    m_Thread.m_bInFrame.store(false);
  }

private:
  CTestThread& m_Thread;
};

TEST(SimulationThreadTest, ConstructionDefaults)
{
  // This thread is never started, so the values come from construction alone. What the start
  // creates, such as workers, track recorder and view effects, is still null.
  CTestThread thread;
  const SMissionRecord& record = thread.getMissionRecord();
  EXPECT_STREQ(record.m_sMissionPath, "");
  EXPECT_STREQ(record.m_sTrackPath, "track.trk");
  EXPECT_EQ(record.m_iMode, 1);
  EXPECT_EQ(record.m_iNetMode, 0);
  EXPECT_EQ(record.m_uDogfight, 0);
  EXPECT_EQ(record.m_iTrackSizeLimit, 500);
  EXPECT_EQ(record.m_uCameraOptions, 0);
  EXPECT_EQ(record.m_uMissionCrc, 0u);

  SDifficultySettings difficulty = thread.getDifficulty();
  // Listed by switch index; index 11, the autopilot, is on by default.
  const std::uint8_t switches[31] = {1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0,
                                     0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1};
  for (int i = 0; i < 31; ++i)
    EXPECT_EQ(difficulty.m_Switches[i], switches[i]) << i;
  EXPECT_EQ(difficulty.m_Preset, 1);
  EXPECT_STREQ(difficulty.m_Text, "");
  EXPECT_EQ(difficulty.m_PointsPerRound, 500u);
  EXPECT_EQ(difficulty.m_RoundsPerMission, 1);

  EXPECT_EQ(thread.getServerRules().m_sServerName, "Game Server");
  const float sight[8] = {1000.0f, 50.0f, 0.0f, 0.0f, 1.57f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 8; ++i)
    EXPECT_FLOAT_EQ(thread.getSightSettings()[i], sight[i]) << i;
  EXPECT_FLOAT_EQ(thread.getViewClip()[0], 0.1f);
  EXPECT_FLOAT_EQ(thread.getViewClip()[1], 10000.0f);
  EXPECT_FLOAT_EQ(thread.getViewClip()[2], 1.0f);
  EXPECT_FLOAT_EQ(thread.getVisibilityFactor(), 0.5f);
  EXPECT_EQ(thread.getSeekTick(), -1);
  // There is no step length before the start: -1 here, 0.02 once the thread runs.
  EXPECT_EQ(thread.getStepLength(), -1.0);
  EXPECT_FLOAT_EQ(thread.getMaxSpeed(), 16.0f);
  EXPECT_FLOAT_EQ(thread.getMinSpeed(), 0.03125f);
  EXPECT_EQ(thread.getCommand(), SCMD_IDLE);
  EXPECT_EQ(thread.getNetMode(), SNM_SINGLE);
  EXPECT_EQ(thread.getDebugMode(), 0);
  EXPECT_TRUE(thread.isDedicated());

  const SViewState& view = thread.getViewState();
  EXPECT_EQ(view.m_iCameraKind, 0);
  EXPECT_EQ(view.m_iObjectId, -1);
  // 60 degrees.
  EXPECT_FLOAT_EQ(view.m_fFov, 1.0471976f);
  EXPECT_EQ(thread.getViewPoint(), view.m_Position);

  EXPECT_FALSE(thread.isOutlineEnabled());
  EXPECT_TRUE(thread.getBodies().empty());
  EXPECT_EQ(thread.getMission(), nullptr);
  EXPECT_EQ(thread.resolveGlobalId(5), -1);
  EXPECT_EQ(thread.capacity(), 65534);
  EXPECT_EQ(thread.getWorkers(), nullptr);
  EXPECT_EQ(thread.getTrackRecorder(), nullptr);
  EXPECT_EQ(thread.getViewEffects(), nullptr);
  ASSERT_NE(thread.getScriptMan(), nullptr);
  // A restricted thread may only load scripts.
  EXPECT_EQ(thread.getExpressionMan()->allowedFlags(), std::uint32_t(CMF_LOAD));
  EXPECT_EQ(*thread.getSpareFlag(), 0);
  EXPECT_FALSE(thread.getModsFlag());
}

// Construction, start, a command, the running state, a pause from another thread and the end.
TEST(SimulationThreadTest, RunsCommandsPausesAndTerminates)
{
  CTestThread thread;
  ASSERT_TRUE(thread.startSimulation(nullptr, 1.0f));
  EXPECT_TRUE(thread.isRunning());
  // The step is a float widened to double. double(0.02f) is not the same number as 0.02, so
  // comparing with the plain literal would fail.
  EXPECT_EQ(thread.getStepLength(), double(0.02f));
  ASSERT_NE(thread.getTrackRecorder(), nullptr);
  ASSERT_NE(thread.getViewEffects(), nullptr);
  EXPECT_EQ(thread.getViewEffects()->getOwner(), &thread);
  ASSERT_NE(thread.getMissionLogs(), nullptr);

  // The request returns the answer of the simulation thread, and by then the word is back at idle.
  EXPECT_EQ(thread.requestCommand(SCMD_NOP, nullptr, 0), 1);
  EXPECT_EQ(thread.getCommand(), SCMD_IDLE);

  unsigned cores = std::thread::hardware_concurrency();
  ASSERT_NE(thread.getWorkers(), nullptr);
  // Same bound as in the pool: at most 16 workers, and one when the core count is unknown and
  // given as 0.
  EXPECT_EQ(thread.getWorkers()->getWorkerCount(), int(std::min(16u, cores ? cores : 1u)));

  thread.requestStartMission();
  EXPECT_EQ(thread.getCommand(), SCMD_RUNNING);
  EXPECT_EQ(thread.getResult(), 0);

  std::atomic<int> seenDuringPause{-1};
  // beginPause returns the word it replaced with idle, and endPause writes that value back, so the
  // two calls must be paired through the same variable.
  std::thread other([&] {
    int saved = thread.beginPause();
    seenDuringPause = thread.getCommand();
    thread.endPause(saved);
    EXPECT_EQ(saved, SCMD_RUNNING);
  });
  other.join();
  EXPECT_EQ(seenDuringPause.load(), SCMD_IDLE);
  EXPECT_EQ(thread.getCommand(), SCMD_RUNNING);

  auto begin = std::chrono::steady_clock::now();
  EXPECT_TRUE(thread.terminate());
  auto elapsed = std::chrono::steady_clock::now() - begin;
  EXPECT_FALSE(thread.isRunning());
  // The word stays at terminate after the end, while the objects made at the start are given up.
  EXPECT_EQ(thread.getCommand(), SCMD_TERMINATE);
  EXPECT_EQ(thread.getWorkers(), nullptr);
  EXPECT_EQ(thread.getViewEffects(), nullptr);
  EXPECT_EQ(thread.getTrackRecorder(), nullptr);
  // Generous: the loop notices the word within a pass; sanitizers slow everything down.
  EXPECT_LT(elapsed, 2s);
}

// Each test gets a freshly started thread of its own. TearDown runs even after a failed assertion,
// so the thread is ended in that case too.
class SimulationThreadCommandTest : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(m_Thread.start()); }
  void TearDown() override { m_Thread.terminate(); }

  CTestThread m_Thread;
};

TEST_F(SimulationThreadCommandTest, CommandsThatAnswerAndReturnToIdle)
{
  struct SCase
  {
    int m_iCommand;
    int m_iResult;
  };
  // Mission commands answer 0 until their subsystem exists; the network commands have tests of
  // their own, and without a server or client these answer 0.
  const SCase cases[] = {{SCMD_NOP, 1},          {SCMD_STOP, 0},         {SCMD_LOAD_MISSION, 0}, {SCMD_CLOSE_MISSION, 0},
                         {SCMD_SERVER_STOP, 0},  {SCMD_CLIENT_UNINIT, 0}, {SCMD_CONNECT, 0}};
  for (const SCase& c : cases)
  {
    EXPECT_EQ(m_Thread.requestCommand(c.m_iCommand, nullptr, 0), c.m_iResult) << c.m_iCommand;
    EXPECT_EQ(m_Thread.getCommand(), SCMD_IDLE) << c.m_iCommand;
  }
  EXPECT_FALSE(m_Thread.requestLoadMission(nullptr));
  EXPECT_FALSE(m_Thread.requestConnect(nullptr));
  // With nothing connected a disconnect still succeeds, unlike the client and server stops after
  // it.
  EXPECT_TRUE(m_Thread.requestDisconnect());
  EXPECT_FALSE(m_Thread.requestClientUninit());
  EXPECT_FALSE(m_Thread.requestServerStop());
  m_Thread.requestStopMission();
  EXPECT_EQ(m_Thread.getCommand(), SCMD_IDLE);
}

TEST_F(SimulationThreadCommandTest, UnknownWordsStayAsWritten)
{
  // Words without a handler: the loop neither answers nor clears them. writeCommand only publishes
  // the word, since a full request would wait for an answer that does not come.
  for (int command : {10, 15, 99, -3})
  {
    m_Thread.writeCommand(command, nullptr, 0);
    // After two whole passes the loop has surely met the word, so reading it back shows what the
    // loop did with it and not just what was written.
    m_Thread.waitForTwoPasses();
    EXPECT_EQ(m_Thread.getCommand(), command);
  }
  // Clears the last unknown word, which the loop would leave standing.
  m_Thread.writeCommand(SCMD_IDLE, nullptr, 0);
}

TEST_F(SimulationThreadCommandTest, RequestsPublishTheirBlocks)
{
  SMissionRecord record{};
  std::strcpy(record.m_sMissionPath, "Multiplayer/Dogfight/test.mission");
  record.m_iMode = 1;
  record.m_iNetMode = 1;
  m_Thread.requestLoadMission(&record);
  // The block can still be read after the request has been answered. memcmp covers all of it,
  // including the unused text bytes that the braces above set to zero.
  EXPECT_EQ(std::memcmp(m_Thread.getParams(), &record, sizeof(record)), 0);

  SConnectRecord connect{};
  std::strcpy(connect.m_sServerAddress, "127.0.0.1:28000");
  m_Thread.requestConnect(&connect);
  EXPECT_EQ(std::memcmp(m_Thread.getParams(), &connect, sizeof(connect)), 0);
}

TEST_F(SimulationThreadCommandTest, SecondStartReturnsAtOnce)
{
  // The holder is destroyed at the end of this body, before TearDown stops the thread, so it has
  // to be unregistered before then.
  CHoldingBody holder(m_Thread);
  // The pause comes first, then the mutex. The inner braces free the mutex before endPause puts
  // the old word back and the world may step again.
  int saved = m_Thread.beginPause();
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_Thread.getWorldMutex());
    ASSERT_TRUE(m_Thread.addObject(&holder, true));
  }
  m_Thread.endPause(saved);
  m_Thread.requestStartMission();
  ASSERT_EQ(m_Thread.getCommand(), SCMD_RUNNING);
  // Hold the world inside a frame: a start that wrote 3 now could not be answered.
  m_Thread.m_bHold = true;
  // Until the flag rises the frame has not reached the body, and the second start would not yet
  // meet a world stuck inside a frame.
  while (!m_Thread.m_bInFrame.load())
    Sleep(1);
  // Started on a thread of its own, so that a start that blocks shows as a timeout after five
  // seconds and not as a hanging test.
  auto second = std::async(std::launch::async, [&] { m_Thread.requestStartMission(); });
  EXPECT_EQ(second.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(m_Thread.getCommand(), SCMD_RUNNING);
  // Let go before the wait: the frame, and a start that was blocked behind it, can only go on once
  // the hold has ended.
  m_Thread.m_bHold = false;
  second.wait();
  saved = m_Thread.beginPause();
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_Thread.getWorldMutex());
    m_Thread.unregisterObject(&holder);
  }
  m_Thread.endPause(saved);
}

TEST_F(SimulationThreadCommandTest, PauseRestoresTheWordItFound)
{
  // The first round pauses an idle thread, the second a running one. The word reads idle during
  // both pauses; only the saved value differs.
  for (int running : {0, 1})
  {
    if (running)
      m_Thread.requestStartMission();
    int expected = running ? SCMD_RUNNING : SCMD_IDLE;
    std::atomic<int> during{-1};
    std::atomic<int> saved{-1};
    std::thread other([&] {
      saved = m_Thread.beginPause();
      during = m_Thread.getCommand();
      m_Thread.endPause(saved);
    });
    other.join();
    EXPECT_EQ(saved.load(), expected);
    EXPECT_EQ(during.load(), SCMD_IDLE);
    EXPECT_EQ(m_Thread.getCommand(), expected);
  }
}

TEST_F(SimulationThreadCommandTest, HaltLeavesTheThreadIdle)
{
  m_Thread.requestStartMission();
  m_Thread.requestHalt();
  EXPECT_EQ(m_Thread.getCommand(), SCMD_IDLE);
  // Two more passes show that the loop does not bring the mission back after the halt.
  m_Thread.waitForTwoPasses();
  EXPECT_EQ(m_Thread.getCommand(), SCMD_IDLE);
  m_Thread.requestStartMission();
  // Unlike a halt, leaving the mission does not touch the running word here.
  m_Thread.leaveMission();
  EXPECT_EQ(m_Thread.getCommand(), SCMD_RUNNING);
}

TEST_F(SimulationThreadCommandTest, AccountTextsThatDoNotFitLeaveTheFieldEmpty)
{
  // An id of 36 characters fits and one of 37 does not. A text that is too long is not cut: it
  // empties the field, and the id stored before is lost as well.
  const std::string uuid(36, 'a');
  m_Thread.setUserId(uuid.c_str());
  EXPECT_EQ(std::string(m_Thread.getUserId()), uuid);
  m_Thread.setUserId((uuid + "b").c_str());
  EXPECT_STREQ(m_Thread.getUserId(), "");

  // The nick has a wider field: 127 characters fit and 128 do not.
  const std::string nick(127, 'n');
  m_Thread.setPersonageNick(nick.c_str());
  EXPECT_EQ(std::string(m_Thread.getPersonageNick()), nick);
  m_Thread.setPersonageNick((nick + "x").c_str());
  EXPECT_STREQ(m_Thread.getPersonageNick(), "");

  m_Thread.setPersonageId(uuid.c_str());
  EXPECT_EQ(std::string(m_Thread.getPersonageId()), uuid);
  m_Thread.setPersonageId(std::string(128, 'p').c_str());
  EXPECT_STREQ(m_Thread.getPersonageId(), "");

  m_Thread.setModsFlag(true);
  EXPECT_TRUE(m_Thread.getModsFlag());
}

TEST_F(SimulationThreadCommandTest, RulesAndDifficultyAreCopied)
{
  SServerDesc rules;
  rules.m_sServerName = "Test server";
  rules.m_iMaxClients = 12;
  m_Thread.setServerSettings(rules);
  EXPECT_EQ(m_Thread.getServerRules().m_sServerName, "Test server");
  EXPECT_EQ(m_Thread.getServerRules().m_iMaxClients, 12);

  SDifficultySettings expert;
  expert.m_Preset = 2;
  expert.m_PointsPerRound = 700;
  std::strcpy(expert.m_Text, "0100");
  m_Thread.setDifficulty(expert);
  EXPECT_EQ(m_Thread.getDifficulty().m_Preset, 2);
  EXPECT_EQ(m_Thread.getDifficulty().m_PointsPerRound, 700u);
  EXPECT_STREQ(m_Thread.getDifficulty().m_Text, "0100");
  // On this restricted thread the autopilot switch stays off as given; the unrestricted one in the
  // next test turns it on.
  EXPECT_EQ(m_Thread.getDifficulty().m_Switches[11], 0);
}

TEST(SimulationThreadFastTimeTest, FastTimeForcesTheAutopilotSwitch)
{
  CTestThread thread(true);
  EXPECT_EQ(thread.getExpressionMan()->allowedFlags(), std::uint32_t(CMF_COMPILE | CMF_LOAD | CMF_SAVE));
  ASSERT_TRUE(thread.startSimulation(nullptr, 1.0f));
  SDifficultySettings expert;
  expert.m_Preset = 2;
  // The block passed in has switch 11 off, so a 1 read back was put there by the thread. Switch 10
  // shows that its neighbour is left as it was.
  thread.setDifficulty(expert);
  // Switch 11 is the autopilot.
  EXPECT_EQ(thread.getDifficulty().m_Switches[11], 1);
  EXPECT_EQ(thread.getDifficulty().m_Switches[10], 0);
  thread.terminate();
}

TEST_F(SimulationThreadCommandTest, InboxIsDrainedEveryPass)
{
  const SVolumeRecord record;
  // Posted without waiting in between, so several records may sit in the inbox at once.
  for (int i = 0; i < 10; ++i)
    ASSERT_TRUE(m_Thread.postMessage(1, sizeof(record), &record));
  while (m_Thread.m_iHandled.load() < 10)
    Sleep(1);
  // The wait above ends at ten or more, so this check is the one that catches a record handled
  // twice.
  EXPECT_EQ(m_Thread.m_iHandled.load(), 10);
}

// Notes which sound name was asked for and which object was given back. The fields have no lock,
// so they may be read only after startSimulation or terminate has returned.
class CRecordingSoundManager : public SoundEngine::CFakeSoundManager
{
public:
  class CObject : public SoundEngine::ISoundObject
  {
  public:
    void play(SoundEngine::SOUND_TYPES, bool) override {}
    void stop(SoundEngine::SOUND_TYPES, bool) override {}
    void setLVar(SoundEngine::SOUND_VALUES, float) override {}
    void setTransform(const double*) override {}
  };

  SoundEngine::ISoundObject* getSoundObject(const char* scriptName) override
  {
    m_sRequested = scriptName;
    return &m_Object;
  }
  void releaseSoundObject(SoundEngine::ISoundObject* object) override { m_pReleased = object; }

  std::string m_sRequested;
  CObject m_Object;
  SoundEngine::ISoundObject* m_pReleased = nullptr;
};

TEST(SimulationThreadLifeTest, InterfaceSoundIsTakenAtStartAndReleasedAtTheEnd)
{
  // Declared before the thread, so it is destroyed after it and stays valid for as long as the
  // thread may use it.
  CRecordingSoundManager sound;
  CTestThread thread;
  ASSERT_TRUE(thread.startSimulation(&sound, 1.0f));
  // The object has been asked for by the time startSimulation returns, and it is held until the
  // thread ends.
  EXPECT_EQ(sound.m_sRequested, "LuaScripts\\Sound\\Interface.cfg");
  EXPECT_EQ(sound.m_pReleased, nullptr);
  thread.terminate();
  EXPECT_EQ(sound.m_pReleased, &sound.m_Object);
}

TEST(SimulationThreadReplyTest, MissionNameAndCrcAnswers)
{
  // A real file is written because the name reply carries a CRC computed from the file's content.
  const char* name = "reply_test.mission";
  std::FILE* file = std::fopen(name, "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("mission body", file);
  std::fclose(file);
  std::uint32_t crc = CCRC::CalcFileCRC(name);
  ASSERT_NE(crc, 0u);

  CTestThread thread;
  std::strcpy(thread.editMissionRecord().m_sMissionPath, name);
  // The stored CRC is set independently of the file, which tells the two replies apart: the name
  // reply sends the file's CRC, the CRC reply sends this value.
  thread.editMissionRecord().m_uMissionCrc = 0x11223344u;

  SNetBuffer* reply = thread.replyMissionName();
  std::size_t length = std::strlen(name);
  // Path, closing zero, then four CRC bytes: 18 + 1 + 4 = 23 bytes for this name.
  ASSERT_EQ(reply->m_uLength, length + 1 + 4);
  EXPECT_EQ(std::memcmp(reply->m_Data, name, length + 1), 0);
  const std::uint8_t* crcBytes = reply->m_Data + length + 1;
  // Put together with the low byte first. The last byte is widened to unsigned before the shift,
  // since an int shifted by 24 could run into the sign bit.
  EXPECT_EQ(std::uint32_t(crcBytes[0] | crcBytes[1] << 8 | crcBytes[2] << 16 | std::uint32_t(crcBytes[3]) << 24), crc);

  reply = thread.replyMissionCrc();
  ASSERT_EQ(reply->m_uLength, 4);
  // 0x11223344 with the low byte first goes out as 44 33 22 11, so checking the two ends settles
  // the byte order.
  EXPECT_EQ(reply->m_Data[0], 0x44);
  EXPECT_EQ(reply->m_Data[3], 0x11);
  std::remove(name);
}

// The thread and each of its workers carry names of their own, so that a thread list of the
// server tells them apart; the workers' names go with them.
TEST(SimulationThreadLifeTest, ThreadAndWorkersCarryNamesOfTheirOwn)
{
  // On Linux each entry of this directory is a live thread of the process, and its comm file holds
  // the thread's name. A thread that ends during the walk leaves a file that cannot be opened and
  // so counts as an empty name.
  auto names = [] {
    std::multiset<std::string> found;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
      std::ifstream comm(task.path() / "comm");
      std::string name;
      std::getline(comm, name);
      found.insert(name);
    }
    return found;
  };
  auto workers = [](const std::multiset<std::string>& found) {
    // rfind with position 0 can only match at the start, so this is a test for the prefix.
    return std::count_if(found.begin(), found.end(), [](const std::string& name) { return name.rfind("Physics ", 0) == 0; });
  };
  // Other threads of the test process may carry the same names, so the checks below compare
  // against this count and not against zero.
  const std::multiset<std::string> before = names();
  CTestThread thread;
  ASSERT_TRUE(thread.startSimulation(nullptr, 1.0f));
  const long expected = long(std::min(16u, std::max(1u, std::thread::hardware_concurrency())));
  std::multiset<std::string> running = names();
  // A worker names itself as its thread begins.
  for (int i = 0; i < 500 && (workers(running) - workers(before) < expected || !running.count("Simulation")); ++i)
  {
    Sleep(2);
    running = names();
  }
  EXPECT_EQ(running.count("Simulation"), before.count("Simulation") + 1);
  // Linux keeps 15 characters of a thread name, so this is how the class name SimulationThread
  // would look in the list.
  EXPECT_EQ(running.count("SimulationThrea"), 0u);
  // Worker names count from 1, while getWorker counts from 0.
  for (long n = 1; n <= expected; ++n)
    EXPECT_EQ(running.count("Physics " + std::to_string(n)), before.count("Physics " + std::to_string(n)) + 1) << n;
  thread.terminate();
  // Read once and without polling, so terminate has to return only after its threads are gone.
  const std::multiset<std::string> after = names();
  EXPECT_EQ(after.count("Simulation"), before.count("Simulation"));
  EXPECT_EQ(workers(after), workers(before));
}

// Tells the test when its thread body has returned.
class CEndingThread : public CSimulationThread
{
public:
  explicit CEndingThread(std::atomic<bool>& ended) : CSimulationThread(nullptr, false, true), m_pEnded(&ended) {}
  void run() override
  {
    // Read now: once the destructor has begun, this object is no longer a CEndingThread.
    std::atomic<bool>* ended = m_pEnded;
    CSimulationThread::run();
    ended->store(true);
  }

private:
  // The flag belongs to the test and outlives this object, so run can still write it while the
  // destructor waits.
  std::atomic<bool>* m_pEnded;
};

TEST(SimulationThreadLifeTest, DestroyingARunningThreadEndsIt)
{
  std::atomic<bool> ended{false};
  auto* thread = new CEndingThread(ended);
  ASSERT_TRUE(thread->startSimulation(nullptr, 1.0f));
  EXPECT_FALSE(ended.load());
  // No terminate comes before this, so the destructor itself has to stop the thread and wait for
  // it.
  delete thread;
  // The destructor returns only after the thread body has.
  EXPECT_TRUE(ended.load());
}
// The view and sound tick of a running world, as a sound manager sees it.
class CListeningSoundManager : public SoundEngine::CFakeSoundManager
{
public:
  class CObject : public SoundEngine::ISoundObject
  {
  public:
    void play(SoundEngine::SOUND_TYPES, bool) override {}
    void stop(SoundEngine::SOUND_TYPES, bool) override {}
    void setLVar(SoundEngine::SOUND_VALUES, float) override {}
    void setTransform(const double matrix[16]) override
    {
      std::lock_guard<std::mutex> lock(m_Lock);
      // Elements 12 to 14 are the fourth matrix row, the translation, which a body sets as m[3][0]
      // to m[3][2].
      m_Position = {matrix[12], matrix[13], matrix[14]};
    }
    // Guards the position, which the test polls while the simulation thread writes it. The manager
    // has a separate lock for its own fields.
    std::mutex m_Lock;
    std::vector<double> m_Position;
  };

  void setCloseObject(SoundEngine::ISoundObject* object) override
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    // Stays true once the object has been seen, whatever is passed in later ticks.
    m_bCloseSeen = m_bCloseSeen || object == &m_Object;
  }
  void setListener(const double matrix[16]) override
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    // One element is enough to recognise the 120 that the test puts into the view matrix.
    m_ListenerY = matrix[13];
  }
  void setBankValues(const char* bank, float volume, float lowPass) override
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    // Later calls replace the entry, so the test sees the last values given to each bank.
    m_Banks[bank] = {volume, lowPass};
  }

  std::mutex m_Lock;
  bool m_bCloseSeen = false;
  double m_ListenerY = 0.0;
  std::map<std::string, std::pair<float, float>> m_Banks;
  CObject m_Object;
};

// A body with a sound object and an inherited state that counts its own steps.
class CSoundBody : public CPhysicsBody
{
public:
  CSoundBody(IObjectWorld* world, SoundEngine::ISoundObject* sound) : CPhysicsBody(0x1400, 0, world, GOT_TRASH)
  {
    m_InheritedState = 1;
    // A root body: the frame makes its world matrix from this.
    m_LocalMatrix.m[3][0] = 7.0;
    m_LocalMatrix.m[3][1] = 8.0;
    m_LocalMatrix.m[3][2] = 9.0;
    setSound(sound);
  }
  // Only counts and does not move the body, so its position stays at 7, 8, 9 and can be compared
  // exactly.
  void update(double) override { ++m_UpdateCount; }
};

TEST(SimulationThreadViewTest, ViewTickPlacesBodySoundsListenerAndBanks)
{
  CListeningSoundManager sound;
  CSimulationThread thread(nullptr, false, true);
  ASSERT_TRUE(thread.startSimulation(&sound, 1.0f));
  CSoundBody body(&thread, &sound.m_Object);
  int saved = thread.beginPause();
  // Written during the pause, while the loop is idle. The same element should come back through
  // setListener.
  thread.getViewState().m_Matrix[13] = 120.0;
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(thread.getWorldMutex());
    thread.addObject(&body, false);
  }
  thread.endPause(saved);
  SMissionRecord record{};
  thread.requestLoadMission(&record);
  thread.requestStartMission();
  // The position is empty until the first setTransform, so a filled one means that the body's
  // sound has been placed at least once.
  auto placed = [&] {
    std::lock_guard<std::mutex> lock(sound.m_Object.m_Lock);
    return !sound.m_Object.m_Position.empty();
  };
  // Gives up after about 2.5 seconds. The outcome is asserted further down, once the body is
  // unregistered and the thread has ended, so a failure cannot leave the body in a live world.
  for (int round = 0; round < 500 && !placed(); ++round)
    Sleep(5);
  // Paused, a change of camera is noted by the view tick with the frame count it happened at.
  saved = thread.beginPause();
  thread.setPause(true);
  // The count is read and the camera changed within one pause, so the view tick has to note
  // exactly this number.
  const std::int32_t frames = thread.getFrameCount();
  thread.getViewState().m_iCameraKind = 3;
  thread.endPause(saved);
  bool noted = false;
  for (int round = 0; round < 500 && !noted; ++round)
  {
    Sleep(5);
    // Each look takes a short pause of its own, and the sleep between looks leaves the view tick
    // time to run.
    saved = thread.beginPause();
    noted = thread.getViewEffects()->getViewChangeCounter() == frames;
    thread.endPause(saved);
  }
  EXPECT_TRUE(noted);
  // At zero frames a counter that nobody wrote could match by chance, so the check above only
  // counts when the world has really stepped.
  EXPECT_GT(frames, 0);
  // The body is declared after the thread and so destroyed before it, which means it must leave
  // the world first.
  saved = thread.beginPause();
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(thread.getWorldMutex());
    thread.unregisterObject(&body);
  }
  thread.endPause(saved);
  thread.terminate();
  ASSERT_TRUE(placed());
  // From here on the simulation thread has ended and nothing else writes to the manager, so its
  // fields are read without their locks.
  EXPECT_EQ(sound.m_Object.m_Position, (std::vector<double>{7.0, 8.0, 9.0}));
  EXPECT_TRUE(sound.m_bCloseSeen);
  EXPECT_EQ(sound.m_ListenerY, 120.0);
  // Each pair is volume, then low pass; the cockpit bank ends at volume 0.
  EXPECT_EQ(sound.m_Banks["allsounds/all_no_pilot"], std::make_pair(1.0f, 1.0f));
  EXPECT_EQ(sound.m_Banks["allsounds/cockpit_fx"], std::make_pair(0.0f, 1.0f));
}
} // namespace
