/*
 * Parses raw bytes as a mission and, if they are accepted, drives what is built from them. Parsing
 * fills a Mission and a landscape description, and rejected input ends there. The description's
 * grid is capped before the landscape is built, which is then queried at fixed points and at
 * points taken from the input. Last, the scenario runs four updates. The answers are dropped, so a
 * run shows a problem only by crashing or tripping a sanitizer.
 */
#include "fuzz/ReadMission.h"

#include "interfaces/core/Error.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/Mission.h"
#include "interfaces/mission/MissionReader.h"
#include "interfaces/mission/MissionScenarioProcessor.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace MissionManagerSpace;

namespace
{
// Fuzzed maps keep at most this many height samples, so an input costs milliseconds.
constexpr double MAX_FUZZ_GRID_POINTS = 65536.0;
constexpr std::size_t POINT_BYTES = 16;
constexpr int MAX_INPUT_POINTS = 16;

// A 10000 by 10000 map with pixels of 10 has 1002 * 1002 samples, about 15.3 times the limit. The
// pixel grows by 3.91 + 1 to about 49, leaving some 42000. The added 1 makes up for the 2 extra
// samples per axis, which do not shrink.
void capGrid(SLandscapeDesc& desc)
{
  const double points = (desc.m_dSizeX / desc.m_dPixelSize + 2) * (desc.m_dSizeZ / desc.m_dPixelSize + 2);
  if (points > MAX_FUZZ_GRID_POINTS)
    desc.m_dPixelSize *= std::sqrt(points / MAX_FUZZ_GRID_POINTS) + 1.0;
}

void queryPoint(const DBLandscape& landscape, double x, double z)
{
  float plane[4];
  landscape.getHeight(x, z, plane, 0xFFFFFFFFu);
  landscape.getHeight(x, 50.0, z, plane, 7u);
  landscape.getWaterValue(x, z);
  landscape.getOpenWaterValue(x, z);
  landscape.getWaterType(x, z);
  landscape.getDistortion(x, z, plane);
  landscape.getDBSurface()->getSurfaceRoughness(x, z, true);
  const double from[3] = {x, 100.0, z}, to[3] = {z, 10.0, x};
  landscape.isVisible(from, to);
}

// The centre, the corners, points just off the map, non-finite ones, and the points whose bit
// patterns the input's last bytes hold (so the fuzzer steers them too).
void queryPoints(const DBLandscape& landscape, const SLandscapeDesc& desc, const std::uint8_t* data, std::size_t size)
{
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const double sx = desc.m_dSizeX, sz = desc.m_dSizeZ;
  const double fixed[][2] = {{sx * 0.5, sz * 0.5}, {0, 0}, {sx, sz}, {-1, sz + 1}, {sx + 1e9, -1e9},
                             {nan, 0},             {0, nan}, {nan, nan}, {inf, -inf}, {-1e308, 1e308}};
  for (const auto& point : fixed)
    queryPoint(landscape, point[0], point[1]);
  // Points are read backwards from the end, 16 bytes each; the size test keeps every read inside
  // the buffer, so 40 bytes give two points.
  for (int i = 0; i < MAX_INPUT_POINTS && size >= POINT_BYTES * std::size_t(i + 1); ++i)
  {
    double point[2];
    std::memcpy(point, data + size - POINT_BYTES * std::size_t(i + 1), POINT_BYTES);
    queryPoint(landscape, point[0], point[1]);
  }
}
} // namespace

bool readMissionBytes(const std::uint8_t* data, std::size_t size)
{
  Mission mission;
  SLandscapeDesc desc;
  std::string error;
  if (!CMissionReader::readText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.mission", mission, desc,
                                error))
    return false;
  capGrid(desc);
  DBLandscape landscape(desc);
  // The landscape's one report of a non-finite point stays out of the fuzzer's output.
  CGlobalError::ms_pErr->setSink([](const std::string&, const std::string&) {});
  queryPoints(landscape, desc, data, size);
  // The default sink returns before the scenario runs, so its reports are not swallowed.
  CGlobalError::ms_pErr->setSink({});
  MissionScenarioProcessor processor(mission);
  processor.startProcess();
  SWorldMessage begin[2];
  begin[0].m_iMessageId = MSPM_TR_MISSIONBEGIN;
  begin[1].m_iMessageId = MSPM_TR_SERVERINPUT;
  begin[1].setText("end");
  processor.update(0.02f, begin, 2);
  for (int i = 0; i < 3; ++i)
    processor.update(0.02f, nullptr, 0);
  return true;
}
