// The configuration block reader: the block context and its fault prefix, the variable rules and
// their checks with their exact texts, the valve limit and the filter block.
#include "aircraft/systems/fuel/BlockReader.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/PipelineDescriptions.h"
#include "interfaces/flightmodel/SensorDescriptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
// The fixed head of every expected fault text. It ends in an open bracket, so the paths given to
// prefix() bring the closing one themselves, as in "FUEL_SYSTEM]".
constexpr const char* FILE_TEXT = "File name:\n\"planes/b.txt\"\n\nBlock [";

// The report list and the block context are global and outlast a test, so the fixture resets both.
// Tests drain the reports between steps, which ties each expected list to the calls just before
// it.
class BlockReaderTest : public ::testing::Test
{
protected:
  // The file and block names given here are the ones the expected prefixes spell out; changing one
  // means changing the other.
  void SetUp() override
  {
    TVK::CDebugInfo::clearReports();
    startBlockRead("planes/b.txt", "FUEL_SYSTEM");
  }
  // Resets the slot directly instead of calling closeInternalBlockInfo, which reports a fault on
  // an empty slot. The filter test ends with its sensor block still open and relies on this.
  void TearDown() override { blockContext().m_Root.m_pChild.reset(); }

  // The text's first block (the text holds one).
  const CFGREADER& block(const std::string& text)
  {
    // A member owns the reader so that the returned reference outlives the call. The next call
    // destroys the previous reader, and references into it must not be used after that.
    m_Config = std::make_unique<CFGREADER>();
    // EXPECT, because the ASSERT macros can only return from void functions.
    EXPECT_TRUE(m_Config->LoadFromText(text, "planes/b.txt"));
    return *m_Config->GetBlock(0);
  }

  // Hands over level and text of what was reported since the last call and empties the list, so
  // calling it twice in a row gives an empty second result.
  static std::vector<std::pair<int, std::string>> reports()
  {
    std::vector<std::pair<int, std::string>> out;
    for (const TVK::CDebugInfo::SReport& r : TVK::CDebugInfo::getReports())
      out.emplace_back(r.m_iLevel, r.m_sText);
    TVK::CDebugInfo::clearReports();
    return out;
  }

  // For "FUEL_SYSTEM]->[TANK=1]" the last line of text reads "Block [FUEL_SYSTEM]->[TANK=1]:",
  // followed by a blank line.
  static std::string prefix(const std::string& path) { return FILE_TEXT + path + ":\n\n"; }

  std::unique_ptr<CFGREADER> m_Config;
};

TEST_F(BlockReaderTest, ThePrefixNamesTheFileAndThePathOfOpenBlocks)
{
  EXPECT_EQ(blockContext().m_sErrorPrefix, prefix("FUEL_SYSTEM]"));
  CFGREADER config;
  ASSERT_TRUE(config.LoadFromText("[TANK 1]\n[TANK_PORT 2]\n[end]\n[end]\n[TANK]\n[end]\n", "planes/b.txt"));
  const CFGREADER& tank = *config.GetBlock(0);
  // A reference to the context's own child pointer: opening and closing through it changes the
  // path from which the prefix is built.
  std::unique_ptr<SCFGBlockInfo>& slot = blockContext().m_Root.m_pChild;
  ASSERT_EQ(createInternalBlockInfo(slot, tank), TVK::RESULT_OK);
  // The port goes into the tank's child slot, so the tank must be open first.
  ASSERT_EQ(createInternalBlockInfo(slot->m_pChild, *tank.GetBlock(0)), TVK::RESULT_OK);
  EXPECT_EQ(blockContext().m_sErrorPrefix, prefix("FUEL_SYSTEM]->[TANK=1]->[TANK_PORT=2]"));
  // Closing the tank closes its port with it.
  ASSERT_EQ(closeInternalBlockInfo(slot), TVK::RESULT_OK);
  EXPECT_EQ(blockContext().m_sErrorPrefix, prefix("FUEL_SYSTEM]"));
  // This block has no number in the text and shows as 0 in the path.
  ASSERT_EQ(createInternalBlockInfo(slot, *config.GetBlock(1)), TVK::RESULT_OK);
  EXPECT_EQ(blockContext().m_sErrorPrefix, prefix("FUEL_SYSTEM]->[TANK=0]"));
  EXPECT_TRUE(reports().empty());

  // An open slot is not opened again, an empty one not closed.
  EXPECT_EQ(createInternalBlockInfo(slot, tank), TVK::RESULT_FAULT_26);
  // The refused opening left the block in place, so this close still succeeds and only the next
  // one finds the slot empty.
  ASSERT_EQ(closeInternalBlockInfo(slot), TVK::RESULT_OK);
  EXPECT_EQ(closeInternalBlockInfo(slot), TVK::RESULT_NOTHING_TO_DO);
  EXPECT_EQ(slot, nullptr);
  // Each text carries the prefix of its own moment: the first still names the open tank, the
  // second only the root.
  const auto texts = reports();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], std::make_pair(26, prefix("FUEL_SYSTEM]->[TANK=0]") + "InternalBlock already exists!"));
  EXPECT_EQ(texts[1], std::make_pair(5, prefix("FUEL_SYSTEM]") + "InternalBlock does not exist!"));
}

