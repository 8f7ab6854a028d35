// Altitude, attitude and motion, frame transforms, performance tables and the hit surface.
#include "aircraft/object/Plane.h"
#include "aircraft/queries/QueryReports.h"
#include "aircraft/queries/SurfaceType.h"

#include "collision/Convex.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Orientation.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/Damage.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace SimulationSystem
{
using namespace QueryReports;

namespace
{
constexpr float RAD_TO_DEG_RATE = 57.295776f;
constexpr double INV_PI = 0.31830987732601135;
constexpr double STATE_QUERIES_RAD_TO_DEG = 180.0 / TVK::g_Pi;
constexpr unsigned GROUND_HEIGHT_MODE = MissionManagerSpace::LQ_MODE_REST;

void normalise(float v[3])
{
  const float size = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector is left as it is, since dividing by its length would give NaN.
  if (size > 0.0f)
    for (int i = 0; i < 3; ++i)
      v[i] /= size;
}

struct SAngles
{
  double m_dYaw = 0.0;
  double m_dPitch = 0.0;
  double m_dRoll = 0.0;
};

// Yaw, pitch and roll of the rotation part of a world matrix, radians.
SAngles worldAngles(const CPhysicsBody::Mat4d& world)
{
  const double rotation[3][3] = {{world.m[0][0], world.m[0][1], world.m[0][2]},
                                 {world.m[1][0], world.m[1][1], world.m[1][2]},
                                 {world.m[2][0], world.m[2][1], world.m[2][2]}};
  SAngles angles;
  TVK::COrientationMethods::calcAnglesByRotationMatrix(rotation, angles.m_dYaw, angles.m_dPitch, angles.m_dRoll);
  return angles;
}
// The body's angular velocity in the aircraft's own axes.
std::array<float, 3> ownAngularVelocity(const CPlane& plane)
{
  const Vec3f spin = plane.getAngularVelocity();
  const float world[3] = {spin.x, spin.y, spin.z};
  std::array<float, 3> own = {};
  // The result is not tested: a failed transform leaves own untouched, so the rates then read 0.
  plane.calcVector3D_ocsByVector3D_wcs(world, own.data());
  return own;
}
} // namespace

// Without an aeroplane the class name stands in, so the result can still be printed. The reports
// built by missing() call this too, and an aircraft lacking its aeroplane therefore logs a second
// error with each of them.
const char* CPlane::getModelName() const
{
  if (m_pAeroplane)
    return m_pAeroplane->getModelName().c_str();
  TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, "SimulationSystem::CPlane::getModelName",
                                "The pointer to the Airplane is NULL!\n\nAirplane class name: \"%s\"", getClassName());
  return getClassName();
}

float CPlane::getTrueAltitude() const
{
  const Vec3d position = getWorldPosition();
  return getTrueAltitudeAt({float(position.x), float(position.y), float(position.z)});
}

// Height above the surface under the point, negative when the point lies below it. The flight
// model's terrain is used first; without it the call is reported and the mission's landscape gives
// the height.
float CPlane::getTrueAltitudeAt(const Vec3f& point) const
{
  if (m_pTerrain && m_pTerrainPoint)
  {
    // This overwrites the shared terrain point although the method is const, so the point holds
    // the last position asked about, not necessarily the aircraft's.
    m_pTerrainPoint->m_Position = TVK::CVector3D(point.x, point.y, point.z);
    const TVK::CVector3D& at = m_pTerrainPoint->m_Position;
    return point.y - float(m_pTerrain->getGeneralSurfaceHeight(at.x, at.z));
  }
  TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, __LINE__, "SimulationSystem::CPlane::getTrueAltitude",
                                "ASSERTE!");
  // Before a mission loads there is no landscape: the ground is at 0.
  const IObjectWorld* world = getWorld();
  const MissionManagerSpace::MissionManager* manager = world ? world->getMissionManager() : nullptr;
  const MissionManagerSpace::DBLandscape* landscape = manager ? manager->getDBLandscape() : nullptr;
  if (!landscape)
    return point.y;
  return point.y - float(landscape->getHeight(point.x, point.z, nullptr, GROUND_HEIGHT_MODE));
}

// The three attitude queries each decompose the world matrix anew and convert from radians: a roll
// of pi / 2 gives 90.
float CPlane::getRollDeg() const
{
  return float(worldAngles(getWorldMatrix()).m_dRoll * 180.0 * INV_PI);
}

float CPlane::getYawDeg() const
{
  return float(worldAngles(getWorldMatrix()).m_dYaw * 180.0 * INV_PI);
}

float CPlane::getPitchDeg() const
{
  return float(worldAngles(getWorldMatrix()).m_dPitch * 180.0 * INV_PI);
}

// The rates are picked by own axis: x is roll, y is yaw and z is pitch. This is not the yaw,
// pitch, roll order of SAngles.
float CPlane::getRollRateDeg() const
{
  return ownAngularVelocity(*this)[0] * RAD_TO_DEG_RATE;
}

