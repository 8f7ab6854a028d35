// The world's spatial grid: cells, bounds, the outside list and the packed cells beneath.
#include "WorldBodies.h"
#include "simulation/GridDB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace SimulationSystem;
using GridTest::CPlacedBody;

namespace
{
// Exercises the spatial grid, first as the world builds it and then as small grids built directly,
// by filing bodies or raw gids and reading the cells back. insertBody writes the chosen cell and
// its bounds into the caller's SGridBlock, and removeBody needs that same block to find the body
// again. Neighbourhood queries then work on what is filed: anyBodyAround gives the exact answer
// for a cell and its eight neighbours, while isClearAround may refuse a point that has nothing
// near it but must not clear one that has.
class GridDB : public ::testing::Test
{
protected:
  std::vector<std::int32_t> elements(const CGridDB& grid, int cell)
  {
    // Reads by rising index until getElement refuses, so the result keeps the cell's stored order,
    // which the comparisons below depend on. Cell -1 reads the outside list.
    std::vector<std::int32_t> out;
    std::int32_t gid = 0;
    for (int n = 0; grid.getElement(cell, n, gid); ++n)
      out.push_back(gid);
    return out;
  }

  CSimulationThread m_World{nullptr, false, true};
  // Refers to the grid owned by m_World, so m_World has to be declared first.
  CGridDB& m_Grid = *m_World.getGridDB();
};
} // namespace

TEST_F(GridDB, TheWorldsGridCoversItsMapFromZero)
{
  EXPECT_EQ(m_Grid.getOriginX(), 0.0);
  EXPECT_EQ(m_Grid.getOriginZ(), 0.0);
  EXPECT_EQ(m_Grid.getCellsX(), 1201);
  EXPECT_EQ(m_Grid.getCellsZ(), 1201);
  EXPECT_EQ(m_Grid.getCellCount(), 1201 * 1201);
  EXPECT_EQ(m_Grid.cellIndex(1201, 0), -1);
  EXPECT_EQ(m_Grid.cellIndex(0, -1), -1);
  // The index is x * 1201 + z: 1200 * 1201 + 1200 = 1442400, the last cell.
  EXPECT_EQ(m_Grid.cellIndex(1200, 1200), 1442400);
  // Cells are 500 wide, so x 250 falls in column 0 and z 1200 in row 2, giving index 2.
  EXPECT_EQ(m_Grid.cellIndexAt(250, 1200), 2);
  // A coordinate that is not a number, or is too large for a cell number, must give -1 and not
  // some arbitrary valid index.
  EXPECT_EQ(m_Grid.cellIndexAt(std::nan(""), 0), -1);
  EXPECT_EQ(m_Grid.cellIndexAt(1e300, 0), -1);
  // One past the last cell is an error and counts -1, unlike index -1 itself, which names the
  // outside list and gives its real count.
  EXPECT_EQ(m_Grid.getCount(1201 * 1201), -1);
}

TEST_F(GridDB, BodiesGoToTheirCellOrTheOutsideList)
{
  CPlacedBody inside(11, &m_World, 250, 1200), outside(12, &m_World, -10, 1200);
  SGridBlock in, out;
  m_Grid.insertBody(&inside, in);
  EXPECT_EQ(in.m_Cells[0], 2);
  EXPECT_EQ(in.m_iCellCount, 1);
  // The bounds are ordered min x, min z, max x, max z, here the sides of cell (0, 2).
  EXPECT_EQ(std::vector<float>(in.m_Bounds, in.m_Bounds + 4), (std::vector<float>{0, 1000, 500, 1500}));
  EXPECT_EQ(elements(m_Grid, 2), (std::vector<std::int32_t>{11}));

  m_Grid.insertBody(&outside, out);
  EXPECT_EQ(out.m_Cells[0], -1);
  EXPECT_EQ(m_Grid.getCount(-1), 1);
  EXPECT_EQ(elements(m_Grid, -1), (std::vector<std::int32_t>{12}));

  m_Grid.removeBody(11, in);
  m_Grid.removeBody(12, out);
  // Removal also empties the block, which is what makes a second removal with it harmless.
  EXPECT_EQ(in.m_iCellCount, 0);
  EXPECT_EQ(m_Grid.getCount(2), 0);
  EXPECT_EQ(m_Grid.getCount(-1), 0);
  // An empty block removes nothing.
  m_Grid.removeBody(11, in);
}

