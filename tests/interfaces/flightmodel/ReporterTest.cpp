// The flight model's reporter: answers, log lines, the bounded list and the repeat folding.
#include "interfaces/flightmodel/DebugInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using TVK::CDebugInfo;

namespace
{
// CDebugInfo is reached through static calls, so its reports and its sink carry over from test to
// test. The fixture therefore starts each test with an empty list and collects the log lines in a
// vector of its own.
class ReporterTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CDebugInfo::clearReports();
    CDebugInfo::setLogSink([this](const std::string& line) { m_Lines.push_back(line); });
  }
  // The sink holds a pointer to this fixture and must go before m_Lines does; a later report would
  // otherwise write into a destroyed vector.
  void TearDown() override { CDebugInfo::setLogSink(nullptr); }

  std::vector<std::string> m_Lines;
};
} // namespace

TEST_F(ReporterTest, AnswersTheLevelLogsOneLineAndKeepsTheReport)
{
  // The answer is the level itself. Of the numbers after it, 120 appears as the line; 100 and 90
  // fill the two %i.
  EXPECT_EQ(CDebugInfo::errorMessage(21, 1, 1, 120, "SimulationSystem::CPlane::initEnginespData",
                                     "Plane type is out of range: [1...%i]!\nm_planeType = %i", 100, 90),
            21);
  ASSERT_EQ(m_Lines.size(), 1u);
  EXPECT_EQ(m_Lines[0], "!!! ERROR: TVK [21] SimulationSystem::CPlane::initEnginespData (line 120): "
                        "Plane type is out of range: [1...100]!\nm_planeType = 90");
  const auto reports = CDebugInfo::getReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].m_iLevel, 21);
  EXPECT_EQ(reports[0].m_sMethod, "SimulationSystem::CPlane::initEnginespData");
  EXPECT_EQ(reports[0].m_sText, "Plane type is out of range: [1...100]!\nm_planeType = 90");
}

TEST_F(ReporterTest, LevelTwoSaysAsserteAndTheShortFormHasNoMethod)
{
  struct SCase
  {
    int m_iLevel;
    const char* m_szText;
    const char* m_szLine;
  };
  // Level 2 puts ASSERTE! before the text, but not twice when the text is already that word. An
  // empty text still leaves the colon and the space.
  const SCase cases[] = {
    {2, "ASSERTE!", "!!! ERROR: TVK [2]: ASSERTE!"},
    {2, "wheel table", "!!! ERROR: TVK [2]: ASSERTE! wheel table"},
    {16, "The pointer to the Airplane is NULL!", "!!! ERROR: TVK [16]: The pointer to the Airplane is NULL!"},
    {5, "", "!!! ERROR: TVK [5]: "},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_szText);
    // Only the lines are cleared here. The report list grows from case to case, which is why the
    // checks below read back() and not the first entry.
    m_Lines.clear();
    EXPECT_EQ(CDebugInfo::errorMessage(c.m_iLevel, 1, 1, "%s", c.m_szText), c.m_iLevel);
    ASSERT_EQ(m_Lines.size(), 1u);
    EXPECT_EQ(m_Lines[0], c.m_szLine);
    EXPECT_EQ(CDebugInfo::getReports().back().m_sMethod, "");
    // The stored text is the bare one: the ASSERTE! that level 2 adds belongs to the log line
    // only.
    EXPECT_EQ(CDebugInfo::getReports().back().m_sText, c.m_szText);
  }
}

TEST_F(ReporterTest, TextFromAFileIsPrintedAsData)
{
  // Formatting the finished text a second time would make these conversions read arguments that
  // were not passed.
  const std::string fromFile = "model %s%n%d";
  CDebugInfo::errorMessage(20, 1, 1, 7, "TVK::CAeroplane::load", "Bad model name \"%s\"", fromFile.c_str());
  EXPECT_EQ(CDebugInfo::getReports().back().m_sText, "Bad model name \"model %s%n%d\"");
}

TEST_F(ReporterTest, TheListKeepsTheLatestReports)
{
  // With 44 reports too many, numbers 0 to 43 fall out at the front and report 44 becomes the
  // oldest.
  const int total = int(CDebugInfo::MAX_REPORTS) + 44;
  for (int i = 0; i < total; ++i)
    CDebugInfo::errorMessage(21, 1, 1, 1, "Bounded", "report %d", i);
  const auto reports = CDebugInfo::getReports();
  ASSERT_EQ(reports.size(), CDebugInfo::MAX_REPORTS);
  EXPECT_EQ(reports.front().m_sText, "report 44");
  EXPECT_EQ(reports.back().m_sText, "report " + std::to_string(total - 1));
  EXPECT_EQ(int(m_Lines.size()), total) << "different texts are never folded";
}

TEST_F(ReporterTest, ARepeatedReportReachesTheLogOnceASecondWithItsCount)
{
  // Folding touches the log alone: each call still answers 24 and is stored, though only the first
  // of the 50 gives a line.
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(CDebugInfo::errorMessage(24, 1, 1, 300, "SimulationSystem::CPlane::setSound",
                                       "Plane type = %i. Only max 3 engines are supported here!", 12),
              24);
  ASSERT_EQ(m_Lines.size(), 1u);
  EXPECT_EQ(CDebugInfo::getReports().size(), 50u) << "the list keeps every report";
  // A different method is a different report.
  CDebugInfo::errorMessage(24, 1, 1, 300, "Other", "Plane type = %i. Only max 3 engines are supported here!", 12);
  EXPECT_EQ(m_Lines.size(), 2u);

  // Waits out the second. The next identical report is logged and carries the 49 held back, and
  // the report from the other method in between has not reset that count.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  CDebugInfo::errorMessage(24, 1, 1, 300, "SimulationSystem::CPlane::setSound",
                           "Plane type = %i. Only max 3 engines are supported here!", 12);
  ASSERT_EQ(m_Lines.size(), 3u);
  EXPECT_EQ(m_Lines[2], "!!! ERROR: TVK [24] SimulationSystem::CPlane::setSound (line 300): Plane type = 12. "
                        "Only max 3 engines are supported here! (49 identical reports held back)");
}
