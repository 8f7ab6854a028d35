// The generated firing tables against a point mass integrated here on its own, and the shipped
// tables as the build wrote them.
#include "tools/firingtable/FiringTableGenerator.h"

#include "interfaces/flightmodel/BulletParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

using namespace SimulationSystem;

namespace
{
const char* const PROJECTILES[] = {"Bullet_7_92mm", "Bullet_13mm", "Shell_20mm_HE"};
const double ELEVATIONS[] = {0.0, 3.0, 10.0};
const double DISTANCES[] = {300.0, 600.0, 900.0};

std::string projectilePath(const char* name)
{
  const char* source = std::getenv("KALVEX_SOURCE_DIR");
  return std::string(source ? source : ".") + "/data/LuaScripts/WorldObjects/Ballistics/" + name + ".txt";
}

// Troposphere of the standard atmosphere: 288.15 K, 101325 Pa, -6.5 K/km.
double isaDensity(double height)
{
  const double t = 288.15 - 0.0065 * height;
  return 101325.0 * std::pow(t / 288.15, 9.80665 / (287.05287 * 0.0065)) / (287.05287 * t);
}

struct SPoint
{
  double m_dHeight;
  double m_dTime;
};

// Classical RK4 at 1 ms on x, y, vx, vy; the height and time at the distance by the straight line
// between the two steps around it.
SPoint integrate(const SProjectileBallistics& p, double elevation, double distance, bool drag)
{
  // The drag coefficient by Mach number, written out here: flat below Mkr, rising to Cx_max at
  // Mach 1, easing to Cx_1 at Mmax and flat beyond.
  const TVK::SDragLaw& law = p.m_Law;
  const auto cx = [&](double m) {
    if (m > 1.0)
      return m > law.m_fMmax ? double(law.m_fCx1)
                             : law.m_fCxMax + (law.m_fCx1 - law.m_fCxMax) * (m - 1.0) / (law.m_fMmax - 1.0);
    return m < law.m_fMkr ? double(law.m_fCx0)
                          : law.m_fCxMax + (law.m_fCx0 - law.m_fCxMax) * (1.0 - m) / (1.0 - law.m_fMkr);
  };
  const auto derivative = [&](const double s[4], double out[4]) {
    const double speed = std::hypot(s[2], s[3]);
    const double k = drag ? 0.5 * isaDensity(s[1]) * cx(speed / 340.294) * p.m_dArea / p.m_dMass * speed : 0.0;
    out[0] = s[2];
    out[1] = s[3];
    out[2] = -k * s[2];
    out[3] = -k * s[3] - 9.80665;
  };
  const double h = 0.001;
  const double a = elevation * M_PI / 180.0;
  double s[4] = {0.0, 0.0, p.m_dSpeed * std::cos(a), p.m_dSpeed * std::sin(a)};
  double t = 0.0;
  while (true)
  {
    double k[4][4], tmp[4];
    derivative(s, k[0]);
    for (int i = 0; i < 4; ++i)
      tmp[i] = s[i] + h / 2 * k[0][i];
    derivative(tmp, k[1]);
    for (int i = 0; i < 4; ++i)
      tmp[i] = s[i] + h / 2 * k[1][i];
    derivative(tmp, k[2]);
    for (int i = 0; i < 4; ++i)
      tmp[i] = s[i] + h * k[2][i];
    derivative(tmp, k[3]);
    double next[4];
    for (int i = 0; i < 4; ++i)
      next[i] = s[i] + h / 6 * (k[0][i] + 2 * k[1][i] + 2 * k[2][i] + k[3][i]);
    if (next[0] >= distance)
    {
      const double f = (distance - s[0]) / (next[0] - s[0]);
      return {s[1] + f * (next[1] - s[1]), t + f * h};
    }
    for (int i = 0; i < 4; ++i)
      s[i] = next[i];
    t += h;
  }
}

SProjectileBallistics read(const char* name)
{
  SProjectileBallistics projectile;
  std::string error;
  EXPECT_TRUE(CFiringTableGenerator::readProjectile(projectilePath(name), projectile, error)) << error;
  return projectile;
}

std::int32_t rowOf(double elevation)
{
  return std::int32_t(std::lround((elevation - CFiringTableGenerator::FIRST_ELEVATION) /
                                  CFiringTableGenerator::ROW_ELEVATION));
}
} // namespace

TEST(FiringTableGenerator, MatchesAnIndependentIntegrationWithinHalfAPercent)
{
  auto table = std::make_unique<SFiringTable>();
  for (const char* name : PROJECTILES)
  {
    const SProjectileBallistics projectile = read(name);
    CFiringTableGenerator::generate(projectile, *table);
    ASSERT_EQ(table->m_iStep, 20) << name;
    for (double elevation : ELEVATIONS)
    {
      const SFiringTable::SRow& row = table->m_Rows[rowOf(elevation)];
      ASSERT_EQ(row.m_fElevation, float(elevation));
      for (double distance : DISTANCES)
      {
        const std::int32_t point = std::int32_t(distance) / table->m_iStep;
        ASSERT_GT(row.m_iFilled, point);
        const SPoint expected = integrate(projectile, elevation, distance, true);
        const std::string where = std::string(name) + " " + std::to_string(elevation) + "° " + std::to_string(distance);
        EXPECT_NEAR(row.m_Heights[point], expected.m_dHeight, 0.005 * std::abs(expected.m_dHeight)) << where;
        EXPECT_NEAR(row.m_Times[point], expected.m_dTime, 0.005 * expected.m_dTime) << where;
      }
    }
  }
}

