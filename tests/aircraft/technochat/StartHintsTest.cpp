// Engine-start hints: the item code of every hint id, the rows' choices (start-mode entries, the
// inclusive and exclusive ladders, weapon mode 7), the set and withdraw rules with their flags per
// engine, and the report of a type without a row.
#include "aircraft/technochat/TechnoChatHints.h"

#include "interfaces/flightmodel/DebugInfo.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
using SimulationSystem::CStartHints;
using SimulationSystem::SStartHintInput;

constexpr int NONE = CStartHints::NO_HINT;

SStartHintInput input(int type, unsigned step, unsigned mode, double x = 0.0, double y = 0.0, bool weaponMode7 = false)
{
  SStartHintInput in;
  in.m_iPlaneType = type;
  in.m_uStep = step;
  in.m_uStartMode = mode;
  in.m_dReadingX = x;
  in.m_dReadingY = y;
  in.m_bWeaponMode7 = weaponMode7;
  return in;
}

// The items one update of an engine sends, as (code, value).
std::vector<std::pair<int, float>> run(CStartHints& hints, int engine, const SStartHintInput& in)
{
  std::int32_t code = 0;
  float value = -1.0f;
  if (!hints.update(engine, in, code, value))
    return {};
  return {{code, value}};
}

using Items = std::vector<std::pair<int, float>>;

TEST(StartHintsTest, EveryHintIdHasItsItemCode)
{
  EXPECT_EQ(CStartHints::getHintCode(0), 28);
  for (int h = 1; h <= 33; ++h)
    EXPECT_EQ(CStartHints::getHintCode(h), 28 + 4 * h) << h;
  EXPECT_EQ(CStartHints::getHintCode(34), 176);
  for (int h = 35; h <= 73; ++h)
    EXPECT_EQ(CStartHints::getHintCode(h), 56 + 4 * h) << h;
  EXPECT_EQ(CStartHints::getHintCode(36), 200);
  const int lastSix[] = {164, 188, 168, 192, 172, 184};
  for (int h = 74; h <= 79; ++h)
    EXPECT_EQ(CStartHints::getHintCode(h), lastSix[h - 74]) << h;
  EXPECT_EQ(CStartHints::getHintCode(80), 28);
  EXPECT_EQ(CStartHints::getHintCode(-1), 28);
  // No hint of any engine reaches the AECS report's block 180..183.
  for (int h = 0; h < CStartHints::HINTS; ++h)
    for (int i = 0; i < CStartHints::MAX_ENGINES; ++i)
    {
      const int code = CStartHints::getHintCode(h) + i;
      EXPECT_TRUE(code < 180 || code > 183) << h;
      EXPECT_GE(code, 28);
      EXPECT_LE(code, 351);
    }
}

TEST(StartHintsTest, RowsChooseByStepModeAndReadings)
{
  struct SCase
  {
    SStartHintInput m_Input;
    int m_iHint;
    bool m_bStarred;
  };
  const SCase cases[] = {
    // Type 1: the idle step by start mode, starred.
    {input(1, 0, 2), 34, true},
    {input(1, 0, 3), 36, true},
    {input(1, 0, 4), 39, true},
    {input(1, 0, 5), 42, true},
    {input(1, 0, 6), 41, true},
    {input(1, 0, 0), NONE, false},
    {input(1, 0, 1), NONE, false},
    {input(1, 0, 7), NONE, false},
    {input(1, 1, 1), 0, false},
    {input(1, 302, 300), 0, false},
    {input(1, 206, 200), 2, false},
    {input(1, 204, 200), 19, false},
    {input(1, 15, 1), 5, false},
    {input(1, 12, 1), NONE, false},
    // Type 1's winding ladder, bounds inclusive, and its unwinding one, exclusive.
    {input(1, 8, 1, 0.3), NONE, false},
    {input(1, 8, 1, 0.31), 24, false},
    {input(1, 8, 1, 0.7), 24, false},
    {input(1, 8, 1, 0.95), 23, false},
    {input(1, 8, 1, 0.96), 26, false},
    {input(1, 203, 200, 0.29), 24, false},
    {input(1, 203, 200, 0.3), 23, false},
    {input(1, 203, 200, 0.95), NONE, false},
    // The type-2 group.
    {input(2, 2, 1, 0.15), NONE, false},
    {input(2, 2, 1, 0.3), 21, false},
    {input(6, 2, 1, 0.31), 27, false},
    {input(18, 2, 1, 0.9), 30, false},
    {input(35, 2, 1, 0.91), 44, false},
    {input(2, 201, 200, 0.3), 26, false},
    {input(2, 201, 200, 0.1), 21, false},
    {input(23, 201, 200, 0.9), NONE, false},
    {input(34, 0, 2), 34, false},
    {input(34, 0, 3), NONE, false},
    {input(2, 203, 200), 37, false},
    {input(2, 12, 1), 14, false},
    // Type 12: starred modes at step 1.
    {input(12, 1, 5), 43, true},
    {input(12, 1, 1), NONE, false},
    {input(12, 14, 1), 71, false},
    {input(12, 28, 1), 47, false},
    // Type 51: modes without a star, weapon mode 7.
    {input(51, 7, 2), 38, true},
    {input(51, 7, 3), 34, true},
    {input(51, 12, 10), 71, false},
    {input(51, 12, 11), NONE, false},
    {input(51, 19, 1, 0.0, 0.0, true), 21, false},
    {input(51, 19, 1), NONE, false},
    {input(51, 204, 200, 0.0, 0.0, true), 26, false},
    {input(51, 200, 201), 34, false},
    {input(51, 107, 103), 52, false},
    // The group without hints chooses nothing at any step.
    {input(38, 1, 1), NONE, false},
    {input(78, 8, 1, 0.5), NONE, false},
    {input(100, 0, 3), NONE, false},
    // The bundled bomber and twin.
    {input(7, 2, 1), 3, false},
    {input(7, 8, 1, 0.5), 24, false},
    {input(7, 8, 1, 0.95), 26, false},
    {input(7, 207, 201), 5, false},
    {input(30, 8, 1, 0.2), NONE, false},
    {input(30, 9, 3, 0.0, 0.79), 29, false},
    {input(30, 9, 3, 0.0, 0.8), 28, false},
    {input(30, 101, 1), 0, false},
    // A type of ours without a row: nothing, silently.
    {input(3, 1, 1), NONE, false},
  };
  TVK::CDebugInfo::clearReports();
  for (const SCase& c : cases)
  {
    const CStartHints::SChoice choice = CStartHints::chooseHint(c.m_Input);
    EXPECT_EQ(choice.m_iHint, c.m_iHint) << "type " << c.m_Input.m_iPlaneType << " step " << c.m_Input.m_uStep
                                         << " mode " << c.m_Input.m_uStartMode << " X " << c.m_Input.m_dReadingX;
    EXPECT_EQ(choice.m_bStarred, c.m_bStarred) << "type " << c.m_Input.m_iPlaneType << " step " << c.m_Input.m_uStep;
  }
  EXPECT_TRUE(TVK::CDebugInfo::getReports().empty());
}

