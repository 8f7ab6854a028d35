// A dogfight client starts, levers and stops the engines of the bomber it spawned through its
// pilot's aircraft controls, as a player does, and the server's image of the bomber shows the
// propellers spinning up. The client's pilot is given the aircraft's player controller. With a
// second player, the twin's starters, running bits and rpm reach both images.
#include "MissionWorld.h"
#include "PeerProcess.h"
#include "DogfightClient.h"
#include "RedSpawn.h"

#include "RegisteredClasses.h"
#include "aircraft/object/Plane.h"
#include "interfaces/flightmodel/AECS.h"
#include "mission/GameMission.h"
#include "tests/mission/peer/ClientJoin.h"
#include "tests/support/OnThreadWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace SimulationSystem;

namespace
{
constexpr int ENGINES_BOMBER_ENTRY = 1;

// An engine as "engines" answers: its start mode, running flag, rpm and throttle lever × 1000.
struct SEngineState
{
  unsigned m_uMode = 0;
  int m_iRunning = 0;
  long m_iRPM = 0;
  long m_iThrottle = 0;
};

class PlaneEngines : public TDogfightClientTest<CMissionWorld>
{
protected:
  explicit PlaneEngines(int clients = 1) : TDogfightClientTest("Engines test server", clients) {}

  static void settle(int ms = 300) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  // A control of the client's input buffer, as its player moves it; the client's frames close the
  // step's button states in between.
  void input(const std::string& name, double value)
  {
    m_Client.send("input " + name + " " + std::to_string(value));
    EXPECT_EQ(m_Client.expect("input", 10000), "input") << name;
    settle();
  }
  void click(const std::string& name)
  {
    input(name, 1.0);
    input(name, 0.0);
  }

  std::vector<SEngineState> engines()
  {
    m_Client.send("engines");
    std::istringstream in(m_Client.expect("engines ", 10000));
    std::string word;
    int count = 0;
    in >> word >> count;
    std::vector<SEngineState> states;
    for (int i = 0; i < count; ++i)
    {
      SEngineState state;
      char colon = 0;
      in >> state.m_uMode >> colon >> state.m_iRunning >> colon >> state.m_iRPM >> colon >> state.m_iThrottle;
      states.push_back(state);
    }
    return states;
  }

  // Waits for the engines to reach a state; false with the last answer kept for the message.
  bool waitEngines(const std::function<bool(const std::vector<SEngineState>&)>& done, int ms = 30000)
  {
    return waitFor(
      [&] {
        const std::vector<SEngineState> states = engines();
        m_sLast.clear();
        for (const SEngineState& e : states)
          m_sLast += " " + std::to_string(e.m_uMode) + ":" + std::to_string(e.m_iRunning) + ":" +
                     std::to_string(e.m_iRPM) + ":" + std::to_string(e.m_iThrottle);
        return states.size() == 2 && done(states);
      },
      ms);
  }

  // The server's image of the client's bomber: its propellers' rpm, 0 without an image.
  double imageRPM(int engine)
  {
    double rpm = 0.0;
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* plane = dynamic_cast<CPlane*>(body);
            plane && plane->isNetworkReplica() && (plane->getId() & 0x3FF) == m_iIndex)
          rpm = std::abs(plane->getNetImageAirscrewRPM(engine));
    });
    return rpm;
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
  std::string m_sLast;
};

// A second player's machine besides, and the twin offered first on the red field.
class PlaneEngineImages : public PlaneEngines
{
protected:
  PlaneEngineImages() : PlaneEngines(2) { offerOnRedField("twin_a.txt"); }

