// A whole mission end on a running server thread with the mission log on: the remote console's
// "serverinput end" takes the coop example through GMS_REPORT, GMS_END and GMS_SHUTDOWN to the
// mission-end message, and the log folder holds part [0] with the start and part [1] with the end.
#include "MissionWorld.h"

#include "platform/WinTime.h"
#include "tests/support/OnThreadWorld.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace SimulationSystem;
namespace fs = std::filesystem;

namespace
{
bool hasEvent(const std::vector<std::string>& lines, int type)
{
  const std::string tag = " AType:" + std::to_string(type) + " ";
  for (const std::string& line : lines)
    if (line.find(tag) != std::string::npos)
      return true;
  return false;
}
} // namespace

TEST(MissionEnd, TheConsolesEndReportsEndsAndShutsDownWithTheFinalLogPart)
{
  CLogSettings logs;
  CDataFolderScope data;
  TOnThreadWorld<CMissionWorld> world;
  ASSERT_TRUE(world.startSimulation(nullptr, 1.0f));
  ASSERT_TRUE(world.requestClientInit());
  // A coop lobby waits for players to fill its slots; without them it starts at once.
  const std::string path = writeSlotMission(COOP_MISSION, 0);
  const SMissionRecord record = makeRecord(path.c_str(), SNM_SERVER);
  ASSERT_TRUE(world.requestLoadMission(&record));
  world.requestStartMission();
  holdFrames(world);
  CGameMission* mission = world.getMission();
  ASSERT_NE(mission, nullptr);

  std::set<std::int32_t> states;
  std::set<std::int32_t> answered;
  bool endRequested = false;
  bool ended = false;
  auto sample = [&] {
    const int pause = world.beginPause();
    const std::uint32_t ticks = mission->getStateTicks();
    const std::int32_t state = mission->getState();
    const bool started = state == GMS_STARTED && !mission->getLogParts().empty();
    world.endPause(pause);
    states.insert(state);
    return std::make_pair(ticks, started);
  };
  for (int second = 0; second < 600 && !ended; ++second)
  {
    // A second of frames; the world's pause then holds them again.
    for (int frame = 0; frame < 50; ++frame)
      stepHeldFrame(world);
    if (sample().second && !endRequested)
    {
      // The remote console's "serverinput end" (inbox 40) runs the script's mission end node; the
      // world then goes a step at a time, so that each state it passes is seen. The thread drops
      // the input while a pause holds it, so an input the mission did not take goes again.
      const char end[] = "end";
      for (int attempt = 0; attempt < 5 && states.count(GMS_REPORT) == 0; ++attempt)
      {
        endRequested = world.postMessage(40, sizeof(end), end);
        Sleep(50);
        for (int frame = 0; frame < 5 && states.count(GMS_END) == 0; ++frame)
        {
          stepHeldFrame(world);
          sample();
        }
      }
    }
    // As the web service does: every part that reaches the controller is answered.
    SStructMessageList out;
    world.PeekOutMessages(out);
    for (SStructMessage& message : out)
    {
      if (message.m_iType == 13 && answered.insert(message.m_iParam1).second)
      {
        const std::string report = "STATUS=1&logPartId=" + std::to_string(message.m_iParam1);
        world.postMessage(25, std::uint32_t(report.size()), report.data());
      }
      ended = ended || message.m_iType == MOUT_MISSION_END;
      message.freeData();
    }
  }
  EXPECT_TRUE(endRequested);
  EXPECT_TRUE(ended);
  for (std::int32_t state : {GMS_STARTED, GMS_REPORT, GMS_END, GMS_SHUTDOWN})
    EXPECT_TRUE(states.count(state)) << CGameMission::stateName(state);
  stopMissionThread(world);

  const std::vector<std::string> first = logs.partLines(")[0].txt");
  const std::vector<std::string> last = logs.partLines(")[1].txt");
  EXPECT_TRUE(hasEvent(first, 0));
  EXPECT_TRUE(hasEvent(last, 7));
  EXPECT_FALSE(hasEvent(last, 0));
  EXPECT_TRUE(logs.partLines(")[2].txt").empty());
}
