/*
 * Checks that the targeting grid keeps its cells row by row, zeroed by each resize, and answers an
 * index outside it with one shared spare cell and an error line.
 */
#include "ai/aircraft/targeting/QuickCellGrid.h"
#include "interfaces/core/Error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(QuickCellGridTest, CellsAreRowMajorAndOutOfRangeCellsAreReportedEachTime)
{
  std::vector<std::string> lines;
  CGlobalError::ms_pErr->setSink([&lines](const std::string& place, const std::string& text) { lines.push_back(text); });
  AI::CQuickCellGrid grid;
  grid.resize(3);
  for (std::uint32_t row = 0; row < 3; ++row)
    for (std::uint32_t column = 0; column < 3; ++column)
    {
      EXPECT_EQ(grid.at(row, column), 0.0f);
      grid.at(row, column) = float(row * 3 + column);
    }
  EXPECT_EQ(&grid.at(1, 0), &grid.at(0, 0) + 3);
  EXPECT_TRUE(lines.empty());
  float& spare = grid.at(3, 0);
  spare = 7.0f;
  EXPECT_EQ(&grid.at(0, 3), &spare);
  EXPECT_EQ(lines, (std::vector<std::string>{"Quick cell is out of range! Targeting will fail!",
                                             "Quick cell is out of range! Targeting will fail!"}));
  EXPECT_EQ(grid.at(2, 2), 8.0f);
  grid.resize(2);
  EXPECT_EQ(grid.at(1, 1), 0.0f);
  // The sink holds the local list by reference, so it is taken off before the list goes.
  CGlobalError::ms_pErr->setSink({});
}
} // namespace