float CPlane::getYawRateDeg() const
{
  return ownAngularVelocity(*this)[1] * RAD_TO_DEG_RATE;
}

float CPlane::getPitchRateDeg() const
{
  return ownAngularVelocity(*this)[2] * RAD_TO_DEG_RATE;
}

void CPlane::getVelocity(Vec3f& out) const
{
  out = getVelocity();
}

void CPlane::getVelocity_ocs(Vec3f& out) const
{
  const Vec3f velocity = getVelocity();
  const float world[3] = {velocity.x, velocity.y, velocity.z};
  float own[3] = {};
  calcVector3D_ocsByVector3D_wcs(world, own);
  out = {own[0], own[1], own[2]};
}

// The angle between the true air speed and the nose axis, in degrees, signed by the side of the
// nose on which the air speed lies, as seen along the aircraft's z axis. With the nose along x, an
// air speed 10 degrees towards negative y gives +10, and towards positive y gives -10. The size is
// the full angle between the two vectors, not its projection on the x-y plane.
float CPlane::getSignedForwardAngle() const
{
  const Mat4d& world = getWorldMatrix();
  float z[3] = {float(world.m[2][0]), float(world.m[2][1]), float(world.m[2][2])};
  Vec3f tas;
  getTrueAirSpeed_wcs(tas);
  float t[3] = {tas.x, tas.y, tas.z};
  float x[3] = {float(world.m[0][0]), float(world.m[0][1]), float(world.m[0][2])};
  normalise(z);
  normalise(t);
  normalise(x);
  const float dot = t[0] * x[0] + t[1] * x[1] + t[2] * x[2];
  // Rounding can push the dot product of two unit vectors just past 1, where acos would return
  // NaN, so both ends are handled apart.
  const double angle = dot < -1.0f ? 180.0 : dot > 1.0f ? 0.0 : std::acos(double(dot)) * STATE_QUERIES_RAD_TO_DEG;
  const float cross[3] = {t[1] * x[2] - t[2] * x[1], t[2] * x[0] - t[0] * x[2], t[0] * x[1] - t[1] * x[0]};
  const float triple = cross[0] * z[0] + cross[1] * z[1] + cross[2] * z[2];
  // The sign is undefined when the three vectors lie in one plane, and the result is then 0
  // whatever the angle. With no air speed, for instance, the dot product is 0 and the angle 90,
  // but 0 is returned.
  if (triple == 0.0f)
    return 0.0f;
  return float(angle) * (triple > 0.0f ? 1.0f : -1.0f);
}

// Shared by the transforms below, which pass their own name so that the report points at the query
// that was called.
bool CPlane::checkTransformArguments(const void* in, const void* out, const char* method) const
{
  if (in && out)
    return true;
  TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, method, "%s", NULL_ARGUMENTS);
  return false;
}

// The result is false by design, so a transform can report the missing body and fail in one return
// statement.
bool CPlane::reportDynamicBody(int line, const char* method) const
{
  missing(*this, line, method, NO_BODY);
  return false;
}

// Takes a point from the aircraft's axes to the world. A replica uses its world matrix, any other
// aircraft its flight-model body, and a failure leaves out unwritten.
bool CPlane::calcPosition_wcsByPosition_ocs(const double point[3], double out[3]) const
{
  if (!checkTransformArguments(point, out, "SimulationSystem::CPlane::calcPosition_wcsByPosition_ocs"))
    return false;
  if (isNetworkReplica())
  {
    const Mat4d& m = getWorldMatrix();
    for (int i = 0; i < 3; ++i)
      out[i] = point[0] * m.m[0][i] + point[1] * m.m[1][i] + point[2] * m.m[2][i] + m.m[3][i];
    return true;
  }
  if (!m_pBody)
    return reportDynamicBody(__LINE__, "SimulationSystem::CPlane::calcPosition_wcsByPosition_ocs");
  m_pBody->calcPosition_bcsByPosition_ocs(TVK::CVector3D(point)).toArray(out);
  return true;
}

// As for a point, but a direction has no place, so the matrix's origin row is left out.
bool CPlane::calcVector3D_wcsByVector3D_ocs(const double vector[3], double out[3]) const
{
  if (!checkTransformArguments(vector, out, "SimulationSystem::CPlane::calcVector3D_wcsByVector3D_ocs"))
    return false;
  if (isNetworkReplica())
  {
    const Mat4d& m = getWorldMatrix();
    // The copy lets vector and out be the same array: without it the first component written would
    // spoil the next ones.
    const double v[3] = {vector[0], vector[1], vector[2]};
    for (int i = 0; i < 3; ++i)
      out[i] = v[0] * m.m[0][i] + v[1] * m.m[1][i] + v[2] * m.m[2][i];
    return true;
  }
  if (!m_pBody)
    return reportDynamicBody(__LINE__, "SimulationSystem::CPlane::calcVector3D_wcsByVector3D_ocs");
  m_pBody->getOrientation().calcVector3D_bcsByVector3D_ocs(TVK::CVector3D(vector)).toArray(out);
  return true;
}

