// Air data: a network image answers from its world matrix, its received velocities and the shared
// atmosphere; an owned aircraft from its flight model.
#include "aircraft/object/Plane.h"
#include "aircraft/queries/QueryReports.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Constants.h"

#include <cmath>

namespace SimulationSystem
{
using namespace QueryReports;

namespace
{
// The flight model's instrument speeds are km/h.
constexpr float AIR_DATA_KMH_TO_MS = 0.2777778f;
// calcTAS answers up to the tropopause.
constexpr double TAS_CEILING = 11000.0;
constexpr double RAD_TO_DEG = 180.0 / TVK::g_Pi;

float length(const Vec3f& v)
{
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

Vec3f toFloat(const TVK::CVector3D& v)
{
  return {float(v.x), float(v.y), float(v.z)};
}

// The instruments of an owned aircraft, or null with report A for the query.
const TVK::SInstruments* instruments(const CPlane& plane, TVK::CAeroplane* aeroplane, int line, const char* method)
{
  const TVK::SInstruments* found = aeroplane ? aeroplane->getPointerToInstruments() : nullptr;
  if (!found)
    missing(plane, line, method, NO_INSTRUMENTS);
  return found;
}
} // namespace

// Needs an atmosphere, so callers test the pointer first. The state starts from the flight model's
// constants, and g_AirDensity among them is also the reference density of the speed conversions
// below.
double CPlane::densityAt(double altitude) const
{
  TVK::SAirState air;
  air.m_dTemperature = TVK::g_AirTemperature;
  air.m_dPressure = TVK::g_AirPressure;
  air.m_dDensity = TVK::g_AirDensity;
  air.m_dSoundSpeed = TVK::g_AirSoundSpeed;
  m_pAtmosphere->calcAirState(altitude, air);
  return air.m_dDensity;
}

// Reads the atmosphere without a test, so callers must make sure that there is one.
void CPlane::queryWind(const double point[3], bool gusts, double out[3]) const
{
  m_pAtmosphere->getWind(point, gusts, m_dVulnerable[2], out);
}

// In m/s from both sources: a network image takes the length of its air-speed vector, an owned
// aircraft converts its instrument, where 360 km/h becomes 100 m/s. Missing instruments give 0
// after a report.
float CPlane::getTAS() const
{
  if (isNetworkReplica())
  {
    Vec3f tas;
    getTrueAirSpeed_wcs(tas);
    return length(tas);
  }
  const TVK::SInstruments* air = instruments(*this, m_pAeroplane, __LINE__, "SimulationSystem::CPlane::getTAS");
  return air ? float(air->m_dTAS * AIR_DATA_KMH_TO_MS) : 0.0f;
}

float CPlane::getEAS() const
{
  if (isNetworkReplica())
  {
    Vec3f eas;
    getEquivalentAirSpeed_wcs(eas);
    return length(eas);
  }
  const TVK::SInstruments* air = instruments(*this, m_pAeroplane, __LINE__, "SimulationSystem::CPlane::getEAS");
  return air ? float(air->m_dEAS * AIR_DATA_KMH_TO_MS) : 0.0f;
}

float CPlane::getWind() const
{
  if (isNetworkReplica())
  {
    Vec3f wind;
    getWindSpeed_wcs(wind);
    return length(wind);
  }
  const TVK::SInstruments* air = instruments(*this, m_pAeroplane, __LINE__, "SimulationSystem::CPlane::getWind");
  return air ? float(air->m_dWindSpeed) : 0.0f;
}

// For a network image this is the velocity less the wind: 100 along an axis against a wind of −10
// gives 110. Without an atmosphere the wind comes back as zero after its report, and the plain
// velocity is the answer.
void CPlane::getTrueAirSpeed_wcs(Vec3f& out) const
{
  if (isNetworkReplica())
  {
    Vec3f wind;
    getWindSpeed_wcs(wind);
    const Vec3f velocity = getVelocity();
    out = {velocity.x - wind.x, velocity.y - wind.y, velocity.z - wind.z};
    return;
  }
  if (!m_pAeroplane)
  {
    missing(*this, __LINE__, "SimulationSystem::CPlane::getTrueAirSpeed_wcs", NO_AEROPLANE);
    out = {};
    return;
  }
  TVK::CVector3D tas;
  m_pAeroplane->getVectorTAS_wcs(tas);
  out = toFloat(tas);
}

// An image turns the world vector into its own frame, while an owned aircraft asks the flight
// model for that frame directly.
void CPlane::getTrueAirSpeed_ocs(Vec3f& out) const
{
  if (isNetworkReplica())
  {
    Vec3f tas;
    getTrueAirSpeed_wcs(tas);
    const float in[3] = {tas.x, tas.y, tas.z};
    float own[3] = {};
    calcVector3D_ocsByVector3D_wcs(in, own);
    out = {own[0], own[1], own[2]};
    return;
  }
  if (!m_pAeroplane)
  {
    missing(*this, __LINE__, "SimulationSystem::CPlane::getTrueAirSpeed_ocs", NO_AEROPLANE);
    out = {};
    return;
  }
  TVK::CVector3D tas;
  m_pAeroplane->getVectorTAS_ocs(tas);
  out = toFloat(tas);
}

// Scales the true air speed of an image by the square root of the density ratio. At a quarter of
// the reference density the factor is 0.5, so 100 m/s true is 50 m/s equivalent.
void CPlane::getEquivalentAirSpeed_wcs(Vec3f& out) const
{
  constexpr const char* METHOD = "SimulationSystem::CPlane::getEquivalentAirSpeed_wcs";
  if (isNetworkReplica())
  {
    getTrueAirSpeed_wcs(out);
    if (!m_pAtmosphere)
    {
      missing(*this, __LINE__, METHOD, NO_ATMOSPHERE);
      // Leaves the true air speed in out, as if the density were the reference one.
      return;
    }
    const float factor = float(std::sqrt(densityAt(getWorldPosition().y) / TVK::g_AirDensity));
    out = {out.x * factor, out.y * factor, out.z * factor};
    return;
  }
  if (!m_pAeroplane)
  {
    missing(*this, __LINE__, METHOD, NO_AEROPLANE);
    out = {};
    return;
  }
  TVK::CVector3D eas;
  m_pAeroplane->getVectorEAS_wcs(eas);
  out = toFloat(eas);
}

// The reverse of the scaling above: at a quarter of the reference density the root of 4 doubles
// the equivalent speed. An altitude out of range or a missing atmosphere gives 0 after a report.
double CPlane::calcTAS(double altitude, double eas) const
{
  // The negated test also refuses a NaN altitude.
  if (!(altitude >= TVK::g_DeadSeaLevel && altitude <= TAS_CEILING) || !m_pAtmosphere)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, __LINE__, "SimulationSystem::CPlane::calcTAS", "ASSERTE!");
    return 0.0;
  }
  return std::sqrt(TVK::g_AirDensity / densityAt(altitude)) * eas;
}

