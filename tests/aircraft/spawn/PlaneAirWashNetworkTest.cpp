// Over loopback a client spawns the shipped twin and runs its engines on the airfield: the
// client's world holds the two air washes of its engines on the ground under them, shown while the
// engines run and showing nothing once they stop; the server's image of the twin holds the leak
// and fire entries of its fuel system's tanks; nothing of radiators, air wash or tanks is reported.
#include "DogfightClient.h"
#include "MissionWorld.h"
#include "PeerProcess.h"
#include "RedSpawn.h"

#include "aircraft/object/Plane.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace SimulationSystem;

namespace
{
// An air wash as "washes" answers.
struct SWash
{
  int m_iAlpha = -1;
  unsigned m_uKind = 0;
  int m_iReleased = -1;
  int m_iEngine = -1;
  long m_lHeight = -1;
};

std::vector<SWash> askWashes(CPeerProcess& client)
{
  client.send("washes");
  std::istringstream in(client.expect("washes ", 10000));
  std::string word;
  int count = 0;
  in >> word >> count;
  std::vector<SWash> washes;
  for (int i = 0; i < count; ++i)
  {
    SWash w;
    char colon = 0;
    in >> w.m_iAlpha >> colon >> w.m_uKind >> colon >> w.m_iReleased >> colon >> w.m_iEngine >> colon >> w.m_lHeight;
    washes.push_back(w);
  }
  return washes;
}

std::string text(const std::vector<SWash>& washes)
{
  std::string out;
  for (const SWash& w : washes)
    out += " " + std::to_string(w.m_iAlpha) + ":" + std::to_string(w.m_uKind) + ":" + std::to_string(w.m_iReleased) +
           ":" + std::to_string(w.m_iEngine) + ":" + std::to_string(w.m_lHeight);
  return out;
}

// Both engines' washes, held, on the ground under their discs, each alpha passing the test.
template <class TAlpha>
bool underBothEngines(const std::vector<SWash>& washes, TAlpha alpha)
{
  int engines = 0;
  for (const SWash& w : washes)
    if (w.m_iReleased == 0 && w.m_uKind == 0xC512 && std::labs(w.m_lHeight) <= 5 && alpha(w.m_iAlpha))
      engines |= w.m_iEngine == 1 ? 1 : w.m_iEngine == 2 ? 2 : 0;
  return engines == 3;
}
} // namespace

class PlaneAirWashNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  PlaneAirWashNetwork() : TDogfightClientTest("Air wash test server") { offerOnRedField("twin_a.txt"); }

  void input(const std::string& name, double value)
  {
    m_Client.send("input " + name + " " + std::to_string(value));
    EXPECT_EQ(m_Client.expect("input", 10000), "input") << name;
    // The client's frames close the step's button states in between.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }

  void click(const std::string& name)
  {
    input(name, 1.0);
    input(name, 0.0);
  }

  // The client's engines as "engines" answers: each running flag, "1 1" when both run.
  std::string engineStates()
  {
    m_Client.send("engines");
    std::istringstream in(m_Client.expect("engines ", 10000));
    std::string word, states;
    int count = 0;
    in >> word >> count;
    for (int i = 0; i < count; ++i)
    {
      unsigned mode = 0;
      int running = 0;
      long rpm = 0, throttle = 0;
      char colon = 0;
      in >> mode >> colon >> running >> colon >> rpm >> colon >> throttle;
      states += (states.empty() ? "" : " ") + std::to_string(running);
    }
    return states;
  }

  // The server's image of the client's twin: its tank effect entries by argument, as kind and
  // ordinal.
  std::map<int, std::pair<int, int>> imageTankEffects()
  {
    std::map<int, std::pair<int, int>> entries;
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* plane = dynamic_cast<CPlane*>(body);
            plane && plane->isNetworkReplica() && (plane->getId() & 0x3FF) == m_iIndex)
          for (const auto& [argument, effect] : plane->getTankEffects())
            entries[argument] = {effect.m_iKind, effect.m_iOrdinal};
    });
    return entries;
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};

TEST_F(PlaneAirWashNetwork, TheTwinsEnginesRaiseTwoWashesOnTheAirfieldUntilTheyStop)
{
  TVK::CDebugInfo::clearReports();
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
  ASSERT_EQ(m_Client.expect("craft", 10000), "craft");
  m_Client.send("park");
  ASSERT_EQ(m_Client.expect("park", 10000), "park");
  ASSERT_TRUE(waitFor([&] { return engineStates() == "0 0"; }, 30000)) << "parked cold: " << engineStates();
  click("All_Engines_Switch");
  ASSERT_TRUE(waitFor([&] { return engineStates() == "1 1"; }, 30000)) << "both engines start: " << engineStates();

  // The client's world may hold the washes of other aircraft's images too: one lies under each
  // of its own twin's engines.
  std::vector<SWash> washes;
  ASSERT_TRUE(waitFor([&] { return underBothEngines(washes = askWashes(m_Client), [](int a) { return a >= 12; }); },
                      20000))
    << text(washes);
  EXPECT_EQ(std::count_if(washes.begin(), washes.end(), [](const SWash& w) { return w.m_iEngine != 0; }), 2)
    << text(washes);

  // The server's image keeps the leak and fire entries of both tanks.
  const std::map<int, std::pair<int, int>> expected = {
    {50600, {1, 0}}, {50601, {2, 0}}, {50602, {1, 1}}, {50603, {2, 1}}};
  std::map<int, std::pair<int, int>> entries;
  EXPECT_TRUE(waitFor([&] { return (entries = imageTankEffects()) == expected; }, 20000)) << entries.size();

  // Both engines off: once the airscrews have run down the washes show nothing.
  click("Engine_1_Switch");
  click("Engine_2_Switch");
  ASSERT_TRUE(waitFor([&] { return engineStates() == "0 0"; }, 30000)) << "both engines stop: " << engineStates();
  EXPECT_TRUE(waitFor([&] { return underBothEngines(washes = askWashes(m_Client), [](int a) { return a == 0; }); },
                      60000))
    << text(washes);

  for (const TVK::CDebugInfo::SReport& report : TVK::CDebugInfo::getReports())
    EXPECT_TRUE(report.m_sMethod.find("Radiators") == std::string::npos &&
                report.m_sMethod.find("AirWash") == std::string::npos &&
                report.m_sMethod.find("TrailsEffects") == std::string::npos &&
                report.m_sMethod.find("Tank") == std::string::npos)
      << report.m_sMethod << ": " << report.m_sText;
}
