// Over loopback a client spawns the shipped bomber: its flight model feeds both engines from the
// pipeline fuel system of its configuration, whose tanks empty as they burn. A copy with one
// misspelt tank variable reports it under the tank's block, closes the pipeline and flies on the
// classic fuel system with its tank slots. The bomber's fuel gauge follows its tank's quantity sensor;
// a copy whose gauge indicator lacks its range reports it and spawns without that indicator.
#include "DogfightClient.h"
#include "MissionWorld.h"
#include "PeerProcess.h"
#include "RedSpawn.h"

#include "interfaces/flightmodel/DebugInfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
constexpr int FUEL_BOMBER_ENTRY = 1;

// What "fuel" answers.
struct SFuel
{
  int m_iPipeline = -1;
  long m_lQuantity = 0;
  int m_iFed[2] = {-1, -1};
  int m_iSlotPart = -2;
};

SFuel askFuel(CPeerProcess& client)
{
  SFuel f;
  client.send("fuel");
  const std::string line = client.expect("fuel ", 10000);
  std::sscanf(line.c_str(), "fuel %d %ld %d %d %d", &f.m_iPipeline, &f.m_lQuantity, &f.m_iFed[0], &f.m_iFed[1],
              &f.m_iSlotPart);
  return f;
}

std::vector<std::string> askFuelReports(CPeerProcess& client)
{
  client.send("fuelreports");
  std::vector<std::string> reports;
  for (std::string line; (line = client.expect("fuel", 10000)) != "fuelreports end" && !line.empty();)
    reports.push_back(line);
  return reports;
}

// What "gauge" answers for the bomber's fuel gauge on its left inner tank.
struct SGauge
{
  long m_lValue = -1;
  int m_iArgument = -1;
  long m_lQuantity = -1;
};

SGauge askGauge(CPeerProcess& client)
{
  SGauge g;
  client.send("gauge 10 2 1");
  const std::string line = client.expect("gauge ", 10000);
  std::sscanf(line.c_str(), "gauge %ld %d %ld", &g.m_lValue, &g.m_iArgument, &g.m_lQuantity);
  return g;
}

// Spawns the client's aircraft from the red field's entry and starts it again in the air.
void spawnInTheAir(TOnThreadWorld<CMissionWorld>& world, CPeerProcess& client, int entry)
{
  ASSERT_TRUE(requestRedSpawn(world, client, entry));
  ASSERT_EQ(client.expect("craft", 10000), "craft");
  client.send("airstart 1500");
  ASSERT_EQ(client.expect("airstart", 10000), "airstart");
}

// The fuel falls below what it was.
void expectBurning(CPeerProcess& client, const SFuel& before)
{
  SFuel now;
  EXPECT_TRUE(waitFor([&] { return (now = askFuel(client)).m_lQuantity < before.m_lQuantity - 50; }, 20000))
    << before.m_lQuantity << " then " << now.m_lQuantity;
}
} // namespace

class PlaneFuelSystemNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  PlaneFuelSystemNetwork() : TDogfightClientTest("Fuel system test server") {}

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};

TEST_F(PlaneFuelSystemNetwork, AClientsBomberFeedsItsEnginesFromThePipelineAndEmptiesItsTanks)
{
  TVK::CDebugInfo::clearReports();
  spawnInTheAir(m_World, m_Client, FUEL_BOMBER_ENTRY);
  const SFuel start = askFuel(m_Client);
  EXPECT_EQ(start.m_iPipeline, 1);
  EXPECT_GT(start.m_lQuantity, 1900000);
  EXPECT_LE(start.m_lQuantity, 2000000);
  EXPECT_EQ(start.m_iFed[0], 1);
  EXPECT_EQ(start.m_iFed[1], 1);
  // The pipeline took the classic tanks.
  EXPECT_EQ(start.m_iSlotPart, -1);
  expectBurning(m_Client, start);
  EXPECT_TRUE(askFuelReports(m_Client).empty());

  // The needle shows the tank's litres over its 0..600 l and falls with them.
  const SGauge full = askGauge(m_Client);
  EXPECT_EQ(full.m_iArgument, 141);
  EXPECT_GT(full.m_lQuantity, 0);
  EXPECT_NEAR(double(full.m_lValue), double(full.m_lQuantity) / 600.0, 2.0);
  SGauge later;
  EXPECT_TRUE(waitFor([&] { return (later = askGauge(m_Client)).m_lQuantity < full.m_lQuantity - 600; }, 30000))
    << full.m_lQuantity << " then " << later.m_lQuantity;
  EXPECT_LT(later.m_lValue, full.m_lValue);
  EXPECT_NEAR(double(later.m_lValue), double(later.m_lQuantity) / 600.0, 2.0);
  // Nor did the server's image of it report its set-up.
  for (const TVK::CDebugInfo::SReport& report : TVK::CDebugInfo::getReports())
    EXPECT_TRUE(report.m_sText.find("[COCKPIT]") == std::string::npos &&
                report.m_sText.find("[FUEL_SYSTEM]") == std::string::npos)
      << report.m_sText;
}