// Gives the air speed at one point of the aircraft, so rotation counts as well as flight, and the
// part of the wind along that motion. It works from the aircraft's velocities and the atmosphere
// whether or not it is a network image. A null point leaves both outputs untouched.
std::int32_t CPlane::calcTrueAirSpeedAndWindComponent(const double point_ocs[3], double& tas, double& wind) const
{
  constexpr const char* METHOD = "SimulationSystem::CPlane::calcTrueAirSpeedAndWindComponent";
  if (!point_ocs)
  {
    missing(*this, __LINE__, METHOD, NO_POINT);
    return TVK::RESULT_NOT_CREATED;
  }
  double arm[3] = {};
  // Only turned into world axes, not moved: the arm stays relative to the aircraft, as the cross
  // product needs it. The position is added later, for the wind query.
  calcVector3D_wcsByVector3D_ocs(point_ocs, arm);
  const Vec3f v = getVelocity();
  const Vec3f w = getAngularVelocity();
  const TVK::CVector3D r(arm);
  // A point off the centre moves with the aircraft's velocity plus the angular velocity crossed
  // with its arm.
  const TVK::CVector3D speed = TVK::CVector3D(v.x, v.y, v.z) + TVK::CVector3D(w.x, w.y, w.z).cross(r);
  double air[3] = {};
  if (m_pAtmosphere)
  {
    const Vec3d position = getWorldPosition();
    const double at[3] = {arm[0] + position.x, arm[1] + position.y, arm[2] + position.z};
    // Asks for the wind without gusts, unlike getWindSpeed_wcs. Without an atmosphere the wind
    // stays zero and the call still succeeds.
    queryWind(at, false, air);
  }
  else
    missing(*this, __LINE__, METHOD, NO_ATMOSPHERE);
  const TVK::CVector3D windVector(air);
  const TVK::CVector3D relative = speed - windVector;
  tas = relative.length();
  // Negative for a headwind: at a speed of 100 against a wind of −10 the relative speed is 110,
  // and −1100 / 110 gives −10. The test avoids a division by zero when the point moves with the
  // air.
  wind = tas > 0.0 ? relative.dot(windVector) / tas : 0.0;
  return TVK::RESULT_OK;
}