TEST(FiringTableGenerator, WithoutDragFliesTheVacuumParabola)
{
  for (const char* name : PROJECTILES)
  {
    SProjectileBallistics projectile = read(name);
    projectile.m_Law.m_fCx0 = projectile.m_Law.m_fCxMax = projectile.m_Law.m_fCx1 = 0.0f;
    for (double elevation : ELEVATIONS)
    {
      SFiringTable::SRow row;
      CFiringTableGenerator::generateRow(projectile, elevation, 20, 4000, row);
      const double a = elevation * M_PI / 180.0;
      const double v = projectile.m_dSpeed;
      for (double x : DISTANCES)
      {
        const std::int32_t point = std::int32_t(x) / 20;
        const double h = x * std::tan(a) - 9.80665 * x * x / (2 * v * v * std::cos(a) * std::cos(a));
        const double t = x / (v * std::cos(a));
        EXPECT_FLOAT_EQ(row.m_Heights[point], float(h)) << name << " " << elevation << " " << x;
        EXPECT_FLOAT_EQ(row.m_Times[point], float(t)) << name << " " << elevation << " " << x;
        // And against the integration here.
        const SPoint own = integrate(projectile, elevation, x, false);
        EXPECT_NEAR(own.m_dHeight, h, 1e-5);
      }
    }
  }
}

TEST(FiringTableGenerator, RowsClimbByElevationAndEndAtTheFloor)
{
  auto table = std::make_unique<SFiringTable>();
  CFiringTableGenerator::generate(read("Bullet_13mm"), *table);
  EXPECT_EQ(table->m_iRows, 90);
  EXPECT_EQ(table->m_iMaxHeight, 4000);
  EXPECT_EQ(table->m_Rows[0].m_fElevation, -44.0f);
  EXPECT_EQ(table->m_Rows[89].m_fElevation, 45.0f);
  for (std::int32_t r = 0; r < 90; ++r)
  {
    const SFiringTable::SRow& row = table->m_Rows[r];
    EXPECT_EQ(row.m_Heights[0], 0.0f);
    EXPECT_EQ(row.m_Times[0], 0.0f);
    for (std::int32_t i = 1; i < row.m_iFilled; ++i)
    {
      EXPECT_GE(row.m_Heights[i], -4000.0f);
      EXPECT_GT(row.m_Times[i], row.m_Times[i - 1]);
    }
    if (r + 1 == 90)
      continue;
    for (std::int32_t i = 1; i < std::min(row.m_iFilled, table->m_Rows[r + 1].m_iFilled); ++i)
    {
      EXPECT_LT(row.m_Heights[i], table->m_Rows[r + 1].m_Heights[i]) << r << " " << i;
    }
  }
  // Steep down, the flight reaches the floor before the last point; level, it reaches 4 km; steep up,
  // the row ends where it would come down below the row before it.
  EXPECT_LT(table->m_Rows[0].m_iFilled, 201);
  EXPECT_EQ(table->m_Rows[44].m_iFilled, 201);
  EXPECT_LT(table->m_Rows[89].m_iFilled, 201);
  EXPECT_GT(table->m_Rows[89].m_iFilled, 100);
  // The table answers its own rows.
  double elevation = 0.0, time = 0.0;
  ASSERT_TRUE(table->lookup(600.0, table->m_Rows[47].m_Heights[30], elevation, time));
  EXPECT_NEAR(elevation, 3.0, 1e-6);
  EXPECT_NEAR(time, table->m_Rows[47].m_Times[30], 1e-6);
}

namespace
{
// The current folder for one scope, put back on every way out.
class CCurrentFolder
{
public:
  explicit CCurrentFolder(const std::filesystem::path& folder) : m_Old(std::filesystem::current_path())
  {
    std::filesystem::current_path(folder);
  }
  ~CCurrentFolder() { std::filesystem::current_path(m_Old); }

private:
  std::filesystem::path m_Old;
};
} // namespace

// The server reads the tables from the game root it runs in: the build installs them into the
// data tree, and no build folder is compiled into the reader.
TEST(FiringTableGenerator, TheShippedTablesAreReadFromTheDataTree)
{
  const char* source = std::getenv("KALVEX_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  {
    CCurrentFolder data(std::filesystem::path(source) / "data");
    for (const char* name : {"Bullet_7_7mm", "Bullet_7_92mm", "Bullet_13mm", "Shell_20mm_HE"})
    {
      const std::string path = std::string("LuaScripts/WorldObjects/Ballistics/Tables/") + name + ".tbl";
      EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(KALVEX_GENERATED_DATA) / path),
                std::uintmax_t(SFiringTable::FILE_SIZE));
      auto table = std::make_unique<SFiringTable>();
      ASSERT_TRUE(table->load(path.c_str())) << name;
      auto generated = std::make_unique<SFiringTable>();
      CFiringTableGenerator::generate(read(name), *generated);
      EXPECT_EQ(std::memcmp(table.get(), generated.get(), sizeof(SFiringTable)), 0) << name;
      double elevation = 0.0, time = 0.0;
      EXPECT_TRUE(table->lookup(500.0, 0.0, elevation, time)) << name;
      EXPECT_GT(elevation, 0.0);
      EXPECT_LT(elevation, 1.0);
    }
  }
  CCurrentFolder build(KALVEX_GENERATED_DATA "/..");
  EXPECT_FALSE(std::make_unique<SFiringTable>()->load("LuaScripts/WorldObjects/Ballistics/Tables/Bullet_13mm.tbl"));
}