TEST_F(BlockReaderTest, TheRulesReportEachFaultWithItsTextAndLeaveTheCountersAtZero)
{
  const std::string in = prefix("FUEL_SYSTEM]");
  struct SCase
  {
    const char* m_sVars;
    std::vector<std::pair<int, std::string>> m_Reports;
  };
  // The second case yields two reports, so the check goes on after a fault. There "Name" is the
  // block's second variable yet is called #1: the number counts occurrences of that name. In the
  // last case two Volume_CoG lines are allowed, and only the second one's three parameters are at
  // fault.
  const SCase cases[] = {
    {"Name = a\nName = b\nVolume_CoG = 1, 2, 3, 4\n",
     {{17, in + "The number of variables \"Name\" is more than allowed!\nNumber of variables: 2\n"
                "There should be maximum 1 variable(s) \"Name\""}}},
    {"Foo = 1\nName = a, b\nVolume_CoG = 1, 2, 3, 4\n",
     {{19, in + "Unknown variable #1 found!\nVariable name: \"Foo\""},
      {17, in + "The number of parameters of variable \"Name\" #1 is not equal to 1!\nThe number of parameters: 2"}}},
    {"Name = a\n",
     {{17, in + "The number of variables \"Volume_CoG\" is less than allowed!\nNumber of variables: 0\n"
                "There should be at least 1 variable(s) \"Volume_CoG\""}}},
    {"Volume_CoG = 1, 2, 3, 4\nVolume_CoG = 1, 2, 3\n",
     {{17, in + "The number of parameters of variable \"Volume_CoG\" #2 is not equal to 4!\nThe number of parameters: 3"}}},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sVars);
    EXPECT_EQ(checkBlockVars(block(std::string("[TANK 1]\n") + c.m_sVars + "[end]\n"), tankVarRules()), TVK::RESULT_FAULT_15);
    EXPECT_EQ(reports(), c.m_Reports);
    // The table ends at a null name. Its counters are static, so a count left behind would be
    // added to the next block's.
    for (const SCFGVarRule* rule = tankVarRules(); rule->m_sName; ++rule)
      EXPECT_EQ(rule->m_iCount, 0) << rule->m_sName;
    // The same static table passes a good tank next.
    EXPECT_EQ(checkBlockVars(block("[TANK 2]\nName = a\nVolume_CoG = 1, 2, 3, 4\n[end]\n"), tankVarRules()), TVK::RESULT_OK);
    EXPECT_TRUE(reports().empty());
  }
}

