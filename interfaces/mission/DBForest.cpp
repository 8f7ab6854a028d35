/*
 * Answers density, area and road queries for map points and builds tree blocks and bend sets when
 * a raster cell is first asked for. Cell queries go through cellOf, which rejects cells outside
 * the raster, and areaOf, which picks the densest area at the cell's centre. One mutex guards both
 * maps; their entries are held by unique_ptr and not erased here, so a returned pointer outlives
 * the lock and lasts as long as the forest. Bend words are atomics, read and written without that
 * mutex.
 */
#include "interfaces/mission/DBForest.h"

#include <algorithm>
#include <cmath>

namespace MissionManagerSpace
{
namespace
{
constexpr float kTwoPi = float(2 * M_PI);
constexpr float kHalfPi = float(M_PI / 2);

// Maps low..high to 0..steps, rounding to the nearest step and clamping values outside. Clamping
// does not remove NaN, so pack replaces non-finite input first.
std::uint32_t quantise(float value, float low, float high, std::uint32_t steps)
{
  float t = std::clamp((value - low) / (high - low), 0.0f, 1.0f);
  return std::uint32_t(std::lround(t * float(steps)));
}
} // namespace

std::uint32_t SDBTreeRotations::getAngle(int slot) const
{
  // Relaxed order is enough because one word holds a tree's whole bend: a reader sees the old or
  // the new state, not a mixture.
  return slot >= 0 && slot < SIZE ? m_Words[slot].load(std::memory_order_relaxed) : 0;
}

void SDBTreeRotations::setAngle(int slot, std::uint32_t word)
{
  if (slot >= 0 && slot < SIZE)
    m_Words[slot].store(word, std::memory_order_relaxed);
}

void SDBTreeRotations::reset()
{
  for (auto& word : m_Words)
    word.store(0, std::memory_order_relaxed);
}

std::uint32_t SDBTreeRotations::pack(float direction, float tilt, float sway, bool broken)
{
  // fmod keeps the sign of its input, so a negative turn is lifted by one circle: -pi / 2 becomes
  // 3 pi / 2, stored as 3072.
  float turn = std::isfinite(direction) ? std::fmod(direction, kTwoPi) : 0.0f;
  if (turn < 0)
    turn += kTwoPi;
  // A turn just below 2 pi can round to 4096; the mask wraps it to 0, the same direction.
  std::uint32_t d = quantise(turn, 0, kTwoPi, 4096) & 4095u;
  std::uint32_t t = quantise(std::isfinite(tilt) ? tilt : 0.0f, 0, kHalfPi, 1023);
  // The even step count puts sway 0 exactly on 255, which unpack turns back into 0.
  std::uint32_t s = quantise(std::isfinite(sway) ? sway : 0.0f, -1, 1, 510);
  // Bits 0-11 hold the direction, 12-21 the tilt, 22-30 the sway and 31 the broken flag; unpack
  // must use the same layout and step counts.
  return d | t << 12 | s << 22 | (broken ? 1u << 31 : 0u);
}

bool SDBTreeRotations::unpack(std::uint32_t word, float& direction, float& tilt, float& sway)
{
  direction = float(word & 4095u) * kTwoPi / 4096.0f;
  tilt = float(word >> 12 & 1023u) * kHalfPi / 1023.0f;
  sway = float(word >> 22 & 511u) * 2.0f / 510.0f - 1.0f;
  return word >> 31 != 0;
}

CDBForest::CDBForest(const SForestDesc& desc, double sizeX, double sizeZ) : m_Desc(desc)
{
  // Columns cover z and rows cover x. Rounding up gives a partial block its own cell: 1100 m along
  // x in 250 m blocks makes 5 rows.
  m_iWidth = int(std::ceil(sizeZ / desc.m_fBlockSize));
  m_iHeight = int(std::ceil(sizeX / desc.m_fBlockSize));
}

float CDBForest::getGlobalForest(double x, double z) const
{
  float density = 0;
  for (const auto& area : m_Desc.m_Areas)
    if (area.contains(x, z))
      density = std::max(density, area.m_fDensity);
  return density;
}

float CDBForest::getGlobalForestMask(double x, double z) const
{
  for (const auto& area : m_Desc.m_Areas)
    if (area.contains(x, z))
      return 1.0f;
  return 0.0f;
}

int CDBForest::cellOf(int column, int row) const
{
  return column < 0 || row < 0 || column >= m_iWidth || row >= m_iHeight ? -1 : column + row * m_iWidth;
}

const SForestDesc::SArea* CDBForest::areaOf(int column, int row) const
{
  if (cellOf(column, row) < 0)
    return nullptr;
  double size = m_Desc.m_fBlockSize;
  // Rows run against x: with 5 rows of 250 m, row 4 has its centre at x = 125 and row 0 at x =
  // 1125.
  double x = (m_iHeight - 1 - row + 0.5) * size, z = (column + 0.5) * size;
  const SForestDesc::SArea* found = nullptr;
  // Strictly greater, so the area listed first wins a tie; the null test lets an area of density 0
  // be found too.
  for (const auto& area : m_Desc.m_Areas)
    if (area.contains(x, z) && (!found || area.m_fDensity > found->m_fDensity))
      found = &area;
  return found;
}

int CDBForest::getRendererID(int column, int row) const
{
  const SForestDesc::SArea* area = areaOf(column, row);
  return area ? area->m_iDescription : -1;
}

int CDBForest::getBlockFlags(int column, int row) const
{
  const SForestDesc::SArea* area = areaOf(column, row);
  return area && area->m_bSeeded ? 1 : 0;
}

const std::vector<SForestSeed>* CDBForest::getDescSeeds(int description) const
{
  return description >= 0 && description < int(m_Desc.m_Descriptions.size())
           ? &m_Desc.m_Descriptions[std::size_t(description)].m_Seeds
           : nullptr;
}

const SForestCachedBlock* CDBForest::getCachedBlock(int column, int row, bool create)
{
  int cell = cellOf(column, row);
  if (cell < 0)
    return nullptr;
  // Held from lookup to insertion, so two threads asking for the same cell get one block.
  std::lock_guard lock(m_Mutex);
  auto found = m_Cached.find(cell);
  if (found != m_Cached.end() || !create)
    return found == m_Cached.end() ? nullptr : found->second.get();
  // A cell without an area or a valid description still gets an empty block, so null means outside
  // the raster or not yet made.
  auto block = std::make_unique<SForestCachedBlock>();
  const SForestDesc::SArea* area = areaOf(column, row);
  const std::vector<SForestSeed>* seeds = area ? getDescSeeds(area->m_iDescription) : nullptr;
  if (seeds)
  {
    // As many trees as the density asks, never more than the description has seeds; the same
    // cell gives the same trees on every peer.
    std::size_t count = std::min(seeds->size(), std::size_t(std::lround(area->m_fDensity * float(seeds->size()))));
    // The generator's start depends on the area's seed and the cell alone. The constants, the
    // shift and the order of x before z all shape the result, so changing one moves the trees.
    std::uint32_t state = area->m_uSeed ^ std::uint32_t(cell) * 2654435761u;
    // Block side in 1/32 m: 250 m gives 8000. Offsets stay below span and must fit 16 signed bits,
    // so a block may be at most 1024 m.
    int span = int(m_Desc.m_fBlockSize * 32.0f);
    for (std::size_t j = 0; j < count; ++j)
    {
      SForestCachedBlock::STree tree;
      // One step for each coordinate; the shift drops the low bits, which repeat soonest in such a
      // generator.
      state = state * 1664525u + 1013904223u;
      tree.m_iX = std::int16_t((state >> 8) % std::uint32_t(span));
      state = state * 1664525u + 1013904223u;
      tree.m_iZ = std::int16_t((state >> 8) % std::uint32_t(span));
      block->m_Trees.push_back(tree);
    }
  }
  return m_Cached.emplace(cell, std::move(block)).first->second.get();
}

SDBTreeRotations* CDBForest::getBlockTreeRot(int column, int row, bool create)
{
  int cell = cellOf(column, row);
  if (cell < 0)
    return nullptr;
  std::lock_guard lock(m_Mutex);
  auto found = m_Rotations.find(cell);
  if (found != m_Rotations.end())
    return found->second.get();
  return create ? m_Rotations.emplace(cell, std::make_unique<SDBTreeRotations>()).first->second.get() : nullptr;
}

// A snapshot in rising cell order; sets made later are not in it, but its pointers stay usable
// after the lock is released.
std::vector<std::pair<int, SDBTreeRotations*>> CDBForest::getTreeRotations() const
{
  std::lock_guard lock(m_Mutex);
  std::vector<std::pair<int, SDBTreeRotations*>> sets;
  for (const auto& [cell, set] : m_Rotations)
    sets.emplace_back(cell, set.get());
  return sets;
}

void CDBForest::resetTreeRotations()
{
  std::lock_guard lock(m_Mutex);
  // Sets are cleared in place, not erased, because callers may still hold pointers to them.
  for (auto& entry : m_Rotations)
    entry.second->reset();
}

double segmentDistance(double x1, double z1, double x2, double z2, double x, double z)
{
  double dx = x2 - x1, dz = z2 - z1, length2 = dx * dx + dz * dz;
  // t is the foot of the perpendicular, held to the segment's ends: from (0, 0) to (10, 0), point
  // (13, 4) gives t = 1 and distance 5. A segment of no length counts as its first point.
  double t = length2 > 0 ? std::clamp(((x - x1) * dx + (z - z1) * dz) / length2, 0.0, 1.0) : 0.0;
  return std::hypot(x - (x1 + t * dx), z - (z1 + t * dz));
}

int CRoadDatabase::isRoadsAt(double x, double z, float cut) const
{
  for (const SRoad& road : m_Roads)
  {
    double reach = 0.5 * road.m_fWidth * cut;
    // Starting at 1 pairs each point with the one before it, so a road of fewer than two points
    // matches nothing.
    for (std::size_t i = 1; i < road.m_Points.size(); ++i)
    {
      const auto& a = road.m_Points[i - 1];
      const auto& b = road.m_Points[i];
      if (segmentDistance(a.first, a.second, b.first, b.second, x, z) <= reach)
        return 1;
    }
  }
  return 0;
}
} // namespace MissionManagerSpace
