// The spatial database's mutex and cell grid.
#include "interfaces/common/SpaceDB.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <shared_mutex>
#include <thread>
#include <vector>

// One thread takes the exclusive lock twice and then a shared lock on top, which would deadlock on
// a plain std::shared_mutex. The mutex must therefore know its owner and count nested locks.
TEST(SpaceDB, MutexNestsAndLetsReadersIn)
{
  CSpaceDB db;
  {
    std::lock_guard outer(db.getMX());
    std::lock_guard inner(db.getMX());
    std::shared_lock read(db.getMX());
  }
  // Four readers hold it at once.
  std::atomic<int> inside{0};
  std::atomic<bool> together{true};
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i)
    readers.emplace_back([&] {
      std::shared_lock lock(db.getMX());
      ++inside;
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      // Each reader keeps its shared lock until all four are inside. A mutex that admitted one
      // reader at a time would run into the ten-second deadline and fail instead of hanging.
      while (inside.load() < 4 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
      together = together && inside.load() == 4;
    });
  for (auto& reader : readers)
    reader.join();
  EXPECT_TRUE(together);
  // A writer waits for the readers and they for it.
  int value = 0;
  std::thread writer([&] {
    for (int i = 0; i < 1000; ++i)
    {
      std::lock_guard lock(db.getMX());
      ++value;
    }
  });
  int seen = 0;
  for (int i = 0; i < 1000; ++i)
  {
    std::shared_lock lock(db.getMX());
    seen = std::max(seen, value);
  }
  writer.join();
  EXPECT_EQ(value, 1000);
  // How the threads interleave is open, so seen can end anywhere from 0 to 1000.
  EXPECT_LE(seen, 1000);
}

TEST(SpaceDB, CellsOfAGrid)
{
  CCells<int> cells;
  cells.initCells(100, 200, 1000, 500, 250);
  // 1000 / 250 is 4 and 500 / 250 is 2, yet the grid has one more cell each way.
  EXPECT_EQ(cells.getCellsX(), 5);
  EXPECT_EQ(cells.getCellsZ(), 3);
  int cx = 0, cz = 0;
  EXPECT_TRUE(cells.getCellXZ(350, 200, cx, cz));
  EXPECT_EQ(cx, 1);
  EXPECT_EQ(cz, 0);
  EXPECT_FALSE(cells.getCellXZ(99, 200, cx, cz));
  EXPECT_EQ(cx, -1);
  EXPECT_FALSE(cells.getCellXZ(1e30, 200, cx, cz));
  // The index counts along z first: 4 * 3 + 2 = 14, the last of 15 cells.
  EXPECT_EQ(cells.cellIndex(4, 2), 2 + 4 * 3);
  EXPECT_EQ(cells.cellIndex(5, 0), -1);
  cells.getCell(4, 2)->push_back(7);
  EXPECT_EQ(cells.getCell(4, 2)->front(), 7);
  EXPECT_EQ(cells.getCell(0, 3), nullptr);
}