TEST(StartHintsTest, TypesWithoutARowReportEachTime)
{
  TVK::CDebugInfo::clearReports();
  CStartHints hints;
  for (int type : {0, 85, 92, 99, 101, -3})
    EXPECT_EQ(run(hints, 0, input(type, 1, 1)), Items{}) << type;
  const auto reports = TVK::CDebugInfo::getReports();
  ASSERT_EQ(reports.size(), 6u);
  for (const auto& report : reports)
  {
    EXPECT_EQ(report.m_iLevel, 2);
    EXPECT_EQ(report.m_sMethod, "SimulationSystem::CPlane::technochat");
    EXPECT_EQ(report.m_sText, "ASSERTE!");
  }
  TVK::CDebugInfo::clearReports();
}

TEST(StartHintsTest, AHintShowsOnceAndAStopOverItsStepWithdrawsItOnce)
{
  CStartHints hints;
  // Type 1 at idle, start mode 3: hint 36 whatever the start-mode range, item 200 + i.
  EXPECT_EQ(run(hints, 0, input(1, 0, 3)), (Items{{200, 1.0f}}));
  EXPECT_EQ(run(hints, 2, input(1, 0, 3)), (Items{{202, 1.0f}}));
  EXPECT_EQ(run(hints, 0, input(1, 0, 3)), Items{}) << "already showing";
  EXPECT_EQ(hints.getFlag(0, 36), 1);
  EXPECT_EQ(hints.getFlag(1, 36), -1);

  // Step 9 starting, then stopping over the same step.
  EXPECT_EQ(run(hints, 1, input(1, 9, 3)), (Items{{28 + 4 * 29 + 1, 1.0f}}));
  EXPECT_EQ(run(hints, 1, input(1, 9, 3)), Items{});
  EXPECT_EQ(run(hints, 1, input(1, 201, 200)), (Items{{145, 0.0f}}));
  EXPECT_EQ(hints.getFlag(1, 29), 0);
  EXPECT_EQ(run(hints, 1, input(1, 201, 200)), Items{}) << "withdrawn once";
  // Withdrawn, it may show again.
  EXPECT_EQ(run(hints, 1, input(1, 102, 1)), (Items{{145, 1.0f}}));

  // A stop over a hint never sent still sends its 0 once.
  EXPECT_EQ(run(hints, 0, input(1, 207, 201)), (Items{{48, 0.0f}}));
  EXPECT_EQ(run(hints, 0, input(1, 207, 201)), Items{});

  // Start modes outside 1..399 send nothing at an unstarred step.
  EXPECT_EQ(run(hints, 3, input(1, 1, 0)), Items{});
  EXPECT_EQ(run(hints, 3, input(1, 1, 400)), Items{});
  EXPECT_EQ(hints.getFlag(3, 0), -1);
  EXPECT_EQ(run(hints, 3, input(1, 1, 399)), (Items{{31, 0.0f}}));
  EXPECT_EQ(run(hints, 3, input(1, 1, 199)), (Items{{31, 1.0f}}));
  // No engine beyond the fourth.
  EXPECT_EQ(run(hints, 4, input(1, 1, 1)), Items{});
  EXPECT_EQ(run(hints, -1, input(1, 1, 1)), Items{});
}

TEST(StartHintsTest, TheFourthEngineKeepsItsOwnFlags)
{
  CStartHints hints;
  // Type 12 steps 14 and 17 show hint 71 (item 340 + i).
  EXPECT_EQ(run(hints, 3, input(12, 14, 1)), (Items{{343, 1.0f}}));
  for (int engine = 0; engine < 3; ++engine)
  {
    EXPECT_EQ(hints.getFlag(engine, 71), -1);
    EXPECT_EQ(run(hints, engine, input(12, 17, 1)), (Items{{340 + engine, 1.0f}}));
  }
  EXPECT_EQ(run(hints, 0, input(12, 14, 200)), (Items{{340, 0.0f}}));
  EXPECT_EQ(hints.getFlag(3, 71), 1);
  EXPECT_EQ(run(hints, 3, input(12, 17, 1)), Items{});
  EXPECT_EQ(run(hints, 3, input(12, 17, 250)), (Items{{343, 0.0f}}));
}
} // namespace
