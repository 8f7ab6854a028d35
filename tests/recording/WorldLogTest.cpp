// The log facade as the simulation thread owns it: old binary logs go when the simulation
// starts, a part reaches the out-queue as message 13, and a report sent to inbox 25 comes back
// as message 12.
#include "LogFiles.h"
#include "interfaces/registry/CommonSettings.h"
#include "platform/WinTime.h"
#include "recording/MissionLogs.h"
#include "simulation/SimulationThread.h"

#include <gtest/gtest.h>

using namespace SimulationSystem;
namespace fs = std::filesystem;

namespace
{
// Waits up to two seconds for a record of the type on the thread's out-queue.
bool takeOutMessage(CSimulationThread& thread, std::int32_t type, SStructMessage& found)
{
  for (int round = 0; round < 200; ++round)
  {
    SStructMessageList messages;
    thread.PeekOutMessages(messages);
    bool seen = false;
    for (SStructMessage& message : messages)
      if (!seen && message.m_iType == type)
      {
        found = message;
        seen = true;
      }
      else
        message.freeData();
    if (seen)
      return true;
    Sleep(10);
  }
  return false;
}

std::string textOf(const SStructMessage& message)
{
  return std::string(reinterpret_cast<const char*>(message.m_pData), std::size_t(message.m_iSize));
}
} // namespace

TEST(WorldLog, SimulationStartCleansAndPartsReachTheController)
{
  CLogFolder folder;
  CCommonSettings store;
  CCommonSettings* saved = g_pCommonSettings;
  g_pCommonSettings = &store;
  store.LoadFromText("[system]\nbin_log_folder = \"Logs/\"\nkeep_binary_log = 0\n");
  fs::create_directories("Logs");
  std::ofstream("Logs/left.mlg") << "old";
  {
    CSimulationThread thread(nullptr, false, true);
    ASSERT_TRUE(thread.startSimulation(nullptr, 1.0f));
    EXPECT_FALSE(fs::exists("Logs/left.mlg"));

    // The thread idles: nothing else touches the log meanwhile.
    thread.setMissionType(5);
    thread.startLogPart(2, "missionReport(2026-12-13_11-40-05)[2]", true);
    SStructMessage part;
    ASSERT_TRUE(takeOutMessage(thread, 13, part));
    EXPECT_EQ(textOf(part), std::string("Logs/missionReport(2026-12-13_11-40-05)[2].mlg", 47));
    EXPECT_EQ(part.m_iParam1, 2);
    EXPECT_EQ(part.m_iParam2, 1 << 24);
    EXPECT_TRUE(fs::is_regular_file("Logs/missionReport(2026-12-13_11-40-05)[2].mlg"));
    part.freeData();

    std::string report = "STATUS=1&logPartId=2";
    ASSERT_TRUE(thread.postMessage(25, std::uint32_t(report.size()), report.data()));
    SStructMessage answer;
    ASSERT_TRUE(takeOutMessage(thread, 12, answer));
    EXPECT_EQ(textOf(answer), report + std::string(1, '\0'));
    answer.freeData();
    EXPECT_EQ(thread.getMissionLogs()->getPartReport(2), report);
    thread.terminate();
  }
  g_pCommonSettings = saved;
}
