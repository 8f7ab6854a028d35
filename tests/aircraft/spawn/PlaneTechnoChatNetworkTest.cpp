// A dogfight client flying the fighter it spawned reads its own aircraft's technical chat: starting
// the engine, moving the throttle and working the gear show as items 24, 352 and 470, in that
// order, on the client's console.
#include "DogfightClient.h"
#include "RedSpawn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace SimulationSystem;

namespace
{
struct SChatLine
{
  int m_iCode = 0;
  double m_dValue = 0.0;
};

class PlaneTechnoChat : public TDogfightClientTest<CMissionWorld>
{
protected:
  PlaneTechnoChat() : TDogfightClientTest("Technical chat test server") {}

  static void settle(int ms = 300) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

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
  void place(const std::string& command)
  {
    m_Client.send(command);
    const std::string verb = command.substr(0, command.find(' '));
    EXPECT_EQ(m_Client.expect(verb, 10000), verb) << command;
  }
  // The items the client printed since the last look, added to m_Lines.
  void read()
  {
    m_Client.send("technochat");
    for (;;)
    {
      const std::string line = m_Client.expect("technochat", 10000);
      if (line.empty() || line == "technochat end")
        return;
      std::istringstream in(line);
      std::string word;
      SChatLine item;
      in >> word >> item.m_iCode >> item.m_dValue;
      m_Lines.push_back(item);
    }
  }
  // The index of the first item of the code from first on, or −1.
  int indexOf(int code, std::size_t first = 0) const
  {
    for (std::size_t i = first; i < m_Lines.size(); ++i)
      if (m_Lines[i].m_iCode == code)
        return int(i);
    return -1;
  }
  bool waitItem(int code, int ms = 20000)
  {
    return waitFor(
      [&]
      {
        read();
        return indexOf(code, m_uFrom) >= 0;
      },
      ms);
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
  std::vector<SChatLine> m_Lines;
  std::size_t m_uFrom = 0;
};
} // namespace

TEST_F(PlaneTechnoChat, StartingTheEngineTheThrottleAndTheGearPrintTheirItemsInOrder)
{
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
  ASSERT_EQ(m_Client.expect("craft", 10000), "craft");
  ASSERT_TRUE(waitFor([&] { return ownPlane(m_Client) != -1; }, 10000));
  place("park");
  settle(1000);
  read();
  const std::size_t start = m_Lines.size();
  m_uFrom = start;

  click("All_Engines_Switch");
  ASSERT_TRUE(waitItem(24)) << "no engine command item";
  EXPECT_EQ(m_Lines[std::size_t(indexOf(24, m_uFrom))].m_dValue, 1.0);
  input("RPC_ALL_ENGINES_THROTTLES", 0.8);
  ASSERT_TRUE(waitItem(352)) << "no throttle item";
  EXPECT_GT(indexOf(352, m_uFrom), indexOf(24, m_uFrom));
  // Started again in the air the gear is up; lowered, it reports its way down.
  place("airstart 1500");
  settle(1000);
  read();
  const std::size_t lowered = m_Lines.size();
  click("Gear_Dn");
  m_uFrom = lowered;
  ASSERT_TRUE(waitItem(470)) << "no gear item";
  const int engine = indexOf(24, start), throttle = indexOf(352, start), gear = indexOf(470, lowered);
  EXPECT_LT(engine, throttle);
  EXPECT_LT(throttle, gear);
  EXPECT_EQ(m_Lines[std::size_t(gear)].m_dValue, 0.75) << "the gear on its way down";
}