// Refused by a full cell, a body once vanished from collisions and searches.
TEST_F(GridDB, TheBodyAfterAFullCellIsFoundInTheOutsideList)
{
  int cell = m_Grid.cellIndexAt(750, 750);
  for (int i = 0; i < 255; ++i)
    ASSERT_TRUE(m_Grid.add(cell, 1000 + i));
  // A cell holds at most 255 elements; the 256th is refused.
  EXPECT_FALSE(m_Grid.add(cell, 2000));
  CPlacedBody late(256, &m_World, 750, 750);
  SGridBlock block;
  m_Grid.insertBody(&late, block);
  EXPECT_EQ(block.m_Cells[0], -1);
  // The block still carries the bounds of the cell the body stands in, x from 500, although it is
  // filed outside.
  EXPECT_EQ(block.m_Bounds[0], 500.0f);
  EXPECT_EQ(m_Grid.getCount(cell), 255);
  EXPECT_EQ(elements(m_Grid, -1), (std::vector<std::int32_t>{256}));
}

TEST(GridDBCells, PackedCellsGrowAndKeepTheirNeighbours)
{
  CGridDB grid;
  EXPECT_EQ(grid.getOriginX(), CGridDB::UNBUILT_ORIGIN);
  // A cell size of zero is refused.
  EXPECT_FALSE(grid.build(0, 1, 0, 0, 10, 10));
  // Cell size 10, room for one element per cell, area 10 to 20. The grid gains a cell around the
  // area, so it starts at 0 and has 3 cells a side.
  ASSERT_TRUE(grid.build(10, 1, 10, 10, 20, 20));
  EXPECT_EQ(grid.getOriginX(), 0.0);
  EXPECT_EQ(grid.getCellsX(), 3);
  EXPECT_EQ(grid.getUsedBytes(), 9);
  // Past the one element of room the area grows; every cell keeps its own.
  for (int i = 0; i < 9; ++i)
    for (int n = 0; n <= i % 3; ++n)
      ASSERT_TRUE(grid.add(8 - i, 100 * i + n));
  // One count byte for each of the 9 cells plus four bytes per gid; the cells hold 1, 2 or 3 gids,
  // three cells of each, so 18.
  EXPECT_EQ(grid.getUsedBytes(), 9 + 4 * 18);
  for (int i = 0; i < 9; ++i)
    ASSERT_EQ(grid.getCount(8 - i), i % 3 + 1);
  std::int32_t gid = 0;
  ASSERT_TRUE(grid.getElement(6, 2, gid));
  EXPECT_EQ(gid, 202);
  EXPECT_FALSE(grid.remove(6, 3));
  EXPECT_FALSE(grid.remove(6, -1));
  ASSERT_TRUE(grid.remove(6, 1));
  // Cell 6 was filled at i = 2 with 200, 201, 202. Taking index 1 closes the gap, so 202 moves
  // down from index 2.
  ASSERT_TRUE(grid.getElement(6, 1, gid));
  EXPECT_EQ(gid, 202);
  // Cell 5, filled at i = 3, must be untouched by the removal next to it.
  ASSERT_TRUE(grid.getElement(5, 0, gid));
  EXPECT_EQ(gid, 300);
  EXPECT_FALSE(grid.getElement(6, 2, gid));
  grid.close();
  EXPECT_EQ(grid.getCellCount(), 0);
  EXPECT_EQ(grid.getOriginZ(), CGridDB::UNBUILT_ORIGIN);
}

TEST_F(GridDB, RemovalTakesTheLastEqualGidOfTheCell)
{
  CPlacedBody body(7, &m_World, 250, 250);
  SGridBlock block;
  m_Grid.insertBody(&body, block);
  m_Grid.add(block.m_Cells[0], 8);
  m_Grid.add(block.m_Cells[0], 7);
  m_Grid.removeBody(7, block);
  // The cell held 7, 8, 7. Taking the first 7 would have left 8, 7.
  EXPECT_EQ(elements(m_Grid, block.m_Cells[0]), (std::vector<std::int32_t>{7, 8}));
}

