// The mission clock: daytime table, daylight ramp, calendar, season and the date message.
#include "MissionWorld.h"

#include "interfaces/common/DmsDate.h"
#include "tests/simulation/grid/WorldBodies.h"
#include "objects/ObjectScriptTypes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace SimulationSystem;
namespace fs = std::filesystem;

namespace
{
class MissionClockTest : public ::testing::Test
{
protected:
  void TearDown() override
  {
    m_World.close();
    SStructMessageList all;
    m_World.PeekOutMessages(all);
    CAsyncMessageQueue::freeMessages(all);
    for (const fs::path& file : m_Files)
      fs::remove(file);
  }
  // A file beside the test's data folder; removed afterwards.
  std::string writeFile(const std::string& name, const std::string& text)
  {
    fs::path path = fs::temp_directory_path() / ("kalvex_clock_" + std::to_string(::getpid()) + "_" + name);
    std::ofstream(path) << text;
    m_Files.push_back(path);
    return path.string();
  }
  static std::string exampleMission()
  {
    std::ifstream in(COOP_MISSION);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The example mission with another season and weather kind.
  std::string missionWith(const std::string& season, int weatherKind)
  {
    std::string mission = exampleMission();
    mission.replace(mission.find("Season = su"), 11, "Season = " + season);
    mission.replace(mission.find("WeatherKind = 0"), 15, "WeatherKind = " + std::to_string(weatherKind));
    return writeFile(season + ".mission", mission);
  }
  // The example mission starting at another time of day.
  std::string missionAt(int hour, int minute)
  {
    std::string mission = exampleMission();
    mission.replace(mission.find("Time = 12 0 0"), 13,
                    "Time = " + std::to_string(hour) + " " + std::to_string(minute) + " 0");
    return writeFile("at" + std::to_string(hour * 60 + minute) + ".mission", mission);
  }
  CGameMission* load(const std::string& path)
  {
    const SMissionRecord record = makeRecord(path.c_str(), SNM_SERVER);
    if (m_World.load(&record, sizeof(record)) != 1)
      return nullptr;
    return m_World.getMission();
  }
  float daylightAt(CGameMission& mission, int day, int month, int hour, int minute)
  {
    mission.setMissionDate(day, month, 1942);
    mission.setTimeOfDay(hour, minute, 0.0f);
    mission.updateDaylightFactor();
    return mission.getDaylightFactor();
  }

  CDataFolderScope m_Folder;
  CMissionWorld m_World;
  std::vector<fs::path> m_Files;
};
} // namespace

TEST_F(MissionClockTest, DaytimeTableAndDaylightRamp)
{
  CGameMission mission(5 << 10, 0, &m_World);
  mission.loadDaytimeTable(writeFile("daytime.cfg", "[daytime]\nperiod = 5.01, 8.31\nsunrise = \"06.30\"\n"
                                                     "sunset = \"20.00\"\n[end]\n[daytime]\nperiod = 9.01\n[end]\n")
                             .c_str());
  ASSERT_EQ(mission.getDaytimeTable().size(), 2u);
  EXPECT_EQ(mission.getDaytimeTable()[0].m_iSunrise, 390);
  EXPECT_EQ(mission.getDaytimeTable()[0].m_iSunset, 1200);
  // A period needs two values; the times default to 08.00 and 20.00.
  EXPECT_EQ(mission.getDaytimeTable()[1].m_fEnd, 0.0f);
  EXPECT_EQ(mission.getDaytimeTable()[1].m_iSunrise, 480);

  const struct
  {
    int m_iHour, m_iMinute;
    float m_fDaylight;
  } times[] = {{6, 0, 0.0f}, {6, 30, 0.5f}, {7, 0, 1.0f}, {19, 30, 1.0f}, {20, 0, 0.5f}, {20, 30, 0.0f}, {23, 0, 0.0f}};
  for (const auto& t : times)
    EXPECT_FLOAT_EQ(daylightAt(mission, 15, 6, t.m_iHour, t.m_iMinute), t.m_fDaylight) << t.m_iHour << ":" << t.m_iMinute;
  EXPECT_EQ(daylightAt(mission, 15, 12, 12, 0), 0.0f) << "a date outside every period";
  EXPECT_EQ(daylightAt(mission, 31, 8, 12, 0), 1.0f) << "the period's last day";

  EXPECT_EQ(CGameMission::clockMinutes(8.5f), 530);
  EXPECT_EQ(CGameMission::clockMinutes(8.29f), 508);
  EXPECT_EQ(CGameMission::clockMinutes(8.30f), 510);
}

TEST_F(MissionClockTest, ClockCarriesIntoTheNextYear)
{
  CGameMission mission(5 << 10, 0, &m_World);
  mission.setMissionDate(31, 12, 1942);
  mission.setTimeOfDay(23, 59, 30.0f);
  mission.advanceClock(45.0f);
  EXPECT_EQ(mission.getHour(), 0);
  EXPECT_EQ(mission.getMinute(), 0);
  EXPECT_FLOAT_EQ(mission.getSecond(), 15.0f);
  EXPECT_EQ(mission.getDate().GetDay(), 1);
  EXPECT_EQ(mission.getDate().GetMonth(), 1);
  EXPECT_EQ(mission.getDate().GetYear(), 1943);

  dmsdate::CdmsDate leap(28, 2, 1944);
  leap += dmsdate::CdmsDate(1, 0, 0);
  EXPECT_EQ(leap.GetDay(), 29);
  leap += dmsdate::CdmsDate(1, 0, 0);
  EXPECT_EQ(leap.GetMonth(), 3);
  leap -= dmsdate::CdmsDate(2, 0, 0);
  EXPECT_EQ(leap.GetDay(), 28);
  EXPECT_EQ(leap.GetMonth(), 2);
}

TEST_F(MissionClockTest, SeasonsAndWinterPrecipitation)
{
  const struct
  {
    const char* m_sSeason;
    int m_iWeather;
    float m_fFactor;
    int m_iPrecipitation;
  } cases[] = {{"su", 1, 0.66f, 1}, {"au", 0, 1.0f, 0}, {"sp", 0, 0.33f, 0}, {"wi", 0, 0.0f, 2}};
  for (const auto& c : cases)
  {
    CGameMission* mission = load(missionWith(c.m_sSeason, c.m_iWeather));
    ASSERT_NE(mission, nullptr) << c.m_sSeason;
    EXPECT_FLOAT_EQ(mission->getSeasonFactor(), c.m_fFactor) << c.m_sSeason;
    EXPECT_EQ(mission->getPrecipitation(), c.m_iPrecipitation) << c.m_sSeason;
    // The season's sound argument.
    CSoundArguments unused;
    mission->updateAmbientSoundArguments(0.02f, unused);
    const int season = mission->getSoundArguments().find(5019);
    ASSERT_GE(season, 0);
    EXPECT_FLOAT_EQ(mission->getSoundArguments().valueAt(season).getValue(), c.m_fFactor) << c.m_sSeason;
    EXPECT_STREQ(m_World.getSeason(), c.m_sSeason);
    m_World.close();
  }
  EXPECT_STREQ(m_World.getSeason(), "");
  // Any other code, such as "sum", is refused by the mission reader before it reaches the mission.
  EXPECT_EQ(load(missionWith("sum", 0)), nullptr);
}

TEST_F(MissionClockTest, TheDateMessageCarriesTheMissionsDateAndTime)
{
  CGameMission* mission = load(COOP_MISSION);
  ASSERT_NE(mission, nullptr);
  SStructMessageList all;
  m_World.PeekOutMessages(all);
  CAsyncMessageQueue::freeMessages(all);
  mission->update(0.02);
  std::vector<SStructMessage> dates = m_World.take(MOUT_DATE);
  ASSERT_EQ(dates.size(), 1u);
  float values[6];
  std::memcpy(values, dates[0].m_pData, sizeof(values));
  EXPECT_EQ(values[0], 1942.0f);
  EXPECT_EQ(values[1], 8.0f);
  EXPECT_EQ(values[2], 15.0f);
  EXPECT_EQ(values[3], 12.0f);
  EXPECT_EQ(values[4], 0.0f);
  EXPECT_FLOAT_EQ(values[5], 0.02f);
  freeAll(dates);
  // 15 August at noon under the bundled table is full day.
  EXPECT_EQ(mission->getDaylightFactor(), 1.0f);
  SMissionTime time;
  m_World.fillMissionTime(time);
  EXPECT_EQ(time.uYear, 1942);
  EXPECT_EQ(time.uHour, 12);
}

// Beyond 100 m a target is as visible as the mission's light (15 August: sunrise 05.00, full light at 05.30);
// the dark below 0.1 keeps the mission's level while nothing else lights the target.
TEST_F(MissionClockTest, FarTargetsAreSeenByTheMissionsLight)
{
  const struct
  {
    int m_iHour, m_iMinute;
    float m_fLight;
  } cases[] = {{12, 0, 1.0f}, {5, 27, 0.95f}, {4, 45, 0.25f}, {4, 33, 0.05f}, {1, 0, 0.0f}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.m_iHour) + ":" + std::to_string(c.m_iMinute));
    CGameMission* mission = load(missionAt(c.m_iHour, c.m_iMinute));
    ASSERT_NE(mission, nullptr);
    mission->update(0.02);
    EXPECT_FLOAT_EQ(mission->getDaylightFactor(), c.m_fLight);
    GridTest::CPlacedBody observer(0x100, &m_World, 0, 0), near(0x101, &m_World, 99, 0), far(0x102, &m_World, 101, 0);
    EXPECT_EQ(m_World.getTargetVisibility(&observer, &near, 0.0), 1.0f);
    EXPECT_FLOAT_EQ(m_World.getTargetVisibility(&observer, &far, 0.0), c.m_fLight);
    EXPECT_FLOAT_EQ(m_World.getNightVisibility(&far), c.m_fLight);
    m_World.close();
  }
  // Without a mission it is day.
  GridTest::CPlacedBody target(0x103, &m_World, 500, 0);
  EXPECT_EQ(m_World.getNightVisibility(&target), 1.0f);
}
