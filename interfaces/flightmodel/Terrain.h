#pragma once
// The ground under the flight model, read from the mission's landscape through the landscape
// facade. Without a mission the world is flat land at height 0.
#include "interfaces/flightmodel/Result.h"
#include "interfaces/flightmodel/Vector3D.h"

namespace TVK
{
enum ETerrainKind : int
{
  TERRAIN_LAND = 0,
  TERRAIN_WATER = 1,
  TERRAIN_DECK = 2,
};

enum ETerrainSurface : int
{
  SURFACE_GROUND = 0,
  SURFACE_WATER = 1,
  // Frozen fresh water: land to the wheels.
  SURFACE_ICE = 5,
  // A bridge or another deck.
  SURFACE_DECK = 6,
};

struct STerrainProperties
{
  int m_iKind = TERRAIN_LAND;
  int m_iSurface = SURFACE_GROUND;
  // The landscape's water type: 0 land, 1 fresh water, 2 sea.
  int m_iCode = 0;
};

// A surface point found by a terrain query.
class CTerrainPoint
{
public:
  void clean() { *this = CTerrainPoint{}; }

  CVector3D m_Position;
  CNormal3D m_Normal;
  STerrainProperties m_Properties;
  bool m_bValid = false;
};

class CEarth_Terrain
{
public:
  // Roughness 1 raises the ground this many metres for the clearance query.
  static constexpr double MAX_ROUGHNESS_HEIGHT = 1.0;

  // RESULT_OK with a mission's landscape; RESULT_NOTHING_TO_DO without one (the flat world).
  // The landscape is looked up at every query, so a terrain never outlives its mission's.
  RESULT init();

  // The general surface: terrain and water, without decks.
  double getGeneralSurfaceHeight(double x, double z) const;
  void getGeneralSurfacePoint(double x, double z, CVector3D& point, CNormal3D& normal) const;
  // The highest surface at or below the point; level 1 and above count decks.
  RESULT getDetailedTerrainPoint(const CVector3D& point, CTerrainPoint& out, int level) const;
  // 1 for water, 0 for land (frozen fresh water counts as land).
  int getTerrainSurfaceType(double x, double z) const;
  void getTerrainProperties(double x, double z, STerrainProperties& out) const;
  // Height of the point above the general surface raised by its roughness.
  double getDistanceToGeneralSurfaceWithMaxRoughness(const CVector3D& point) const;
};
} // namespace TVK