// Cells over three blocks with no spare room at first: every block borrows room from a later one or
// grows the area, and no cell loses or mixes up its elements.
TEST(GridDBCells, CellsOfEveryBlockKeepTheirElementsWhileBlocksWiden)
{
  CGridDB grid;
  ASSERT_TRUE(grid.build(10, 0, 10, 10, 500, 500));
  ASSERT_EQ(grid.getCellCount(), 51 * 51);
  std::vector<std::vector<std::int32_t>> model(std::size_t(grid.getCellCount()));
  // Indices on both sides of 1024 and 2048, plus the first and last cells, so that room is
  // exchanged across block borders.
  const int cells[] = {0, 1023, 1024, 1500, 2047, 2048, 2600};
  unsigned seed = 7;
  int used = grid.getCellCount();
  for (int step = 0; step < 3000; ++step)
  {
    // A fixed seed and wrapping unsigned arithmetic repeat the same sequence on every run.
    seed = seed * 1103515245u + 12345u;
    const int cell = cells[(seed >> 8) % 7];
    auto& held = model[std::size_t(cell)];
    // About two steps in three add, so the cells keep growing while removals still open gaps.
    if (held.empty() || (seed >> 20) % 3 != 0)
    {
      ASSERT_EQ(grid.add(cell, step), held.size() < 255);
      if (held.size() < 255)
        held.push_back(step), used += 4;
    }
    else
    {
      const int n = int((seed >> 4) % held.size());
      ASSERT_TRUE(grid.remove(cell, n));
      // The model erases in order, so the final comparison also proves that the grid keeps the
      // order of the remaining gids.
      held.erase(held.begin() + n);
      used -= 4;
    }
  }
  EXPECT_EQ(grid.getUsedBytes(), used);
  for (int cell : cells)
  {
    std::vector<std::int32_t> found;
    std::int32_t gid = 0;
    for (int n = 0; grid.getElement(cell, n, gid); ++n)
      found.push_back(gid);
    EXPECT_EQ(found, model[std::size_t(cell)]) << "cell " << cell;
  }
  // Cells beside the used ones were never written and must not have picked up a neighbour's gids.
  EXPECT_EQ(grid.getCount(1), 0);
  EXPECT_EQ(grid.getCount(2599), 0);
}

TEST_F(GridDB, TheCellsAroundACellAnswerWhetherTheyFileABody)
{
  // Row x = 1 of the cells around z = 15 begins at index 1215, the last bit of a filled-bits word,
  // so its three cells straddle two words.
  EXPECT_FALSE(m_Grid.anyBodyAround(1, 15));
  EXPECT_FALSE(m_Grid.anyBodyAround(600, 600));
  EXPECT_FALSE(m_Grid.anyBodyAround(0, 0));
  EXPECT_FALSE(m_Grid.anyBodyAround(-5, -5));

  // In the middle of cell (1, 16).
  CPlacedBody filed(11, &m_World, 750, 8250);
  SGridBlock block;
  m_Grid.insertBody(&filed, block);
  // 1 * 1201 + 16 = 1217.
  ASSERT_EQ(block.m_Cells[0], 1217);
  struct SCase
  {
    int m_iX, m_iZ;
    bool m_bFound;
  };
  // A cell finds the body when both its numbers differ from (1, 16) by at most one: (2, 17) does,
  // while (1, 14) reaches only row 15.
  for (const SCase& c : {SCase{1, 15, true}, SCase{1, 17, true}, SCase{2, 17, true}, SCase{0, 15, true},
                         SCase{2, 15, true}, SCase{1, 14, false}, SCase{1, 18, false}, SCase{3, 16, false},
                         SCase{-1, 16, false}, SCase{0, 0, false}})
    EXPECT_EQ(m_Grid.anyBodyAround(c.m_iX, c.m_iZ), c.m_bFound) << c.m_iX << ", " << c.m_iZ;

  // The outside list counts for the cells off the grid only.
  CPlacedBody outside(12, &m_World, -10, 1200);
  SGridBlock out;
  m_Grid.insertBody(&outside, out);
  ASSERT_EQ(out.m_Cells[0], -1);
  // Column 0 has the off-grid column -1 among its neighbours, so the outside body counts; column 1
  // reaches only columns 0 to 2.
  EXPECT_TRUE(m_Grid.anyBodyAround(0, 600));
  EXPECT_TRUE(m_Grid.anyBodyAround(-700, 3));
  EXPECT_TRUE(m_Grid.anyBodyAround(1200, 1200));
  EXPECT_FALSE(m_Grid.anyBodyAround(600, 600));
  EXPECT_FALSE(m_Grid.anyBodyAround(1, 600));
  m_Grid.removeBody(11, block);
  m_Grid.removeBody(12, out);
  EXPECT_FALSE(m_Grid.anyBodyAround(1, 15));
  EXPECT_FALSE(m_Grid.anyBodyAround(0, 600));
}

