#pragma once
// The landscape of a mission: a height field sampled from the mission's synthetic terrain
// (base height, slope, hills, carved channels), water surfaces and decks such as bridges.
// Everything but the time is fixed once the mission is open, so any thread may query it.
#include "interfaces/mission/DBForest.h"
#include "interfaces/mission/PathPoint.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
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

// The modes the ordnance, scenery and crew code passes, by those bits:
enum ELandscapeMode : unsigned
{
  // Terrain and decks: the ground, the bottom under water (a torpedo's floor, a float's bed).
  LQ_MODE_GROUND = 1u,
  // Decks and the water surface: what a figure walks on.
  LQ_MODE_WALK = 5u,
  // Terrain and the water surface: what a dropped store comes to rest on.
  LQ_MODE_REST = 6u,
  // Decks and the water surface: the ground under a body or an ejection seat.
  LQ_MODE_SURFACE_OR_DECK = 7u,
  // The water surface for a float hook that asks for it.
  LQ_MODE_FLOAT = 14u,
  // The water surface, the ground where dry (a torpedo's depth, a store in water).
  LQ_MODE_SURFACE = 70u,
};

class CDBStatics;

// One kind of ground mesh: a model placed in square blocks over the map where its areas lie.
class SDBGroundMeshDesc
{
public:
  struct SArea
  {
    double m_dMinX = 0, m_dMinZ = 0, m_dMaxX = 0, m_dMaxZ = 0;
  };

  std::string m_sModel;
  float m_fBlockSize = 100;
  // Blocks turn by getRotation quarter turns.
  bool m_bRotate = false;
  // Shapes lean with the terrain.
  bool m_bFollowTerrain = false;
  std::vector<SArea> m_Areas;

  const std::string& getModelName() const { return m_sModel; }
  float getBlockSize() const { return m_fBlockSize; }
  bool getRotationSwitch() const { return m_bRotate; }
  bool getTerrainFollowing() const { return m_bFollowTerrain; }
  // Quarter turns (0 to 3) of block (ix, iz); the same for every peer.
  int getRotation(int ix, int iz) const;
  // Whether a shape of radius r at (x, z) reaches into the mesh's areas.
  bool isMasked(double x, double z, double r) const;
  // Whether (x, z) lies outside every area.
  bool isEmptyBlock(double x, double z) const;
};

struct SSeaDesc
{
  // Heights below 0 are sea.
  bool m_bBelowZeroIsSea = true;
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
  SSeaDesc m_Sea;
  bool m_bRiversIce = false;
  float m_fBaseRoughness = 0.2f;
  // Roughness regions; the last one that holds a point wins.
  std::vector<SRect> m_Roughness;
  std::vector<SDBGroundMeshDesc> m_GroundMeshes;
  // Map statics go into cells of this size.
  double m_dStaticsCellSize = 500;
  SForestDesc m_Forest;
  std::vector<CRoadDatabase::SRoad> m_Roads;
  // Rail edges in file order.
  std::vector<SRailDesc> m_Rails;

  // The analytic terrain height the grid samples.
  double sample(double x, double z) const;
};

// Surface roughness by region, 0 smooth to 1.
class CDBSurface
{
public:
  explicit CDBSurface(const SLandscapeDesc& desc) : m_Desc(desc) {}
  float getSurfaceRoughness(double x, double z, bool precise) const;

private:
  const SLandscapeDesc& m_Desc;
};

class DBLandscape
{
public:
  // A run-time crater (a kind 7 static of the ground database) sinks the ground by up to
  // CRATER_DEPTH within CRATER_RADIUS of its centre.
  static constexpr double CRATER_RADIUS = 4.0;
  static constexpr double CRATER_DEPTH = 1.0;
  // Water values ramp up over the last metre of depth at a shore; open water is 5 m deep.
  static constexpr double SHORE_DEPTH = 1.0;
  static constexpr double OPEN_WATER_DEPTH = 5.0;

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

  // 1 in water, 0 on land, a ramp over the last metre of depth; above 0.2 counts as water. The
  // drop tank's second query: the depth under the surface modes, in metres up to 1.
  float getWaterValue(const double& x, const double& z) const;
  // Water depth / 5 m, capped at 1; 1 is open water.
  float getOpenWaterValue(const double& x, const double& z) const;
  bool isWater(double x, double z) const { return getWaterValue(x, z) > 0.2f; }
  const SSeaDesc& getSeaDesc() const { return m_Desc.m_Sea; }
  bool isRiversIce() const { return m_Desc.m_bRiversIce; }
  // 1 fresh water, 2 sea, 0 land.
  int getWaterType(double x, double z) const;
  // The ground offset of run-time craters at (x, z) (0 elsewhere); slope receives its gradient
  // (x, 0, z) when not null.
  float getDistortion(double x, double z, float* slope = nullptr) const;
  // The height-field sample of row zi and column xi; indices outside take the map edge.
  double getEvalHeight(int zi, int xi) const
  {
    return gridAt(std::clamp(xi, 0, m_iWidth - 1), std::clamp(zi, 0, m_iHeight - 1));
  }
  // Whether the segment stays above the terrain.
  bool isVisible(const double from[3], const double to[3]) const;
  void setSimThreadID(std::uint64_t id) { m_uSimThread.store(id, std::memory_order_relaxed); }
  std::uint64_t getSimThreadID() const { return m_uSimThread.load(std::memory_order_relaxed); }
  const std::vector<SDBGroundMeshDesc>& getGroundMeshDesc() const { return m_Desc.m_GroundMeshes; }
  CDBSurface* getDBSurface() { return &m_Surface; }
  const CDBSurface* getDBSurface() const { return &m_Surface; }
  // The ground database whose craters distort the terrain (set when the mission opens).
  void setCraters(const CDBStatics* ground) { m_pCraters = ground; }

private:
  double terrain(double x, double z, float* plane) const;
  double water(double x, double z, double ground) const;
  double gridAt(int xi, int zi) const { return m_Grid[std::size_t(zi) * std::size_t(m_iWidth) + std::size_t(xi)]; }
  void makeFinite(double& x, double& z) const;

  SLandscapeDesc m_Desc;
  double m_dInvPixel = 1;
  int m_iWidth = 0;
  int m_iHeight = 0;
  std::vector<float> m_Grid;
  std::atomic<double> m_dTime{0.0};
  std::atomic<std::uint64_t> m_uSimThread{0};
  // One report per landscape: a body gone wrong would ask every step.
  mutable std::atomic<bool> m_bNonFiniteReported{false};
  CDBSurface m_Surface{m_Desc};
  const CDBStatics* m_pCraters = nullptr;
};
} // namespace MissionManagerSpace
