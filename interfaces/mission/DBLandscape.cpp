/*
 * Bakes the mission's analytic terrain into a float grid at construction, then answers height,
 * water, visibility and crater queries. A point query makes its coordinates finite, interpolates
 * the ground in terrain() and, where asked, raises the result to water or decks lying above it.
 * Crater bowls are not part of those heights: getDistortion returns them as a separate offset,
 * read from the ground database under its shared lock.
 */
#include "interfaces/mission/DBLandscape.h"

#include "interfaces/core/Error.h"
#include "interfaces/mission/DBStatics.h"
#include "interfaces/mission/MissionObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace MissionManagerSpace
{
namespace
{
// Water and decks are level, so their normal replaces the terrain's.
void setUp(float* plane)
{
  if (plane)
  {
    plane[0] = 0;
    plane[1] = 1;
    plane[2] = 0;
    plane[3] = 0;
  }
}

} // namespace

double SLandscapeDesc::sample(double x, double z) const
{
  double h = m_dBaseHeight + m_dSlopeX * x + m_dSlopeZ * z;
  for (const SHill& hill : m_Hills)
  {
    double d = std::hypot(x - hill.m_dX, z - hill.m_dZ);
    // A cosine bell: full height at the centre, half at half the radius, 0 at the rim. The strict
    // test also keeps a radius of 0 from being divided by.
    if (d < hill.m_dRadius)
      h += hill.m_dHeight * 0.5 * (1.0 + std::cos(M_PI * d / hill.m_dRadius));
  }
  for (const SChannel& channel : m_Channels)
  {
    double d = segmentDistance(channel.m_dX1, channel.m_dZ1, channel.m_dX2, channel.m_dZ2, x, z);
    // Half width 10, bank 5 and depth 4 cut the full 4 at d = 8 and 4 * (1 - 2 / 5) = 2.4 at d =
    // 12. With a bank of 0 the second test cannot pass, so nothing divides by it.
    if (d <= channel.m_dHalfWidth)
      h -= channel.m_dDepth;
    else if (d < channel.m_dHalfWidth + channel.m_dBank)
      h -= channel.m_dDepth * (1.0 - (d - channel.m_dHalfWidth) / channel.m_dBank);
  }
  return h;
}

DBLandscape::DBLandscape(const SLandscapeDesc& desc) : m_Desc(desc), m_dInvPixel(1.0 / desc.m_dPixelSize)
{
  // One sample more than cells, so the far edge has one too: 10000 / 50 gives 200 cells and 201
  // samples. terrain() needs at least 2 each way.
  m_iWidth = int(std::ceil(desc.m_dSizeX / desc.m_dPixelSize)) + 1;
  m_iHeight = int(std::ceil(desc.m_dSizeZ / desc.m_dPixelSize)) + 1;
  m_Grid.resize(std::size_t(m_iWidth) * std::size_t(m_iHeight));
  for (int zi = 0; zi < m_iHeight; ++zi)
    for (int xi = 0; xi < m_iWidth; ++xi)
      m_Grid[std::size_t(zi) * std::size_t(m_iWidth) + std::size_t(xi)] =
        float(desc.sample(xi * desc.m_dPixelSize, zi * desc.m_dPixelSize));
}

// The point with each non-finite coordinate replaced by 0; the first one is reported.
void DBLandscape::makeFinite(double& x, double& z) const
{
  if (std::isfinite(x) && std::isfinite(z))
    return;
  // exchange returns false to a single thread, so one message appears even when several arrive
  // together. It comes before the replacement to show the original values.
  if (!m_bNonFiniteReported.exchange(true, std::memory_order_relaxed))
    CGlobalError::ms_pErr->message("MissionManagerSpace::DBLandscape", "non-finite point (%g, %g) taken as 0", x, z);
  x = std::isfinite(x) ? x : 0.0;
  z = std::isfinite(z) ? z : 0.0;
}

double DBLandscape::terrain(double x, double z, float* plane) const
{
  // std::clamp passes NaN through and converting NaN to int is undefined, so this must precede the
  // grid indices.
  makeFinite(x, z);
  // Two triangles per cell, split along the diagonal from (xi, zi) to (xi + 1, zi + 1).
  double gx = std::clamp(x * m_dInvPixel, 0.0, double(m_iWidth - 1));
  double gz = std::clamp(z * m_dInvPixel, 0.0, double(m_iHeight - 1));
  // The far edge belongs to the last cell with a fraction of 1, which keeps xi + 1 in the grid: gx
  // = 200 of 201 samples gives xi = 199, fx = 1.
  int xi = std::min(int(gx), m_iWidth - 2);
  int zi = std::min(int(gz), m_iHeight - 2);
  double fx = gx - xi, fz = gz - zi;
  double h00 = gridAt(xi, zi), h11 = gridAt(xi + 1, zi + 1);
  double slopeX, slopeZ;
  // With h00 = 10, h10 = 12, h11 = 15, fx = 0.75 and fz = 0.25 the slopes are 2 and 3 and the
  // height is 10 + 1.5 + 0.75 = 12.25. Both triangles agree on the diagonal, so the ground has no
  // step there.
  if (fx >= fz)
  {
    double h10 = gridAt(xi + 1, zi);
    slopeX = h10 - h00;
    slopeZ = h11 - h10;
  }
  else
  {
    double h01 = gridAt(xi, zi + 1);
    slopeZ = h01 - h00;
    slopeX = h11 - h01;
  }
  if (plane)
  {
    // The slopes are per cell until scaled by m_dInvPixel; (-dh/dx, 1, -dh/dz) then points along
    // the upward normal.
    double nx = -slopeX * m_dInvPixel, nz = -slopeZ * m_dInvPixel;
    double length = std::sqrt(nx * nx + 1.0 + nz * nz);
    plane[0] = float(nx / length);
    plane[1] = float(1.0 / length);
    plane[2] = float(nz / length);
    plane[3] = 0;
  }
  return h00 + fx * slopeX + fz * slopeZ;
}

// Minus infinity stands for dry, so the callers' comparisons with the ground fail without a
// separate flag.
double DBLandscape::water(double x, double z, double ground) const
{
  // The sea fills everything below 0.
  double surface = ground < 0 && m_Desc.m_Sea.m_bBelowZeroIsSea ? 0.0 : -std::numeric_limits<double>::infinity();
  for (const auto& rect : m_Desc.m_Water)
    if (rect.m_dHeight > ground && rect.contains(x, z))
      surface = std::max(surface, rect.m_dHeight);
  return surface;
}

// A surface must rise above the height found so far, so the highest wins whatever the order of the
// decks.
double DBLandscape::getHeight(double x, double z, float* plane, unsigned mask) const
{
  makeFinite(x, z);
  double h = terrain(x, z, plane);
  bool flat = false;
  if (mask & LQ_WATER)
  {
    double surface = water(x, z, h);
    if (surface > h)
      h = surface, flat = true;
  }
  if (mask & LQ_DECKS)
    for (const auto& deck : m_Desc.m_Decks)
      if (deck.m_dHeight > h && deck.contains(x, z))
        h = deck.m_dHeight, flat = true;
  if (flat)
    setUp(plane);
  return h;
}

// Surfaces above y are passed over: on dry land under a deck at 12, y = 5 gives the ground and y =
// 12 the deck. A NaN y fails the comparisons and leaves the terrain.
double DBLandscape::getHeight(double x, double y, double z, float* plane, unsigned mask) const
{
  makeFinite(x, z);
  double h = terrain(x, z, plane);
  bool flat = false;
  if (mask & LQ_WATER)
  {
    double surface = water(x, z, h);
    if (surface > h && surface <= y)
      h = surface, flat = true;
  }
  if (mask & LQ_DECKS)
    for (const auto& deck : m_Desc.m_Decks)
      if (deck.m_dHeight > h && deck.m_dHeight <= y && deck.contains(x, z))
        h = deck.m_dHeight, flat = true;
  if (flat)
    setUp(plane);
  return h;
}

bool DBLandscape::getMapLimits(double& minX, double& minZ, double& maxX, double& maxZ) const
{
  if (!m_Desc.m_bHasLimits)
    return false;
  minX = m_Desc.m_Limits[0];
  minZ = m_Desc.m_Limits[1];
  maxX = m_Desc.m_Limits[2];
  maxZ = m_Desc.m_Limits[3];
  return true;
}

void DBLandscape::getMapCorners(float corners[8]) const
{
  std::copy(m_Desc.m_Corners, m_Desc.m_Corners + 8, corners);
}
float DBLandscape::getWaterValue(const double& px, const double& pz) const
{
  // makeFinite writes to its arguments, so it gets copies.
  double x = px, z = pz;
  makeFinite(x, z);
  double ground = terrain(x, z, nullptr);
  double depth = water(x, z, ground) - ground;
  return depth > 0 ? float(std::min(depth / SHORE_DEPTH, 1.0)) : 0.0f;
}

float DBLandscape::getOpenWaterValue(const double& px, const double& pz) const
{
  double x = px, z = pz;
  makeFinite(x, z);
  double ground = terrain(x, z, nullptr);
  double depth = water(x, z, ground) - ground;
  return depth > 0 ? float(std::min(depth / OPEN_WATER_DEPTH, 1.0)) : 0.0f;
}

int DBLandscape::getWaterType(double x, double z) const
{
  makeFinite(x, z);
  double ground = terrain(x, z, nullptr);
  // Rectangles go first, so a lake whose bed lies below 0 counts as fresh water, not sea.
  for (const auto& rect : m_Desc.m_Water)
    if (rect.m_dHeight > ground && rect.contains(x, z))
      return 1;
  return ground < 0 && m_Desc.m_Sea.m_bBelowZeroIsSea ? 2 : 0;
}

float DBLandscape::getDistortion(double x, double z, float* slope) const
{
  makeFinite(x, z);
  double offset = 0, gx = 0, gz = 0;
  // Most of the time no crater exists: no need to wait for the writers' mutex.
  if (m_pCraters && m_pCraters->getObjectCount() > 0)
  {
    // insert and remove can move a cell's elements, so the lock is held for the whole scan.
    std::shared_lock lock(m_pCraters->getMX());
    int cx = 0, cz = 0;
    m_pCraters->getCellXZ(x, z, cx, cz);
    // A crater in a neighbouring cell can reach the point; one ring suffices while cells are no
    // smaller than CRATER_RADIUS.
    for (int dx = -1; dx <= 1; ++dx)
      for (int dz = -1; dz <= 1; ++dz)
      {
        const auto* cell = m_pCraters->getCell(cx + dx, cz + dz);
        for (std::size_t i = 0; cell && i < cell->size(); ++i)
        {
          const double* centre = (*cell)[i]->getPosition();
          double ox = x - centre[0], oz = z - centre[2];
          double q = (ox * ox + oz * oz) / (CRATER_RADIUS * CRATER_RADIUS);
          if (q >= 1)
            continue;
          // A paraboloid bowl: -depth at the centre, 0 at the rim.
          offset -= CRATER_DEPTH * (1 - q);
          // The derivative of the bowl: 2 m from the centre along x, q = 4 / 16, the offset is
          // -0.75 and gx is 0.25. Overlapping bowls add up.
          gx += CRATER_DEPTH * 2 * ox / (CRATER_RADIUS * CRATER_RADIUS);
          gz += CRATER_DEPTH * 2 * oz / (CRATER_RADIUS * CRATER_RADIUS);
        }
      }
  }
  if (slope)
  {
    slope[0] = float(gx);
    slope[1] = 0;
    slope[2] = float(gz);
  }
  return float(offset);
}

bool DBLandscape::isVisible(const double from[3], const double to[3]) const
{
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(from[i]) || !std::isfinite(to[i]))
    {
      double x = from[i], z = to[i];
      // Called only for its report; the replaced values are dropped and the segment counts as
      // hidden.
      makeFinite(x, z);
      return false;
    }
  double dx = to[0] - from[0], dy = to[1] - from[1], dz = to[2] - from[2];
  double length = std::hypot(dx, dz);
  // Samples half a cell apart along the segment, both ends included.
  // In double first: a segment between far points may be longer than an int counts.
  const double wanted = length * m_dInvPixel * 2.0 + 1.0;
  // A 100 m segment over 50 m cells takes 5 steps of 20 m. A vertical one takes 1, which still
  // tests both ends.
  const int steps = wanted >= 1.0 ? int(std::min(wanted, double(1 << 20))) : 1;
  for (int i = 0; i <= steps; ++i)
  {
    double t = double(i) / steps;
    // A point exactly on the ground is still visible; water and decks do not block the view.
    if (from[1] + t * dy < terrain(from[0] + t * dx, from[2] + t * dz, nullptr))
      return false;
  }
  return true;
}