TEST_F(GridDB, ACellAtTheEdgeFindsTheFiledCellsBesideIt)
{
  // Cells (0, 5) and (1200, 1200), the last; nothing off the grid.
  CPlacedBody first(11, &m_World, 250, 2750), last(12, &m_World, 600250, 600250);
  SGridBlock firstBlock, lastBlock;
  m_Grid.insertBody(&first, firstBlock);
  m_Grid.insertBody(&last, lastBlock);
  ASSERT_EQ(firstBlock.m_Cells[0], 5);
  ASSERT_EQ(lastBlock.m_Cells[0], 1442400);
  // With the outside list empty, a true answer below can only come from a filed cell.
  ASSERT_EQ(m_Grid.getCount(CGridDB::OUTSIDE), 0);
  struct SCase
  {
    int m_iX, m_iZ;
    bool m_bFound;
  };
  // The queried cell may itself lie off the grid: (-1, 5) still reaches column 0, but (-2, 5)
  // stops at column -1. The far corner behaves the same way around 1200.
  for (const SCase& c : {SCase{-1, 5, true}, SCase{-1, 4, true}, SCase{-1, 6, true}, SCase{0, 4, true},
                         SCase{0, 6, true}, SCase{-1, 7, false}, SCase{-2, 5, false}, SCase{0, 7, false},
                         SCase{0, 3, false}, SCase{1201, 1201, true}, SCase{1200, 1201, true},
                         SCase{1201, 1199, true}, SCase{1199, 1201, true}, SCase{1202, 1200, false},
                         SCase{1201, 1198, false}, SCase{1200, 1202, false}, SCase{-5, -5, false}})
    EXPECT_EQ(m_Grid.anyBodyAround(c.m_iX, c.m_iZ), c.m_bFound) << c.m_iX << ", " << c.m_iZ;
  m_Grid.removeBody(11, firstBlock);
  m_Grid.removeBody(12, lastBlock);
  EXPECT_FALSE(m_Grid.anyBodyAround(-1, 5));
  EXPECT_FALSE(m_Grid.anyBodyAround(1201, 1201));
}

namespace
{
// Coordinates at and just beside the sides of cells -3 to 30, and some no cell holds.
std::vector<double> probeCoordinates()
{
  // Includes values whose cell number would overflow 32 bits (3e12 / 500 is 6e9), a point in the
  // last cell and one just past it.
  std::vector<double> out{std::nan(""), 1e300, -1e300, 3e12, -3e12, HUGE_VAL, -HUGE_VAL, 600250.0, 600600.0};
  for (int k = -3; k <= 30; ++k)
    for (double offset : {-8.0, -7.8, -1e-7, 0.0, 1e-7, 7.8, 8.0, 250.0})
      out.push_back(500.0 * k + offset);
  return out;
}

// Every point the grid calls clear has no body in the cells around its cell; how many are clear.
int checkClearPoints(const CGridDB& grid)
{
  const std::vector<double> probes = probeCoordinates();
  int clear = 0;
  for (double x : probes)
    for (double z : probes)
    {
      // Checked one way only: a refused point may still be empty around, so the returned count is
      // what shows that the answer is not always a refusal.
      if (!grid.isClearAround(x, z))
        continue;
      ++clear;
      EXPECT_FALSE(grid.anyBodyAround(grid.cellX(x), grid.cellZ(z))) << "clear at " << x << ", " << z;
    }
  return clear;
}
} // namespace