TEST_F(BlockReaderTest, OccurrenceRulesOfEveryShape)
{
  const std::string in = prefix("FUEL_SYSTEM]");
  // A level of 0 marks a case that must pass without a report.
  struct SCase
  {
    unsigned m_uMin, m_uMax;
    int m_iCount;
    int m_iLevel;
    std::string m_sText;
  };
  // Equal bounds ask for an exact number and two different non-zero bounds for a range. A maximum
  // of 0 means no upper limit: {2, 0} with one variable is only "less than allowed", and {0, 0}
  // accepts nine.
  const SCase cases[] = {
    {1, 1, 2, 17, in + "The number of variables \"X\" is not equal to 1!\nNumber of variables: 2"},
    {1, 1, 0, 17, in + "The number of variables \"X\" is not equal to 1!\nNumber of variables: 0"},
    {1, 3, 0, 21, in + "The number of variables \"X\" is out of range: [1...3]!\nNumber of variables: 0"},
    {2, 0, 1, 17, in + "The number of variables \"X\" is less than allowed!\nNumber of variables: 1\n"
                          "There should be at least 2 variable(s) \"X\""},
    {0, 1, 2, 17, in + "The number of variables \"X\" is more than allowed!\nNumber of variables: 2\n"
                          "There should be maximum 1 variable(s) \"X\""},
    {0, 0, 9, 0, ""},
    {1, 3, 3, 0, ""},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sText);
    // The count is preset, so the occurrence check runs without any block being read.
    SCFGVarRule rules[] = {{"X", 1, c.m_uMin, c.m_uMax, c.m_iCount}, {nullptr, 0, 0, 0, 0}};
    EXPECT_EQ(checkNumberOfVars(rules), c.m_iLevel ? TVK::RESULT_FAULT_15 : TVK::RESULT_OK);
    EXPECT_EQ(rules[0].m_iCount, 0);
    const auto texts = reports();
    if (c.m_iLevel)
      EXPECT_EQ(texts, (std::vector<std::pair<int, std::string>>{{c.m_iLevel, c.m_sText}}));
    else
      EXPECT_TRUE(texts.empty());
  }
  // A table whose maximum is below its minimum is itself at fault, before the count is.
  SCFGVarRule broken[] = {{"X", 1, 3, 2, 3}, {nullptr, 0, 0, 0, 0}};
  // With minimum 3, maximum 2 and count 3, the rule is reported first and the count, above the
  // maximum, still after it.
  EXPECT_EQ(checkNumberOfVars(broken), TVK::RESULT_FAULT_15);
  const auto texts = reports();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].first, 20);
  // rfind from position 0 tests only how the text starts.
  EXPECT_EQ(texts[0].second.rfind(in + "The rule of variable \"X\"", 0), 0u) << texts[0].second;
  EXPECT_EQ(texts[1].first, 17);
}

TEST_F(BlockReaderTest, AValveTakesItsLimitAndItsPressureInPascals)
{
  TVK::CValveSpecification valve;
  // A starting value that no line below yields, so the pressure read is seen to replace it.
  valve.setPressure(7.0);
  const CFGREADER& b = block("[VALVE 1]\nValve = \"FORWARD\", 0.2, \"bar\"\nValve = \"SIDEWAYS\", 1, \"bar\"\n"
                             "Valve = \"BACKWARD\", 3, \"furlong\"\n[end]\n");
  EXPECT_EQ(readValveSpecification(*b.GetVar(0), valve), TVK::RESULT_OK);
  EXPECT_EQ(valve.getLimit(), TVK::FLOW_LIMIT_FORWARD);
  // The number is read as a float and then widened: 0.2f gives about 20000.0003 Pa, too far from
  // 20000 for this comparison to accept a plain 0.2.
  EXPECT_DOUBLE_EQ(valve.getPressure(), double(0.2f) * 100000.0);
  EXPECT_TRUE(reports().empty());

  EXPECT_EQ(readValveSpecification(*b.GetVar(1), valve), TVK::RESULT_UNKNOWN_BLOCK_OR_VARIABLE);
  EXPECT_EQ(reports(), (std::vector<std::pair<int, std::string>>{
                         {19, prefix("FUEL_SYSTEM]") + "Unknown flow limitation type!\n\nCheck this text: \"SIDEWAYS\""}}));
  // An unknown unit fails silently, the pressure as it was.
  EXPECT_NE(readValveSpecification(*b.GetVar(2), valve), TVK::RESULT_OK);
  EXPECT_TRUE(reports().empty());
  // Neither failed line got through: SIDEWAYS at 1 bar would have left 100000.
  EXPECT_DOUBLE_EQ(valve.getPressure(), double(0.2f) * 100000.0);
}

