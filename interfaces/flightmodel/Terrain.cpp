/*
 * Answers height, normal and surface queries from the mission's landscape. Each query fetches the
 * current landscape anew and, without one, falls back to flat land at height 0. The general
 * queries leave decks out; the detailed one can count them and then marks the point as a deck.
 */
#include "interfaces/flightmodel/Terrain.h"

#include "interfaces/flightmodel/LandscapeFacade.h"
#include "interfaces/mission/DBLandscape.h"

namespace TVK
{
namespace
{
using MissionManagerSpace::DBLandscape;

// Terrain and water, without decks.
constexpr unsigned GENERAL_MASK = 6u;
constexpr unsigned DETAILED_MASK = GENERAL_MASK | MissionManagerSpace::LQ_DECKS;

CNormal3D normalOf(const float plane[4])
{
  return CNormal3D(CVector3D(plane[0], plane[1], plane[2]));
}
} // namespace

RESULT CEarth_Terrain::init()
{
  return CEarth_DBLandscapeFacade::currentLandscape() ? RESULT_OK : RESULT_NOTHING_TO_DO;
}

double CEarth_Terrain::getGeneralSurfaceHeight(double x, double z) const
{
  const DBLandscape* land = CEarth_DBLandscapeFacade::currentLandscape();
  return land ? land->getHeight(x, z, nullptr, GENERAL_MASK) : 0.0;
}

void CEarth_Terrain::getGeneralSurfacePoint(double x, double z, CVector3D& point, CNormal3D& normal) const
{
  const DBLandscape* land = CEarth_DBLandscapeFacade::currentLandscape();
  // A level surface facing up, which stands as the answer when there is no landscape to fill it
  // in.
  float plane[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  const double height = land ? land->getHeight(x, z, plane, GENERAL_MASK) : 0.0;
  point = CVector3D(x, height, z);
  normal = normalOf(plane);
}

RESULT CEarth_Terrain::getDetailedTerrainPoint(const CVector3D& point, CTerrainPoint& out, int level) const
{
  out.clean();
  const DBLandscape* land = CEarth_DBLandscapeFacade::currentLandscape();
  float plane[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  double height = 0.0;
  if (land)
  {
    // The height without decks is the yardstick for the deck test below: with 10 m here and 18 m
    // from the detailed query, the point lies on a deck.
    const double general = land->getHeight(point.x, point.z, nullptr, GENERAL_MASK);
    height = level >= 1 ? land->getHeight(point.x, point.y, point.z, plane, DETAILED_MASK)
                        : land->getHeight(point.x, point.z, plane, GENERAL_MASK);
    getTerrainProperties(point.x, point.z, out.m_Properties);
    // Replaces the properties of the ground or water underneath, so a bridge over a river does not
    // read as water.
    if (level >= 1 && height > general)
      out.m_Properties = {TERRAIN_DECK, SURFACE_DECK, 0};
  }
  out.m_Position = CVector3D(point.x, height, point.z);
  out.m_Normal = normalOf(plane);
  out.m_bValid = true;
  return RESULT_OK;
}

int CEarth_Terrain::getTerrainSurfaceType(double x, double z) const
{
  STerrainProperties properties;
  getTerrainProperties(x, z, properties);
  return properties.m_iKind == TERRAIN_WATER ? 1 : 0;
}

void CEarth_Terrain::getTerrainProperties(double x, double z, STerrainProperties& out) const
{
  // Resetting first means the early return leaves plain land, whatever out held before.
  out = STerrainProperties{};
  const DBLandscape* land = CEarth_DBLandscapeFacade::currentLandscape();
  if (!land || !land->isWater(x, z))
    return;
  out.m_iCode = land->getWaterType(x, z);
  // Under river ice the kind stays land and the code stays 1; only the surface changes.
  // getTerrainSurfaceType therefore answers 0 here.
  if (out.m_iCode == 1 && land->isRiversIce())
    out.m_iSurface = SURFACE_ICE;
  else
    out = {TERRAIN_WATER, SURFACE_WATER, out.m_iCode};
}

double CEarth_Terrain::getDistanceToGeneralSurfaceWithMaxRoughness(const CVector3D& point) const
{
  const DBLandscape* land = CEarth_DBLandscapeFacade::currentLandscape();
  // The flat world's ground is at 0, so the point's own height is the distance.
  if (!land)
    return point.y;
  const double roughness = double(land->getDBSurface()->getSurfaceRoughness(point.x, point.z, false));
  // A point at 12 m over ground at 10 m with roughness 0.3 has 1.7 m left. The result is negative
  // for a point below the raised surface.
  return point.y - land->getHeight(point.x, point.z, nullptr, GENERAL_MASK) - roughness * MAX_ROUGHNESS_HEIGHT;
}
} // namespace TVK