bool CPlane::calcVector3D_ocsByVector3D_wcsDouble(const double vector[3], double out[3]) const
{
  if (!checkTransformArguments(vector, out, "SimulationSystem::CPlane::calcVector3D_ocsByVector3D_wcsDouble"))
    return false;
  if (isNetworkReplica())
  {
    const Mat4d& m = getWorldMatrix();
    const double v[3] = {vector[0], vector[1], vector[2]};
    // The indices are swapped against the opposite transform. The transpose of a rotation is its
    // inverse, so each own component is the dot product of the vector with one axis row.
    for (int i = 0; i < 3; ++i)
      out[i] = v[0] * m.m[i][0] + v[1] * m.m[i][1] + v[2] * m.m[i][2];
    return true;
  }
  if (!m_pBody)
    return reportDynamicBody(__LINE__, "SimulationSystem::CPlane::calcVector3D_ocsByVector3D_wcsDouble");
  m_pBody->getOrientation().calcVector3D_ocsByVector3D_bcs(TVK::CVector3D(vector)).toArray(out);
  return true;
}

// Widens to double, uses the double version and narrows the result. The local array keeps out
// unwritten when that fails.
bool CPlane::calcVector3D_ocsByVector3D_wcs(const float vector[3], float out[3]) const
{
  if (!checkTransformArguments(vector, out, "SimulationSystem::CPlane::calcVector3D_ocsByVector3D_wcs"))
    return false;
  const double wide[3] = {vector[0], vector[1], vector[2]};
  double own[3] = {};
  if (!calcVector3D_ocsByVector3D_wcsDouble(wide, own))
    return false;
  for (int i = 0; i < 3; ++i)
    out[i] = float(own[i]);
  return true;
}

// Interpolates linearly between rows sorted by rising key, and holds the end values outside them.
// With rows (0, 10) and (1000, 20), x = 250 gives t = 0.25 and 0.75 * 10 + 0.25 * 20 = 12.5. An
// empty table gives 0.
float lookupPerformanceTable(const CPerformanceTable& table, float x)
{
  if (table.empty())
    return 0.0f;
  // The negated test also takes a NaN to the first value.
  if (!(x >= table.front().first))
    return table.front().second;
  if (x > table.back().first)
    return table.back().second;
  for (std::size_t i = 1; i < table.size(); ++i)
  {
    const auto& [lowKey, lowValue] = table[i - 1];
    const auto& [highKey, highValue] = table[i];
    if (lowKey <= x && x <= highKey)
    {
      const float span = highKey - lowKey;
      // Two rows with the same key have no span; t = 0 then takes the first one's value instead of
      // dividing by zero.
      const float t = span > 0.0f ? std::clamp((x - lowKey) / span, 0.0f, 1.0f) : 0.0f;
      return (1.0f - t) * lowValue + t * highValue;
    }
  }
  // A table of one row whose key equals x ends here, because the loop starts at the second row.
  return table.back().second;
}

float CPlane::getClimbTimeAtAltitude(float altitude) const
{
  return lookupPerformanceTable(m_ClimbTime, altitude);
}

float CPlane::getOptimalTurnCASAtAltitude(float altitude) const
{
  return lookupPerformanceTable(m_TurnOptimalCAS, altitude);
}

void CPlane::removeCanopy()
{
  // Not at a repair service: the canopy is not thrown off an aircraft being worked on.
  if (m_pAeroplane && m_Maintenance.m_RepairState == 0)
    m_pAeroplane->removeCanopyCommand();
}

// Chooses the variant of a damage code by whether the aircraft is flying. With neither a replica's
// state nor an aeroplane to ask, it counts as in flight.
std::int32_t CPlane::getFlightStateDamageType(std::int32_t code) const
{
  bool inFlight = true;
  if (isNetworkReplica())
  {
    // The image's ground flag is bit 0 of the replicated engine-state word.
    std::int32_t state = 0;
    // An engine state that cannot be read also counts as in flight. A state of 5 has bit 0 set and
    // means on the ground, while 4 means flying.
    inFlight = !(getCommandRaw(CMD_ENGINE_STATE, state) && (state & 1));
  }
  else if (m_pAeroplane)
    inFlight = m_pAeroplane->isInFlight();
  return selectDamageTypeVariant(code, inFlight);
}

// A part with two materials is decided by a random draw in surfaceBaseCode, so two calls for the
// same part can differ. The dummy code skips the flight-state variant and is returned as it is.
std::int32_t CPlane::getSurfaceType(const Collision::CConvex* part) const
{
  SPlanePartValue value;
  const bool found = getPlanePart(part, value);
  const std::int32_t code = surfaceBaseCode(found, value, part ? part->getName().c_str() : nullptr, *this);
  return code == MT_DUMMY ? code : getFlightStateDamageType(code);
}

std::int32_t CPlane::getHitMaterial(const Collision::CConvex* part, const double*)
{
  return getSurfaceType(part);
}
} // namespace SimulationSystem