TEST_F(BlockReaderTest, AFilterBlockTakesOnlyTheParametersOfItsType)
{
  std::unique_ptr<SCFGBlockInfo>& slot = blockContext().m_Root.m_pChild;
  // The sensor stays open for the whole test, as the parent under which each filter block opens.
  ASSERT_EQ(createInternalBlockInfo(slot, block("[QUANTITY_SENSOR 5]\n[end]\n")), TVK::RESULT_OK);
  SCFGBlockInfo& sensor = *slot;
  TVK::CProtectedFilterSpecification filters;
  EXPECT_EQ(initFilterSpecification(filters, block("[FILTER]\nType = \"NONE\"\nTimeConstant = 0.5\n[end]\n"), sensor),
            TVK::RESULT_TYPE_NOT_RECOGNISED);
  EXPECT_EQ(reports(), (std::vector<std::pair<int, std::string>>{
                         {18, prefix("FUEL_SYSTEM]->[QUANTITY_SENSOR=5]->[FILTER=0]") + "None Filter does not have a parameter TimeConstant!"}}));
  EXPECT_EQ(filters.getNumFilters(), 0);
  // The filter's own block is closed even after a fault; otherwise the next filter would find the
  // slot taken.
  EXPECT_EQ(sensor.m_pChild, nullptr);

  EXPECT_EQ(initFilterSpecification(filters,
                                    block("[FILTER 1]\nType = \"SECOND_ORDER\"\nResponseTime = 0.3\nOutPrecision = 0.01\n"
                                          "TimePrecision = 0.001\nMaxIterations = 12\n[end]\n"),
                                    sensor),
            TVK::RESULT_OK);
  EXPECT_EQ(initFilterSpecification(filters, block("[FILTER 2]\nType = \"LINEAR\"\nTimeConstant = 2\n[end]\n"), sensor),
            TVK::RESULT_OK);
  EXPECT_TRUE(reports().empty());
  ASSERT_EQ(filters.getNumFilters(), 2);
  // Filters are appended in reading order, and the rejected one took no index.
  const auto* second = dynamic_cast<const TVK::CSecondOrderFilterSpecification*>(filters.getFilter(0));
  ASSERT_NE(second, nullptr);
  EXPECT_DOUBLE_EQ(second->m_dResponseTime, double(0.3f));
  EXPECT_DOUBLE_EQ(second->m_dTimePrecision, double(0.001f));
  EXPECT_EQ(second->m_iMaxIterations, 12);
  const auto* linear = dynamic_cast<const TVK::CLinearFilterSpecification*>(filters.getFilter(1));
  ASSERT_NE(linear, nullptr);
  EXPECT_DOUBLE_EQ(linear->m_dTimeConstant, 2.0);

  // A type the library does not know makes no filter.
  EXPECT_EQ(initFilterSpecification(filters, block("[FILTER 3]\nType = \"KALMAN\"\n[end]\n"), sensor),
            TVK::RESULT_NOT_CREATED);
  EXPECT_EQ(reports(), (std::vector<std::pair<int, std::string>>{
                         {22, prefix("FUEL_SYSTEM]->[QUANTITY_SENSOR=5]->[FILTER=3]") + "Can not create a new Filter Specification!"}}));
  EXPECT_EQ(filters.getNumFilters(), 2);
}
} // namespace
