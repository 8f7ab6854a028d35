// The mission's orders to a balloon through the whole command path: a server input sets off a
// command node, the processor's message goes to the body's owner, and the balloon's monitor reads
// the order's flag byte (offset 21) for its vulnerability, engageability and damage or repair.
#include "RegisteredClasses.h"
#include "effects/scenery/Aerostat.h"
#include "interfaces/common/CfgPool.h"
#include "mission/GameMission.h"
#include "objects/GameObjectFactory.h"
#include "tests/support/LoadedWorld.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace SimulationSystem;

namespace
{
constexpr float AEROSTAT_ORDERS_STEP = 0.02f;

// The keys are pasted straight before the closing tag, so each key line passed in must bring its
// own newline; an empty string gives a block with only its type.
std::string node(int id, const std::string& type, const std::string& keys)
{
  return "[MCU " + std::to_string(id) + "]\n  Type = " + type + "\n" + keys + "[end]\n";
}

// Server input "<text>" runs a command node of the balloon's entity (500).
std::string order(int id, const std::string& text, int command, const std::string& keys)
{
  // Each order takes two node ids: order(510, ...) makes input 510, which targets command 511.
  // Callers therefore leave a gap after every id they pass.
  return node(id, "ServerInput", "  Text = \"" + text + "\"\n  Targets = " + std::to_string(id + 1) + "\n") +
         node(id + 1, "Command",
              "  Command = " + std::to_string(command) + "\n" + keys + "  Objects = 500\n");
}

std::string missionText()
{
  // "mend" and "hidden" leave Flag out and are expected to act as if it were off, while "shown"
  // writes 1 where the others write true, so both spellings get exercised.
  return TestSupport::flatMissionText() +
         "[Object 1]\n  Kind = 11\n  Name = \"Balloon\"\n"
         "  Script = \"LuaScripts/WorldObjects/Balloons/balloon.txt\"\n"
         "  Position = 2000 400 2000\n  Country = 101\n[end]\n" +
         node(500, "Entity", "  Object = 1\n") + order(510, "safe", 20, "  Flag = false\n") +
         order(520, "open", 20, "  Flag = true\n") + order(530, "hurt", 42, "  Arg2 = 1\n  Flag = true\n") +
         order(540, "mend", 42, "  Arg2 = 1\n") + order(550, "hidden", 21, "") +
         order(560, "shown", 21, "  Flag = 1\n");
}

class AerostatOrdersTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Saved before the first assertion, because TearDown runs even when SetUp fails and needs this
    // path to go back to.
    m_Old = std::filesystem::current_path();
    const char* source = std::getenv("KALVEX_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    // The mission names its balloon script by a relative path, which is looked up from the data
    // directory.
    std::filesystem::current_path(std::filesystem::path(source) / "data");
    CCFGPool::inst()->free();
    CGameObjectFactory::setClassTable(&registerObjectClasses);
    // The process id keeps test processes running side by side from overwriting each other's
    // mission.
    m_File = std::filesystem::temp_directory_path() / ("kalvex_orders_" + std::to_string(::getpid()) + ".mission");
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // mission loads.
    std::ofstream(m_File) << missionText();
    ASSERT_TRUE(m_World.loadMission(m_File.string(), SNM_SERVER));
    ASSERT_NE(m_World.getMission(), nullptr);
    // Waits at most 50 frames of 0.02 s, one simulated second, for the mission to start.
    for (int i = 0; i < 50 && m_World.getMission()->getState() != GMS_STARTED; ++i)
      m_World.simulateFrame(AEROSTAT_ORDERS_STEP);
    ASSERT_EQ(m_World.getMission()->getState(), GMS_STARTED);
  }
  void TearDown() override
  {
    m_World.unloadMission();
    CGameObjectFactory::setClassTable(nullptr);
    CCFGPool::inst()->free();
    std::filesystem::current_path(m_Old);
    std::filesystem::remove(m_File);
  }
  CAerostat* balloon()
  {
    for (CGameObject* object : m_World.getFactory()->getObjectList())
      if (auto* found = dynamic_cast<CAerostat*>(object))
        return found;
    return nullptr;
  }
  // The node runs in the next step; its order reaches the balloon in the same step.
  void say(const char* text)
  {
    m_World.getMission()->relayServerInput(text);
    m_World.simulateFrame(AEROSTAT_ORDERS_STEP);
    m_World.simulateFrame(AEROSTAT_ORDERS_STEP);
  }

  std::filesystem::path m_Old;
  std::filesystem::path m_File;
  TestSupport::CLoadedWorld m_World;
};
} // namespace

TEST_F(AerostatOrdersTest, TheOrdersFlagByteReachesTheBalloon)
{
  CAerostat* made = balloon();
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(int(made->getDamageMode()), 1);
  // The rows share one balloon and build on each other, so their order matters. "safe" must
  // precede "open", or mode 1 would prove nothing. "hurt" takes 0.19 from full health, leaving
  // 0.81, and "mend" brings it back to 1, which the later rows rely on.
  const struct
  {
    const char* m_Input;
    int m_iMode;
    float m_fHealth;
    bool m_bEngageable;
  } cases[] = {
    {"safe", 0, 1.0f, true},    {"open", 1, 1.0f, true},    {"hurt", 1, 0.81f, true},
    {"mend", 1, 1.0f, true},    {"hidden", 1, 1.0f, false}, {"shown", 1, 1.0f, true},
  };
  for (const auto& c : cases)
  {
    say(c.m_Input);
    EXPECT_EQ(int(made->getDamageMode()), c.m_iMode) << c.m_Input;
    EXPECT_NEAR(made->evaluateHealth(), c.m_fHealth, 1e-5f) << c.m_Input;
    EXPECT_EQ(made->isEngageable(), c.m_bEngageable) << c.m_Input;
  }
}
