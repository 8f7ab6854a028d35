#pragma once
// The landscape of a mission: a height field sampled from the mission's synthetic terrain
// (base height, slope, hills, carved channels), water surfaces and decks such as bridges.
// Everything but the time is fixed once the mission is open, so any thread may query it.
#include <atomic>
#include <vector>

namespace MissionManagerSpace
{
// Query mask bits: bit 0 adds the decks, bits 2 or 3 add the water surface; other bits change
// nothing (so 6 is terrain and water, 1 terrain and decks, 0 bare terrain).
enum ELandscapeQuery : unsigned
{
  LQ_DECKS = 1u,
  LQ_WATER = 4u | 8u,
};

struct SLandscapeDesc
{
  struct SRect
  {
    double m_dMinX = 0, m_dMinZ = 0, m_dMaxX = 0, m_dMaxZ = 0;
    // Water level or deck height.
    double m_dHeight = 0;
    bool contains(double x, double z) const { return x >= m_dMinX && x <= m_dMaxX && z >= m_dMinZ && z <= m_dMaxZ; }
  };
  struct SHill
  {
    double m_dX = 0, m_dZ = 0, m_dRadius = 1, m_dHeight = 0;
  };
  // A trough along a segment: full depth within the half width, rising to 0 over the bank.
  struct SChannel
  {
    double m_dX1 = 0, m_dZ1 = 0, m_dX2 = 0, m_dZ2 = 0, m_dHalfWidth = 0, m_dBank = 0, m_dDepth = 0;
  };

  double m_dSizeX = 10000;
  double m_dSizeZ = 10000;
  double m_dPixelSize = 50;
  double m_dBaseHeight = 0;
  double m_dSlopeX = 0;
  double m_dSlopeZ = 0;
  std::vector<SHill> m_Hills;
  std::vector<SChannel> m_Channels;
  std::vector<SRect> m_Water;
  std::vector<SRect> m_Decks;
  bool m_bHasLimits = false;
  double m_Limits[4] = {};
  float m_Corners[8] = {};

  // The analytic terrain height the grid samples.
  double sample(double x, double z) const;
};

class DBLandscape
{
public:
  explicit DBLandscape(const SLandscapeDesc& desc);

  // Ground height at (x, z) under the query mask; plane receives the unit upward normal of the
  // surface found and 0 (four floats) when not null. Points outside the map take the map edge.
  double getHeight(double x, double z, float* plane = nullptr, unsigned mask = 6) const;
  // The highest surface at or below y; the terrain when the point is under it.
  double getHeight(double x, double y, double z, float* plane, unsigned mask) const;

  // Minimum x, minimum z, maximum x, maximum z; false (values untouched) without limits.
  bool getMapLimits(double& minX, double& minZ, double& maxX, double& maxZ) const;
  double getMapSizeXMetric() const { return m_Desc.m_dSizeX; }
  double getMapSizeYMetric() const { return m_Desc.m_dSizeZ; }
  // Four (latitude, longitude) pairs in degrees.
  void getMapCorners(float corners[8]) const;
  double getPixelSize() const { return m_Desc.m_dPixelSize; }
  int getGridWidth() const { return m_iWidth; }
  int getGridHeight() const { return m_iHeight; }

  // Mission time in seconds; the only value that changes after open.
  double getTime() const { return m_dTime.load(std::memory_order_relaxed); }
  void setTime(double time) { m_dTime.store(time, std::memory_order_relaxed); }

  const SLandscapeDesc& getDesc() const { return m_Desc; }

private:
  double terrain(double x, double z, float* plane) const;
  double water(double x, double z, double ground) const;
  double gridAt(int xi, int zi) const { return m_Grid[std::size_t(zi) * std::size_t(m_iWidth) + std::size_t(xi)]; }

  SLandscapeDesc m_Desc;
  double m_dInvPixel = 1;
  int m_iWidth = 0;
  int m_iHeight = 0;
  std::vector<float> m_Grid;
  std::atomic<double> m_dTime{0.0};
};
} // namespace MissionManagerSpace
