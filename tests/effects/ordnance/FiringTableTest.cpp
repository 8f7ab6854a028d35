// Firing tables written byte for byte at the file's offsets, read back and looked up.
#include "effects/ordnance/FiringTable.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using SimulationSystem::SFiringTable;

namespace
{
// A row is 4 bytes of elevation, 4 of the filled count, then 201 heights and 201 times of 4 bytes
// each: 8 + 804 + 804 = 1616. The offsets in row() follow from the same sum, with the times
// starting at 8 + 804 = 812.
constexpr std::size_t ROW_BYTES = 1616;

// The file's bytes, filled at its own offsets (little-endian).
class CTableBytes
{
public:
  // Every byte starts at zero, so a row that a test never writes reads as elevation 0 with no
  // filled points.
  CTableBytes(std::int32_t maxHeight, std::int32_t step, std::int32_t rows) : m_Bytes(SFiringTable::FILE_SIZE, 0)
  {
    putInt(0, maxHeight);
    putInt(4, step);
    putInt(8, rows);
  }
  // Row r: elevation, filled points, height and time of point i given by the functions.
  void row(std::int32_t r, float elevation, std::int32_t filled, const std::function<float(int)>& height,
           const std::function<float(int)>& time)
  {
    // Row 1 starts at 12 + 1616 = 1628, just past the three header words. Nothing checks the
    // offset against the buffer, so r must be a row the file has, 0 to 89.
    const std::size_t at = 12 + ROW_BYTES * r;
    putFloat(at, elevation);
    putInt(at + 4, filled);
    // Every point is written whatever the filled count says, so a test can tell whether values
    // past that count are read too.
    for (int i = 0; i < SFiringTable::POINTS; ++i)
    {
      putFloat(at + 8 + 4 * i, height(i));
      putFloat(at + 812 + 4 * i, time(i));
    }
  }
  void putInt(std::size_t at, std::int32_t value) { putWord(at, std::uint32_t(value)); }
  void putFloat(std::size_t at, float value)
  {
    // The float's bits are copied unchanged into an integer, so that both kinds of value go
    // through the same byte order in putWord().
    std::uint32_t word;
    std::memcpy(&word, &value, 4);
    putWord(at, word);
  }
  std::vector<char>& bytes() { return m_Bytes; }

private:
  void putWord(std::size_t at, std::uint32_t word)
  {
    // The lowest byte goes first whatever the host's own order: 1000 is 0x3E8 and is stored as E8
    // 03 00 00.
    for (int b = 0; b < 4; ++b)
      m_Bytes[at + b] = char(word >> (8 * b));
  }
  std::vector<char> m_Bytes;
};

class FiringTable : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable string, and the
    // pattern holds the folder's real name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "kalvex_table_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_Folder = pattern;
  }
  void TearDown() override
  {
    // With an error code remove_all reports a failure instead of throwing, so a failed cleanup
    // cannot fail a test.
    std::error_code ignored;
    std::filesystem::remove_all(m_Folder, ignored);
  }
  // Writes only the first size bytes, which is how a truncated file is made; size must not exceed
  // the buffer. The stream is a temporary, so the file is closed before its path is returned.
  std::string write(const std::vector<char>& bytes, std::size_t size, const char* name = "table.bin")
  {
    const std::string path = (m_Folder / name).string();
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(size));
    return path;
  }
  // Takes the table by value because bytes() is not const, which also lets a test pass
  // climbingRows() directly. A refused load is reported with EXPECT, since ASSERT cannot be used
  // in a function that returns a value.
  std::unique_ptr<SFiringTable> loaded(CTableBytes table)
  {
    auto result = std::make_unique<SFiringTable>();
    EXPECT_TRUE(result->load(write(table.bytes(), table.bytes().size()).c_str()));
    return result;
  }

  std::filesystem::path m_Folder;
};

// Three rows 1°, 2°, 3° climbing 1, 2 and 3 m per 100 m step, times 0.1 s per step plus the row's
// own tenth of a millisecond; 1000 m ceiling.
CTableBytes climbingRows()
{
  // All 201 points are filled, so the rows reach 20000 m. At 500 m, point 5, they stand at 5, 10
  // and 15 m. The small time offset of each row shows in the result which row answered.
  CTableBytes table(1000, 100, 3);
  for (int r = 0; r < 3; ++r)
    table.row(r, float(r + 1), 201, [r](int i) { return float((r + 1) * i); },
              [r](int i) { return 0.1f * float(i) + 0.0001f * float(r); });
  return table;
}

// Tries a coarse grid and stops at the first answer. On the climbing rows distance 0 with height 0
// already succeeds, while a cleared table must refuse all 25 pairs.
bool anyLookup(const SFiringTable& table)
{
  double elevation = -7.0, time = -7.0;
  for (double distance : {0.0, 50.0, 150.0, 1000.0, 19999.0})
    for (double height : {-100.0, 0.0, 1.0, 5.0, 500.0})
      if (table.lookup(distance, height, elevation, time))
        return true;
  return false;
}
} // namespace