// The source of wind for the image branches of the other queries. An image asks the atmosphere at
// its own position, gusts included; a missing source gives a zero vector after a report.
void CPlane::getWindSpeed_wcs(Vec3f& out) const
{
  constexpr const char* METHOD = "SimulationSystem::CPlane::getWindSpeed_wcs";
  if (isNetworkReplica())
  {
    if (!m_pAtmosphere)
    {
      missing(*this, __LINE__, METHOD, NO_ATMOSPHERE);
      out = {};
      return;
    }
    const Vec3d position = getWorldPosition();
    const double at[3] = {position.x, position.y, position.z};
    double wind[3] = {};
    queryWind(at, true, wind);
    out = {float(wind[0]), float(wind[1]), float(wind[2])};
    return;
  }
  if (!m_pAeroplane)
  {
    missing(*this, __LINE__, METHOD, NO_AEROPLANE);
    out = {};
    return;
  }
  TVK::CVector3D wind;
  m_pAeroplane->getWindSpeed_wcs(wind);
  out = toFloat(wind);
}

void CPlane::getWindSpeed_ocs(Vec3f& out) const
{
  if (isNetworkReplica())
  {
    Vec3f wind;
    getWindSpeed_wcs(wind);
    const float in[3] = {wind.x, wind.y, wind.z};
    float own[3] = {};
    calcVector3D_ocsByVector3D_wcs(in, own);
    out = {own[0], own[1], own[2]};
    return;
  }
  if (!m_pAeroplane)
  {
    missing(*this, __LINE__, "SimulationSystem::CPlane::getWindSpeed_ocs", NO_AEROPLANE);
    out = {};
    return;
  }
  TVK::CVector3D wind;
  m_pAeroplane->getWindSpeed_ocs(wind);
  out = toFloat(wind);
}

// Answers in degrees: 0 for air from straight ahead, with the sign of the air's sideways motion
// along the own z axis. Only the level part in the aircraft's frame counts; the vertical component
// is dropped.
float CPlane::getRelativeWindDirection() const
{
  const Vec3f velocity = getVelocity();
  // The air's motion past the aircraft in its own frame: wind less velocity.
  double air[3] = {};
  if (isNetworkReplica())
  {
    // Both vectors are in world axes here: one transform of their difference does.
    Vec3f wind;
    getWindSpeed_wcs(wind);
    const double relative[3] = {double(wind.x) - velocity.x, double(wind.y) - velocity.y,
                                double(wind.z) - velocity.z};
    calcVector3D_ocsByVector3D_wcsDouble(relative, air);
  }
  else
  {
    // The velocity is in world axes but the flight model gives the wind in the aircraft's frame,
    // so the velocity is turned before the two are subtracted.
    const double world[3] = {velocity.x, velocity.y, velocity.z};
    double own[3] = {};
    calcVector3D_ocsByVector3D_wcsDouble(world, own);
    TVK::CVector3D wind;
    if (m_pAeroplane)
      m_pAeroplane->getWindSpeed_ocs(wind);
    else
      missing(*this, __LINE__, "SimulationSystem::CPlane::getWindSpeed_ocs", NO_AEROPLANE);
    (wind - TVK::CVector3D(own)).toArray(air);
  }
  // The air's motion past the aircraft, level in its own frame, against air from the nose.
  float hx = float(air[0]);
  float hz = float(air[2]);
  const float size = std::sqrt(hx * hx + hz * hz);
  // Without level air motion there is no direction to scale; hz is then zero and the next test
  // answers 0.
  if (size > 0.0f)
  {
    hx /= size;
    hz /= size;
  }
  if (hz == 0.0f)
    return 0.0f;
  // Air from the nose moves towards −x, hence the sign. A level motion of (−1, 1) in x and z gives
  // about 0.707, so 45 degrees, and (1, −1) gives −135.
  const float c = -hx;
  // Rounding can push the cosine just past 1 or −1, where acos would give a NaN, so the ends are
  // answered directly.
  const double angle = c >= 1.0f ? 0.0 : c <= -1.0f ? TVK::g_Pi : std::acos(double(c));
  return float(angle * RAD_TO_DEG) * (hz > 0.0f ? 1.0f : -1.0f);
}

// Folds the direction into −90 to 90, so that wind from ahead and from behind at the same slant to
// the axis read alike: 135 becomes 45 and −135 becomes −45.
float CPlane::getCrosswindAngle() const
{
  const float x = getRelativeWindDirection();
  if (x > 90.0f)
    return 180.0f - x;
  if (x < -90.0f)
    return -180.0f - x;
  return x;
}
} // namespace SimulationSystem
