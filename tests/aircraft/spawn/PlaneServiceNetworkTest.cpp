// Service on the home field over loopback: a client's fighter, parked cold on the red field after
// a sortie (tanks at half, a round fired, engine 1 worn), is offered rearming, refuelling and
// repair by the field; repair runs at once, refuelling and rearming when the pilot asks for them,
// until all three are done. Starting the engine stops the service. The fighter's service keys are
// shortened in the test's copy of the data so that the test takes seconds; the example's 2 m/s
// ground wind is left as it is.
#include "DogfightClient.h"
#include "MissionWorld.h"
#include "PeerProcess.h"
#include "RedSpawn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace
{
constexpr const char* FIGHTER = "LuaScripts/WorldObjects/Planes/fighter_a.txt";

// The client's "service" answer.
struct SService
{
  int m_iRefuel = -1, m_iRearm = -1, m_iRepair = -1;
  unsigned m_uWord = 0;
  int m_iRefuelAsked = 0, m_iRearmAsked = 0, m_iFuelNeeded = 0, m_iGunsNeeding = 0, m_iGunsServiced = 0;
  int m_iRepairNeeded = 0;
  long m_iEngineLife = -1;
};

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

class PlaneServiceNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  PlaneServiceNetwork() : TDogfightClientTest("Service test server")
  {
    std::ifstream in(FIGHTER);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    replaceAll(text, "ReFuelFlow = 2.5", "ReFuelFlow = 200");
    replaceAll(text, "RepairTime = 280", "RepairTime = 28");
    replaceAll(text, "ReArmTime = 25", "ReArmTime = 8");
    std::ofstream(FIGHTER) << text;
  }

  SService service()
  {
    m_Client.send("service");
    const std::string line = m_Client.expect("service ", 10000);
    SService s;
    std::sscanf(line.c_str(), "service %d %d %d %x %d %d %d %d %d %d %ld", &s.m_iRefuel, &s.m_iRearm, &s.m_iRepair,
                &s.m_uWord, &s.m_iRefuelAsked, &s.m_iRearmAsked, &s.m_iFuelNeeded, &s.m_iGunsNeeding,
                &s.m_iGunsServiced, &s.m_iRepairNeeded, &s.m_iEngineLife);
    m_sLast = line;
    return s;
  }
  void click(const std::string& name)
  {
    for (const double value : {1.0, 0.0})
    {
      m_Client.send("input " + name + " " + std::to_string(value));
      EXPECT_EQ(m_Client.expect("input", 10000), "input") << name;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  }
  std::string engines()
  {
    m_Client.send("engines");
    return m_Client.expect("engines ", 10000);
  }
  void sortie()
  {
    m_Client.send("sortie");
    ASSERT_EQ(m_Client.expect("sortie", 10000), "sortie");
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
  std::string m_sLast;
};

TEST_F(PlaneServiceNetwork, TheHomeFieldRefuelsRearmsAndRepairsAParkedFighter)
{
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
  ASSERT_EQ(m_Client.expect("craft", 10000), "craft");
  m_Client.send("park");
  ASSERT_EQ(m_Client.expect("park", 10000), "park");
  // Five seconds on the ground before the aircraft looks for service; a whole cold fighter is
  // only warmed.
  ASSERT_TRUE(waitFor([&] { return service().m_uWord == 0x11100u; }, 20000)) << m_sLast;
  ASSERT_TRUE(waitFor([&] { return service().m_iRepair == 4; }, 30000)) << m_sLast << " " << engines();
  // Warmed, the standing engine stays warm: the repair does not start over.
  for (int i = 0; i < 5; ++i)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(service().m_iRepair, 4) << m_sLast;
  }
  sortie();
  SService s;
  ASSERT_TRUE(waitFor([&] { s = service(); return s.m_iRepair == 3; }, 5000)) << m_sLast;
  EXPECT_EQ(s.m_iRefuel, 2) << m_sLast;
  EXPECT_EQ(s.m_iRearm, 2) << m_sLast;
  EXPECT_EQ(s.m_iFuelNeeded, 1);
  EXPECT_EQ(s.m_iGunsNeeding, 1);

  click("Toggle_Refuel");
  click("Toggle_Rearm");
  ASSERT_TRUE(waitFor([&] { s = service(); return s.m_iRefuel == 4 && s.m_iRearm == 4 && s.m_iRepair == 4; }, 30000))
    << m_sLast;
  EXPECT_EQ(s.m_iFuelNeeded, 0);
  EXPECT_EQ(s.m_iGunsNeeding, 0);
  EXPECT_EQ(s.m_iGunsServiced, 0);
  // The engine is whole as far as repair goes.
  EXPECT_GE(s.m_iEngineLife, 999);
  EXPECT_EQ(s.m_iRefuelAsked, 0) << "a finished service drops its request";
  for (int i = 0; i < 5; ++i)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    s = service();
    EXPECT_TRUE(s.m_iRefuel == 4 && s.m_iRearm == 4 && s.m_iRepair == 4) << m_sLast;
  }

  // Another sortie; the service starts and the engine started mid-service stops all of it.
  sortie();
  ASSERT_TRUE(waitFor([&] { return service().m_iRearm == 2; }, 5000)) << m_sLast;
  click("Toggle_Rearm");
  ASSERT_TRUE(waitFor([&] { s = service(); return s.m_iRearm == 3 && s.m_iGunsServiced == 1; }, 5000)) << m_sLast;
  click("All_Engines_Switch");
  ASSERT_TRUE(waitFor([&] { s = service(); return s.m_iRearm == 1; }, 20000)) << m_sLast;
  EXPECT_EQ(s.m_iRefuel, 1);
  EXPECT_EQ(s.m_iRepair, 1);
  EXPECT_EQ(s.m_iRearmAsked, 0);
  EXPECT_EQ(s.m_iGunsServiced, 0) << "the gun in service is free to fire again";
  EXPECT_EQ(s.m_iGunsNeeding, 1);
}
} // namespace