  // The engine commands of the client's aircraft as an image holds them: the 2002 word and the
  // rpm of 2006 and 2007.
  struct SImageEngines
  {
    long m_iWord = -1;
    long m_RPM[2] = {};
  };
  SImageEngines serverImage()
  {
    SImageEngines seen;
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* plane = dynamic_cast<CPlane*>(body);
            plane && plane->isNetworkReplica() && (plane->getId() & 0x3FF) == m_iIndex)
        {
          std::int32_t word = -1;
          if (plane->getCommandValue(NET_CMD_ENGINES, &word))
            seen.m_iWord = word;
          for (int k = 0; k < 2; ++k)
          {
            float rpm = 0.0f;
            plane->getCommand(NET_CMD_RPM + k, &rpm);
            seen.m_RPM[k] = std::lround(rpm);
          }
        }
    });
    return seen;
  }
  // The state word (2001) of the client's aircraft as the server's image and the second player's
  // hold it, -1 before it arrived.
  long serverState()
  {
    long seen = -1;
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* plane = dynamic_cast<CPlane*>(body);
            plane && plane->isNetworkReplica() && (plane->getId() & 0x3FF) == m_iIndex)
        {
          std::int32_t word = -1;
          if (plane->getCommandValue(CPlane::CMD_ENGINE_STATE, &word))
            seen = word;
        }
    });
    return seen;
  }
  long secondState()
  {
    long seen = -1;
    m_Second.send("netstate");
    std::istringstream in(m_Second.expect("netstate", 10000));
    std::string item;
    in >> item;
    while (in >> item)
    {
      int index = -1;
      long word = -1;
      if (std::sscanf(item.c_str(), "%d:%ld", &index, &word) == 2 && index == m_iIndex)
        seen = word;
    }
    return seen;
  }
  // The cockpit clock's hands that the server's mission time gives (× 255 as the command's bytes
  // keep them): the hour hand over twelve hours, the minute hand over the hour.
  struct SClock
  {
    long m_iHour = -1, m_iMinute = -1;
  };
  SClock missionClock()
  {
    SClock clock;
    m_World.onThread([&] {
      if (const CGameMission* mission = m_World.getMission())
      {
        const double minute = (mission->getMinute() + mission->getSecond() / 60.0) / 60.0;
        const double hour = std::fmod((mission->getHour() + minute) / 12.0, 1.0);
        clock = {std::lround(hour * 255.0), std::lround(minute * 255.0)};
      }
    });
    return clock;
  }
  // An integer command of the client's aircraft as the server's image holds it, -1 when absent.
  long serverWord(std::int32_t id)
  {
    long seen = -1;
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* plane = dynamic_cast<CPlane*>(body);
            plane && plane->isNetworkReplica() && (plane->getId() & 0x3FF) == m_iIndex)
        {
          std::int32_t word = 0;
          if (plane->getCommandValue(id, &word))
            seen = long(std::uint32_t(word));
        }
    });
    return seen;
  }
  long secondWord(std::int32_t id)
  {
    long seen = -1;
    m_Second.send("networds " + std::to_string(id));
    std::istringstream in(m_Second.expect("networds", 10000));
    std::string item;
    in >> item;
    while (in >> item)
    {
      int index = -1;
      char plane[64] = {};
      char word[16] = {};
      if (std::sscanf(item.c_str(), "%d:%63[^:]:%15s", &index, plane, word) == 3 && index == m_iIndex && word[0] != '-')
        seen = std::atol(word);
    }
    return seen;
  }
  SImageEngines secondImage()
  {
    SImageEngines seen;
    m_Second.send("netengines");
    std::istringstream in(m_Second.expect("netengines", 10000));
    std::string item;
    in >> item;
    while (in >> item)
    {
      int index = -1;
      SImageEngines entry;
      if (std::sscanf(item.c_str(), "%d:%ld:%ld:%ld", &index, &entry.m_iWord, &entry.m_RPM[0], &entry.m_RPM[1]) == 4 &&
          index == m_iIndex)
        seen = entry;
    }
    return seen;
  }
};

bool running(const SEngineState& engine)
{
  return engine.m_iRunning != 0 && engine.m_uMode == TVK::CAECS::START_MODE_OFF;
}

bool stopped(const SEngineState& engine)
{
  return engine.m_iRunning == 0 || engine.m_uMode >= TVK::CAECS::STOP_MODE_SHUTDOWN;
}