TEST_F(GridDB, PointsClearOfTheFilledCellsHaveNoBodyAround)
{
  // 9 special values plus 34 cell sides with 8 offsets make 281 coordinates, so 78961 pairs.
  const int all = int(probeCoordinates().size() * probeCoordinates().size());
  EXPECT_EQ(checkClearPoints(m_Grid), all - 1) << "all but NaN, NaN";

  // Cell (4, 6); then refiled into the cell beside it, (5, 6), and into (5, 7).
  CPlacedBody moving(11, &m_World, 2250, 3250);
  SGridBlock block;
  m_Grid.insertBody(&moving, block);
  const int aroundOne = checkClearPoints(m_Grid);
  EXPECT_GT(aroundOne, all / 2);
  // The body is in column 4, so columns 3 to 5, x from 1500 to 3000, must not be clear. Outside
  // them, clearness is asserted only from 8 beyond the side.
  EXPECT_FALSE(m_Grid.isClearAround(1500.0 + 1e-7, 3250)) << "beside the cell's left neighbour";
  EXPECT_TRUE(m_Grid.isClearAround(1500.0 - 8.0, 3250));
  EXPECT_FALSE(m_Grid.isClearAround(3000.0 - 1e-7, 3250));
  EXPECT_TRUE(m_Grid.isClearAround(3000.0 + 8.0, 3250));
  // Columns 5 and then 6, both in row 6.
  for (const double x : {2750.0, 3250.0})
  {
    // Removal has to come before the next insertBody, which overwrites the block that says where
    // the body is filed.
    m_Grid.removeBody(11, block);
    moving.moveTo(x, 3250);
    m_Grid.insertBody(&moving, block);
    checkClearPoints(m_Grid);
    EXPECT_FALSE(m_Grid.isClearAround(x + 500.0, 3250)) << "in the neighbour cell";
    EXPECT_TRUE(m_Grid.isClearAround(x + 1000.0, 3250)) << "beyond the neighbour cell";
    // For x 2750 this is 1742, in column 3: beside the old column 4 but two away from the new
    // column 5.
    EXPECT_TRUE(m_Grid.isClearAround(x - 1000.0 - 8.0, 3250)) << "left behind";
  }
  m_Grid.removeBody(11, block);
  moving.moveTo(3250, 3750);
  m_Grid.insertBody(&moving, block);
  // Row 7 makes rows 6 to 8 unclear, up to z 4500.
  EXPECT_FALSE(m_Grid.isClearAround(3250, 4500.0 - 1e-7));
  EXPECT_TRUE(m_Grid.isClearAround(3250, 2500.0 - 8.0));

  // Two bodies: their bounds, until the far one leaves.
  CPlacedBody far(12, &m_World, 12250, 250 + 500 * 20);
  SGridBlock farBlock;
  m_Grid.insertBody(&far, farBlock);
  checkClearPoints(m_Grid);
  // Cell (16, 16) has no body near it, but lies within the rectangle spanning (6, 7) and (24, 20),
  // so it is refused.
  EXPECT_FALSE(m_Grid.isClearAround(8000, 8000)) << "between the two";
  m_Grid.removeBody(12, farBlock);
  EXPECT_TRUE(m_Grid.isClearAround(8000, 8000));

  // A body in the first column, and one in the outside list: nothing is clear.
  CPlacedBody first(13, &m_World, 250, 250 + 500 * 20), outside(14, &m_World, -5000, 1200);
  SGridBlock firstBlock, outBlock;
  for (auto [body, filed] : {std::pair{&first, &firstBlock}, std::pair{&outside, &outBlock}})
  {
    m_Grid.insertBody(body, *filed);
    EXPECT_EQ(checkClearPoints(m_Grid), 0);
    m_Grid.removeBody(body->getId(), *filed);
    // The count equals the one taken at cell (4, 6), because the probes repeat the same offsets in
    // every cell and the body's neighbourhood stays within them.
    EXPECT_EQ(checkClearPoints(m_Grid), aroundOne);
  }
  m_Grid.removeBody(11, block);
  EXPECT_EQ(checkClearPoints(m_Grid), all - 1);
}

// Elements added to and taken from the cells directly count as the bodies do.
TEST(GridDBCells, CellsFilledDirectlyBoundTheClearPoints)
{
  CGridDB grid;
  EXPECT_FALSE(grid.isClearAround(0, 0)) << "not built";
  ASSERT_TRUE(grid.build(10, 4, 10, 10, 500, 500));
  EXPECT_TRUE(grid.isClearAround(0, 0));
  const int cell = grid.cellIndex(20, 30);
  ASSERT_TRUE(grid.add(cell, 5));
  ASSERT_TRUE(grid.add(cell, 6));
  // x 205 and z 305 fall in cell (20, 30) itself, while z 100 below is row 10, far from it.
  EXPECT_FALSE(grid.isClearAround(205, 305));
  EXPECT_TRUE(grid.isClearAround(205, 100));
  ASSERT_TRUE(grid.remove(cell, 0));
  EXPECT_FALSE(grid.isClearAround(205, 305)) << "one element left";
  // The remaining gid moved down to index 0, so the same call takes it and empties the cell.
  ASSERT_TRUE(grid.remove(cell, 0));
  EXPECT_TRUE(grid.isClearAround(205, 305));
  grid.close();
  // A closed grid, like one not yet built, clears no point.
  EXPECT_FALSE(grid.isClearAround(205, 305));
}