TEST_F(FiringTable, ReadsEveryFieldAtItsOffset)
{
  CTableBytes bytes = climbingRows();
  // Row 89 lies beyond the three rows in use and claims 7 points, yet its point 200 is checked
  // below: loading keeps the whole file, not just the part that lookups need.
  bytes.row(89, 12.5f, 7, [](int i) { return -float(i); }, [](int i) { return 2.0f * float(i); });
  const auto table = loaded(bytes);
  EXPECT_EQ(table->m_iMaxHeight, 1000);
  EXPECT_EQ(table->m_iStep, 100);
  EXPECT_EQ(table->m_iRows, 3);
  EXPECT_EQ(table->m_Rows[1].m_fElevation, 2.0f);
  EXPECT_EQ(table->m_Rows[1].m_iFilled, 201);
  EXPECT_EQ(table->m_Rows[2].m_Heights[200], 600.0f);
  EXPECT_EQ(table->m_Rows[89].m_fElevation, 12.5f);
  EXPECT_EQ(table->m_Rows[89].m_iFilled, 7);
  EXPECT_EQ(table->m_Rows[89].m_Heights[200], -200.0f);
  EXPECT_EQ(table->m_Rows[89].m_Times[200], 400.0f);
}

// The same object is loaded twice, so the failed second load has to clear what the first one left.
// The lookup asserted in between proves that the later refusal comes from the clearing.
TEST_F(FiringTable, AMissingFileLeavesTheZeroTable)
{
  CTableBytes bytes = climbingRows();
  SFiringTable table;
  ASSERT_TRUE(table.load(write(bytes.bytes(), bytes.bytes().size()).c_str()));
  ASSERT_TRUE(anyLookup(table));
  EXPECT_FALSE(table.load((m_Folder / "absent.bin").string().c_str()));
  EXPECT_EQ(table.m_iStep, 0);
  EXPECT_EQ(table.m_Rows[0].m_iFilled, 0);
  EXPECT_FALSE(anyLookup(table));
  EXPECT_FALSE(table.load(nullptr));
}

TEST_F(FiringTable, MalformedFilesAreRefusedWhole)
{
  // Each case writes m_uSize bytes after replacing one integer. The first two put 1000 over the
  // 1000 already there, so only their length is wrong.
  const struct
  {
    std::size_t m_uSize;
    std::size_t m_uOffset;
    std::int32_t m_iValue;
    const char* m_sWhat;
  } cases[] = {{SFiringTable::FILE_SIZE - 1, 0, 1000, "one byte short"},
               {0, 0, 1000, "empty"},
               {SFiringTable::FILE_SIZE, 8, 91, "91 rows"},
               {SFiringTable::FILE_SIZE, 8, -1, "negative rows"},
               {SFiringTable::FILE_SIZE, 4, -100, "negative step"},
               {SFiringTable::FILE_SIZE, 12 + ROW_BYTES + 4, 202, "202 points in row 1"},
               {SFiringTable::FILE_SIZE, 12 + ROW_BYTES * 89 + 4, -1, "negative points in an unused row"}};
  for (const auto& entry : cases)
  {
    CTableBytes bytes = climbingRows();
    bytes.putInt(entry.m_uOffset, entry.m_iValue);
    SFiringTable table;
    EXPECT_FALSE(table.load(write(bytes.bytes(), entry.m_uSize).c_str())) << entry.m_sWhat;
    EXPECT_EQ(table.m_iStep, 0) << entry.m_sWhat;
    EXPECT_EQ(table.m_iRows, 0) << entry.m_sWhat;
    // Row 0 holds elevation 1 in the file, so a zero here shows that nothing read before the
    // refusal was kept.
    EXPECT_EQ(table.m_Rows[0].m_fElevation, 0.0f) << entry.m_sWhat;
    EXPECT_FALSE(anyLookup(table)) << entry.m_sWhat;
  }
}

TEST_F(FiringTable, AHeightAboveTheCeilingIsOutsideAtAnyDistance)
{
  CTableBytes bytes = climbingRows();
  // With row 2 at 2000 m everywhere, rows 1 and 2 bracket both heights at each distance; at 19000
  // m row 1 stands at 380 m. Only the ceiling can therefore refuse 1000.5 m, and 1000 m itself is
  // still inside.
  bytes.row(2, 3.0f, 201, [](int i) { return 2000.0f; }, [](int i) { return 1.0f; });
  const auto table = loaded(bytes);
  double elevation = 0.0, time = 0.0;
  for (double distance : {0.0, 100.0, 250.0, 19000.0})
  {
    EXPECT_TRUE(table->lookup(distance, 1000.0, elevation, time)) << distance;
    EXPECT_FALSE(table->lookup(distance, 1000.5, elevation, time)) << distance;
  }
}