// The red field offers a copy of the bomber with one text replaced.
class CBomberCopyTest : public TDogfightClientTest<CMissionWorld>
{
protected:
  CBomberCopyTest(const char* from, const char* to) : TDogfightClientTest("Fuel system fault test server")
  {
    std::ifstream in("LuaScripts/WorldObjects/Planes/bomber_a.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
      text.replace(at, std::string(from).size(), to);
    std::ofstream("LuaScripts/WorldObjects/Planes/bomber_c.txt") << text;
    offerOnRedField("bomber_c.txt");
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};

// Its first tank misspells "FireRate".
class PlaneFuelSystemMisspeltNetwork : public CBomberCopyTest
{
protected:
  PlaneFuelSystemMisspeltNetwork() : CBomberCopyTest("FireRate = 0.6\n", "FireRat = 0.6\n") {}
};

// Its fuel gauge's indicator has no range.
class PlaneGaugeWithoutRangeNetwork : public CBomberCopyTest
{
protected:
  PlaneGaugeWithoutRangeNetwork() : CBomberCopyTest("[INDICATOR 2]\nRange = 0, 600\n", "[INDICATOR 2]\n") {}
};

TEST_F(PlaneGaugeWithoutRangeNetwork, AGaugeIndicatorWithoutRangeIsReportedAndTheBomberSpawns)
{
  spawnInTheAir(m_World, m_Client, 0);
  const std::vector<std::string> reports = askFuelReports(m_Client);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_NE(reports[0].find("fuelreport 17 "), std::string::npos) << reports[0];
  EXPECT_NE(reports[0].find("bomber_c.txt\"||Block [COCKPIT]->[INSTRUMENT=10]->[INDICATOR=2]:||"
                            "The number of variables \"Range\" is not equal to 1!"),
            std::string::npos)
    << reports[0];
  EXPECT_NE(reports[1].find("Block [COCKPIT]||Cockpit is not initialized!"), std::string::npos) << reports[1];
  EXPECT_EQ(askFuel(m_Client).m_iPipeline, 1);
  // The lamp is there, the needle is not.
  m_Client.send("gauge 10 1 1");
  EXPECT_NE(m_Client.expect("gauge ", 10000), "gauge none");
  EXPECT_EQ(askGauge(m_Client).m_lValue, -1);
}

TEST_F(PlaneFuelSystemMisspeltNetwork, AMisspeltTankVariableLeavesTheBomberOnItsClassicSystem)
{
  spawnInTheAir(m_World, m_Client, 0);
  const std::vector<std::string> reports = askFuelReports(m_Client);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_NE(reports[0].find("fuelreport 19 File name:|\""), std::string::npos) << reports[0];
  EXPECT_NE(reports[0].find("bomber_c.txt\"||Block [FUEL_SYSTEM]->[TANK=1]:||Unknown variable #5 found!|"
                            "Variable name: \"FireRat\""),
            std::string::npos)
    << reports[0];
  EXPECT_NE(reports[1].find("fuelreport 12 "), std::string::npos) << reports[1];
  EXPECT_NE(reports[1].find("bomber_c.txt\"||Block [FUEL_SYSTEM]:||Fuel System is not initialized!"), std::string::npos)
    << reports[1];

  const SFuel start = askFuel(m_Client);
  EXPECT_EQ(start.m_iPipeline, 0);
  EXPECT_EQ(start.m_iSlotPart, 0);
  expectBurning(m_Client, start);
}