// Engine 2 alone selected starts alone; with both selected and engine 2 on its own lever, engine 1
// started by its own switch takes over engine 2's lever as it catches; the common throttle then
// moves both, and engine 1's switch stops it alone.
TEST_F(PlaneEngines, AClientStartsLeversAndStopsTheBombersEnginesThroughItsControls)
{
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client, ENGINES_BOMBER_ENTRY));
  ASSERT_EQ(m_Client.expect("craft", 10000), "craft");
  m_Client.send("park");
  ASSERT_EQ(m_Client.expect("park", 10000), "park");
  ASSERT_TRUE(waitEngines([](const auto& e) { return stopped(e[0]) && stopped(e[1]); })) << "parked cold:" << m_sLast;

  click("Select_Engine_2");
  click("All_Engines_Switch");
  ASSERT_TRUE(waitEngines([](const auto& e) { return running(e[1]); })) << "engine 2 starts:" << m_sLast;
  std::vector<SEngineState> states = engines();
  EXPECT_EQ(states[0].m_uMode, 0u);
  EXPECT_EQ(states[0].m_iRunning, 0) << "engine 1 stays off";

  // Both selected, the engines follow the common lever; engine 2's own throttle then takes it over
  // at its first move and sets it at the next.
  click("Select_All_Engines");
  input("RPC_ENGINE_2_THROTTLE", 0.3);
  input("RPC_ENGINE_2_THROTTLE", 0.6);
  ASSERT_TRUE(waitEngines([](const auto& e) { return std::labs(e[1].m_iThrottle - 600) <= 2; }, 5000)) << m_sLast;
  EXPECT_EQ(engines()[0].m_iThrottle, 0) << "engine 1 stays at the common lever";

  click("Engine_1_Switch");
  ASSERT_TRUE(waitEngines([](const auto& e) { return running(e[0]); })) << "engine 1 starts:" << m_sLast;
  ASSERT_TRUE(waitEngines([](const auto& e) { return std::labs(e[0].m_iThrottle - 600) <= 2; }, 5000))
    << "engine 1 takes over the running engine's lever:" << m_sLast;
  const double rpmBefore[2] = {imageRPM(1), imageRPM(2)};

  input("RPC_ALL_ENGINES_THROTTLES", 1.0);
  ASSERT_TRUE(waitEngines([](const auto& e) { return e[0].m_iThrottle >= 995 && e[1].m_iThrottle >= 995; }, 5000))
    << "the common lever moves both engines:" << m_sLast;
  // Engine 1 at idle rises by far; engine 2, near its most at 0.6 (and at it, once it had time to
  // spin up), does not fall.
  EXPECT_TRUE(waitFor([&] { return imageRPM(1) > rpmBefore[0] + 1000.0 && imageRPM(2) >= rpmBefore[1] - 1.0; }, 20000))
    << "the server's image: " << rpmBefore[0] << " " << rpmBefore[1] << " then " << imageRPM(1) << " " << imageRPM(2);

  click("Engine_1_Switch");
  ASSERT_TRUE(waitEngines([](const auto& e) { return stopped(e[0]); }, 10000)) << "engine 1 stops:" << m_sLast;
  states = engines();
  EXPECT_TRUE(running(states[1])) << "engine 2 runs on";
}

// Started by its player, the twin's engines show in the server's image and in the second player's:
// the starter bits (2002 bits 0 and 1) while they turn, then the running bits (6 and 7) with the
// engines' rpm (2006, 2007); stopped, the running bits clear.
TEST_F(PlaneEngineImages, TheServerAndAnotherPlayerSeeTheTwinsStartersRunningBitsAndRpm)
{
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
  ASSERT_EQ(m_Client.expect("craft", 10000), "craft");
  m_Client.send("park");
  ASSERT_EQ(m_Client.expect("park", 10000), "park");
  ASSERT_TRUE(waitEngines([](const auto& e) { return stopped(e[0]) && stopped(e[1]); })) << "parked cold:" << m_sLast;
  // The images follow the parking a few packets later.
  const auto cold = [](const SImageEngines& seen) { return seen.m_iWord >= 0 && (seen.m_iWord & 0xC3) == 0; };
  ASSERT_TRUE(waitFor([&] { return cold(serverImage()) && cold(secondImage()); }, 20000))
    << "parked images: " << serverImage().m_iWord << " " << secondImage().m_iWord;

  // Both engines are selected from the start.
  click("All_Engines_Switch");
  bool starterOnServer = false, starterOnSecond = false;
  const auto started = [&] {
    const SImageEngines server = serverImage(), second = secondImage();
    starterOnServer = starterOnServer || (server.m_iWord & 0x3) != 0;
    starterOnSecond = starterOnSecond || (second.m_iWord & 0x3) != 0;
    const auto runs = [](const SImageEngines& seen) {
      return (seen.m_iWord & 0xC0) == 0xC0 && seen.m_RPM[0] >= 300 && seen.m_RPM[1] >= 300;
    };
    return runs(server) && runs(second);
  };
  EXPECT_TRUE(waitFor(started, 40000)) << "running bits and rpm: " << serverImage().m_iWord << " "
                                        << secondImage().m_iWord;
  EXPECT_TRUE(starterOnServer) << "the server's image saw the starters";
  EXPECT_TRUE(starterOnSecond) << "the second player's image saw the starters";
  ASSERT_TRUE(waitEngines([](const auto& e) { return running(e[0]) && running(e[1]); })) << m_sLast;

  click("All_Engines_Switch");
  EXPECT_TRUE(waitFor([&] { return (serverImage().m_iWord & 0xC0) == 0 && (secondImage().m_iWord & 0xC0) == 0; }, 20000))
    << "stopped: " << serverImage().m_iWord << " " << secondImage().m_iWord;
}