TEST_F(FiringTable, ARowPointAnswersItsRow)
{
  const auto table = loaded(climbingRows());
  double elevation = 0.0, time = 0.0;
  ASSERT_TRUE(table->lookup(500.0, 10.0, elevation, time));
  EXPECT_DOUBLE_EQ(elevation, 2.0);
  // The expected time repeats the float arithmetic of climbingRows(), because the file stores
  // floats and 0.5001 as a double would differ.
  EXPECT_DOUBLE_EQ(time, double(0.1f * 5.0f + 0.0001f));
  ASSERT_TRUE(table->lookup(500.0, 5.0, elevation, time));
  EXPECT_DOUBLE_EQ(elevation, 1.0);
  EXPECT_DOUBLE_EQ(time, double(0.1f * 5.0f));
}

TEST_F(FiringTable, InterpolatesAlongDistanceThenBetweenRows)
{
  const auto table = loaded(climbingRows());
  double elevation = 0.0, time = 0.0;
  // At 250 m the rows stand at 2.5 and 5 m: 3.75 m lies halfway.
  ASSERT_TRUE(table->lookup(250.0, 3.75, elevation, time));
  EXPECT_NEAR(elevation, 1.5, 1e-12);
  // Halfway between the rows adds half of their 0.0001 s offset. The tolerance is wider than for
  // the elevation because the stored times are rounded to float, while these heights are exact.
  EXPECT_NEAR(time, 0.25 + 0.00005, 1e-6);
  // 6 m at 250 m lies between the second and third rows (5 and 7.5 m).
  ASSERT_TRUE(table->lookup(250.0, 6.0, elevation, time));
  // (6 − 5) / (7.5 − 5) = 0.4 of the way from elevation 2 to 3.
  EXPECT_NEAR(elevation, 2.4, 1e-12);
  // Below every row: nothing brackets it.
  EXPECT_FALSE(table->lookup(250.0, 2.0, elevation, time));
  EXPECT_FALSE(table->lookup(-1.0, 0.0, elevation, time));
}

TEST_F(FiringTable, RowPairsShortOfTheNextPointAreSkipped)
{
  CTableBytes bytes = climbingRows();
  // Row 1 holds points 0..3 only: the pairs (0, 1) and (1, 2) end at distance index 2.
  bytes.putInt(12 + ROW_BYTES + 4, 4);
  const auto table = loaded(bytes);
  double elevation = 0.0, time = 0.0;
  // 299 m falls between points 2 and 3, which row 1 still has; the first two rows stand at 2.99
  // and 5.98 m there, around 3 m.
  EXPECT_TRUE(table->lookup(299.0, 3.0, elevation, time));
  // 300 m is point 3 and needs point 4 as well, which row 1 lacks. Both row pairs include row 1,
  // so neither can answer, even though 3 m is exactly the height of row 0.
  EXPECT_FALSE(table->lookup(300.0, 3.0, elevation, time));
  EXPECT_FALSE(table->lookup(300.0, 5.0, elevation, time));
  // A distance beyond every row's last point.
  EXPECT_FALSE(table->lookup(20000.0, 0.0, elevation, time));
  // This is 1e10 steps, more than a 32-bit index can hold, and must be refused rather than wrapped
  // to a valid point.
  EXPECT_FALSE(table->lookup(1e12, 0.0, elevation, time));
}

TEST_F(FiringTable, TheFirstBracketingPairWins)
{
  CTableBytes bytes(1000, 100, 3);
  // Heights 0, 10, 0 by row: both pairs bracket 4 m.
  bytes.row(0, 1.0f, 201, [](int) { return 0.0f; }, [](int) { return 1.0f; });
  bytes.row(1, 2.0f, 201, [](int) { return 10.0f; }, [](int) { return 2.0f; });
  bytes.row(2, 3.0f, 201, [](int) { return 0.0f; }, [](int) { return 3.0f; });
  const auto table = loaded(bytes);
  double elevation = 0.0, time = 0.0;
  ASSERT_TRUE(table->lookup(150.0, 4.0, elevation, time));
  // The first pair gives 1 + 4 / 10 = 1.4; the second, falling from 10 to 0, would give 2.6.
  EXPECT_NEAR(elevation, 1.4, 1e-12);
  EXPECT_NEAR(time, 1.4, 1e-12);
}

// With both heights at 7 m the interpolation would divide zero by zero. The exact comparisons fail
// on a NaN as well as on a blend of the two rows.
TEST_F(FiringTable, EqualBracketingHeightsAnswerTheLowerRow)
{
  CTableBytes bytes(1000, 100, 2);
  bytes.row(0, 1.0f, 201, [](int) { return 7.0f; }, [](int) { return 1.0f; });
  bytes.row(1, 2.0f, 201, [](int) { return 7.0f; }, [](int) { return 2.0f; });
  const auto table = loaded(bytes);
  double elevation = 0.0, time = 0.0;
  ASSERT_TRUE(table->lookup(150.0, 7.0, elevation, time));
  EXPECT_EQ(elevation, 1.0);
  EXPECT_EQ(time, 1.0);
}