int SDBGroundMeshDesc::getRotation(int ix, int iz) const
{
  // Unsigned arithmetic makes negative indices and overflow wrap in a defined way. Block (0, 1)
  // gives 151169 after the shift, whose low two bits are 1.
  std::uint32_t h = std::uint32_t(ix) * 73856093u ^ std::uint32_t(iz) * 19349663u;
  return int(h >> 7 & 3u);
}

bool SDBGroundMeshDesc::isMasked(double x, double z, double r) const
{
  for (const SArea& area : m_Areas)
  {
    // The area's nearest point to the centre; a centre inside is its own nearest point. For an
    // area from 0 to 10 both ways, (13, 14) is 5 away, so r = 5 just touches and counts.
    double nx = std::clamp(x, area.m_dMinX, area.m_dMaxX), nz = std::clamp(z, area.m_dMinZ, area.m_dMaxZ);
    if ((x - nx) * (x - nx) + (z - nz) * (z - nz) <= r * r)
      return true;
  }
  return false;
}

bool SDBGroundMeshDesc::isEmptyBlock(double x, double z) const
{
  for (const SArea& area : m_Areas)
    if (x >= area.m_dMinX && x <= area.m_dMaxX && z >= area.m_dMinZ && z <= area.m_dMaxZ)
      return false;
  return true;
}

float CDBSurface::getSurfaceRoughness(double x, double z, bool) const
{
  float roughness = m_Desc.m_fBaseRoughness;
  // The region's m_dHeight carries its roughness here, and the loop runs to the end so that a
  // later region overrides an earlier one.
  for (const auto& region : m_Desc.m_Roughness)
    if (region.contains(x, z))
      roughness = float(region.m_dHeight);
  return roughness;
}
} // namespace MissionManagerSpace
