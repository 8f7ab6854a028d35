#pragma once
// The forest of the map: areas of a tree density, square tree blocks in a raster whose columns
// run along z and whose rows run against x, the tree descriptions with their seeds, and the bend
// of every movable tree as one packed word. Blocks and rotation sets are made on demand under
// the database's lock, so the simulation and the line-of-sight worker may both ask.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace MissionManagerSpace
{
// The packed bend words of one tree block.
struct SDBTreeRotations
{
  static constexpr int SIZE = 512;

  // 0 (upright) for a slot outside the set.
  std::uint32_t getAngle(int slot) const;
  void setAngle(int slot, std::uint32_t word);
  void reset();

  // Direction in radians (any turn), tilt 0 to pi / 2, sway -1 to 1; quantised to 12, 10 and 9 bits.
  static std::uint32_t pack(float direction, float tilt, float sway, bool broken);
  // Returns the broken flag; direction comes back in 0 to 2 pi.
  static bool unpack(std::uint32_t word, float& direction, float& tilt, float& sway);

  std::atomic<std::uint32_t> m_Words[SIZE] = {};
};

struct SForestSeed
{
  // Offsets in the block, metres.
  float m_fX = 0;
  float m_fZ = 0;
  float m_fHeight = 10;
  float m_fCrown = 3;
  // The seed whose height and crown a cached tree of this index takes.
  int m_iType = 0;
};

struct SForestDescription
{
  std::vector<SForestSeed> m_Seeds;
};

// Trees of a block beyond the seeded ones, offsets in 1/32 m.
struct SForestCachedBlock
{
  struct STree
  {
    std::int16_t m_iX = 0;
    std::int16_t m_iZ = 0;
  };
  std::vector<STree> m_Trees;
};

struct SForestDesc
{
  struct SArea
  {
    double m_dMinX = 0, m_dMinZ = 0, m_dMaxX = 0, m_dMaxZ = 0;
    float m_fDensity = 1;
    int m_iDescription = 0;
    bool m_bSeeded = false;
    std::uint32_t m_uSeed = 0;
    bool contains(double x, double z) const { return x >= m_dMinX && x < m_dMaxX && z >= m_dMinZ && z < m_dMaxZ; }
  };
  float m_fBlockSize = 250;
  float m_fPixelSize = 50;
  float m_fRoadsCutMul = 1;
  std::vector<SArea> m_Areas;
  std::vector<SForestDescription> m_Descriptions;
};

class CDBForest
{
public:
  CDBForest(const SForestDesc& desc, double sizeX, double sizeZ);

  // Tree density 0 to 1 (the densest area holding the point).
  float getGlobalForest(double x, double z) const;
  // 1 inside a forest area, 0 outside.
  float getGlobalForestMask(double x, double z) const;
  float getForestPixelSize() const { return m_Desc.m_fPixelSize; }
  float getBlockSize() const { return m_Desc.m_fBlockSize; }
  // Columns run along z, rows against x: block (i along x, k along z) is (column k, row height - 1 - i).
  int getRenderWidth() const { return m_iWidth; }
  int getRenderHeight() const { return m_iHeight; }
  // The description of the block's area, or -1 (also outside the raster).
  int getRendererID(int column, int row) const;
  // Bit 0: the block's area is seeded.
  int getBlockFlags(int column, int row) const;
  const SForestCachedBlock* getCachedBlock(int column, int row, bool create);
  const std::vector<SForestDescription>& getDescriptions() const { return m_Desc.m_Descriptions; }
  const std::vector<SForestSeed>* getDescSeeds(int description) const;
  float getRoadsCutMul() const { return m_Desc.m_fRoadsCutMul; }
  // The bend words of a block, made when create is set; null outside the raster.
  SDBTreeRotations* getBlockTreeRot(int column, int row, bool create);
  // The blocks that have bend words, by raster cell (column + row × width).
  std::vector<std::pair<int, SDBTreeRotations*>> getTreeRotations() const;
  // Every tree stands upright again.
  void resetTreeRotations();

private:
  // The area at the centre of a raster cell, or null.
  const SForestDesc::SArea* areaOf(int column, int row) const;
  int cellOf(int column, int row) const;

  SForestDesc m_Desc;
  int m_iWidth = 0;
  int m_iHeight = 0;
  mutable std::mutex m_Mutex;
  std::map<int, std::unique_ptr<SForestCachedBlock>> m_Cached;
  std::map<int, std::unique_ptr<SDBTreeRotations>> m_Rotations;
};

// Distance from (x, z) to the segment from (x1, z1) to (x2, z2).
double segmentDistance(double x1, double z1, double x2, double z2, double x, double z);

// Roads as polylines with a width.
class CRoadDatabase
{
public:
  struct SRoad
  {
    float m_fWidth = 6;
    std::vector<std::pair<double, double>> m_Points;
  };

  explicit CRoadDatabase(std::vector<SRoad> roads) : m_Roads(std::move(roads)) {}
  // 1 when a road lies within its half width × cut of (x, z), else 0.
  int isRoadsAt(double x, double z, float cut) const;
  const std::vector<SRoad>& getRoads() const { return m_Roads; }

private:
  std::vector<SRoad> m_Roads;
};
} // namespace MissionManagerSpace