// The twin's state word as both images hold it: parked, its canopy closed (0x400) and no wheel
// rolling; the pilot opens the canopy (0x200 once fully open); engines at full throttle roll it
// down the field, each of its three wheels rolling (bits 1..3; bit 4 is a fourth wheel's). The
// wheel bits are gathered over the run: at full throttle the twin soon lifts its nose wheel, and a
// loaded machine may poll too seldom to catch all three in one word.
TEST_F(PlaneEngineImages, TheServerAndAnotherPlayerSeeTheTwinsCanopyOpenAndItsWheelsRoll)
{
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
  ASSERT_EQ(m_Client.expect("craft", 10000), "craft");
  m_Client.send("park");
  ASSERT_EQ(m_Client.expect("park", 10000), "park");
  const auto both = [&](const std::function<bool(long)>& seen) { return seen(serverState()) && seen(secondState()); };
  ASSERT_TRUE(waitFor([&] { return both([](long w) { return w >= 0 && (w & 0x600) == 0x400 && (w & 0x1E) == 0; }); },
                      20000))
    << "parked: " << serverState() << " " << secondState();

  m_Client.send("canopy");
  ASSERT_NE(m_Client.expect("canopy", 10000), "noplane");
  EXPECT_TRUE(waitFor([&] { return both([](long w) { return (w & 0x600) == 0x200; }); }, 30000))
    << "canopy open: " << serverState() << " " << secondState();

  click("All_Engines_Switch");
  ASSERT_TRUE(waitEngines([](const auto& e) { return running(e[0]) && running(e[1]); }, 40000)) << m_sLast;
  // The engine that catches last takes over the mean lever of the one already running, which puts
  // the common lever back where that one stands: a push in the steps before is taken back, so the
  // player pushes again until both levers follow.
  input("RPC_ALL_ENGINES_THROTTLES", 1.0);
  ASSERT_TRUE(waitEngines(
    [&](const auto& e) {
      if (e[0].m_iThrottle >= 990 && e[1].m_iThrottle >= 990)
        return true;
      input("RPC_ALL_ENGINES_THROTTLES", 1.0);
      return false;
    },
    20000))
    << "full throttle:" << m_sLast;
  long rolledOnServer = 0, rolledOnSecond = 0;
  EXPECT_TRUE(waitFor(
    [&] {
      rolledOnServer |= std::max(serverState(), 0L) & 0x1E;
      rolledOnSecond |= std::max(secondState(), 0L) & 0x1E;
      return (rolledOnServer & 0xE) == 0xE && (rolledOnSecond & 0xE) == 0xE;
    },
    40000))
    << "rolled: " << rolledOnServer << " " << rolledOnSecond;
}
// The twin's data sends its cockpit clock now and then: the server's image and the second player's
// hold command 28400 with the hour hand in byte 0 and the minute hand in byte 1 as the mission's time
// gives them. The check waits until the minute hand has left 0 (the mission starts at noon, when a
// never-written word would also read 0).
TEST_F(PlaneEngineImages, TheServerAndAnotherPlayerSeeTheTwinsCockpitClock)
{
  constexpr std::int32_t CLOCK = 28400;
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
  ASSERT_EQ(m_Client.expect("craft", 10000), "craft");
  const auto shows = [](long word, const SClock& clock) {
    return word >= 0 && std::labs((word & 0xFF) - clock.m_iHour) <= 1 && std::labs(((word >> 8) & 0xFF) - clock.m_iMinute) <= 1;
  };
  SClock clock;
  long onServer = -1, onSecond = -1;
  EXPECT_TRUE(waitFor(
    [&] {
      clock = missionClock();
      onServer = serverWord(CLOCK);
      onSecond = secondWord(CLOCK);
      return clock.m_iMinute >= 2 && shows(onServer, clock) && shows(onSecond, clock);
    },
    60000))
    << "clock " << clock.m_iHour << ":" << clock.m_iMinute << ", server's image " << onServer << ", second player's "
    << onSecond;
}
} // namespace
