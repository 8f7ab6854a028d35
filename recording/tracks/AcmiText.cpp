/*
 * Converts world positions, orientations, numbers and strings into the forms the flight-data text
 * needs. The functions share no state and can be called in any order. Positions are mapped through
 * the two triangles of the map's corner quadrilateral, with longitudes handled across the 180
 * degree line; angles are peeled off a rotation matrix one axis at a time.
 */
#include "recording/tracks/AcmiText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace SimulationSystem
{
namespace
{
constexpr float DEGREES = 57.2957763671875f;

struct SCorner
{
  double m_dLat;
  double m_dLon;
};

SCorner cornerOf(const float corners[8], int i)
{
  return {corners[2 * i], corners[2 * i + 1]};
}

// One turn is enough for inputs within -540..540: 190 becomes -170.
double wrapLongitude(double lon)
{
  if (lon > 180.0)
    return lon - 360.0;
  if (lon < -180.0)
    return lon + 360.0;
  return lon;
}

// The point a fraction t of the way from a to b; longitudes take the short way over 180.
SCorner interpolate(SCorner a, SCorner b, double t)
{
  // Raises the smaller longitude by a turn: 179 and -179 become 179 and 181, so three quarters of
  // the way is 180.5, returned as -179.5. The corners are copies, so the caller's values stay as
  // they were.
  if (std::fabs(a.m_dLon - b.m_dLon) > 180.0)
    (a.m_dLon < b.m_dLon ? a.m_dLon : b.m_dLon) += 360.0;
  SCorner r{a.m_dLat + t * (b.m_dLat - a.m_dLat), a.m_dLon + t * (b.m_dLon - a.m_dLon)};
  if (r.m_dLon > 180.0)
    r.m_dLon -= 360.0;
  return r;
}

// The longitude step takes the short way: from 179 to -179 is 2, not -358.
SCorner difference(SCorner to, SCorner from)
{
  double lon = to.m_dLon - from.m_dLon;
  if (lon > 180.0)
    lon -= 360.0;
  else if (lon < -180.0)
    lon += 360.0;
  return {to.m_dLat - from.m_dLat, lon};
}

double roundTo(double value, double scale)
{
  // Halves go up, also for negative values: -2.5 at scale 1 gives -2.
  return std::floor(value * scale + 0.5) / scale;
}

// Row-major 3 × 3 product a × b.
void multiply(const float a[3][3], const float b[3][3], float out[3][3])
{
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
}

float tenths(float radians)
{
  return std::floor(radians * DEGREES * 10.0f + 0.5f) * 0.1f;
}

void stripZeros(std::string& digits)
{
  std::size_t point = digits.find('.');
  if (point == std::string::npos)
  {
    digits += '.';
    return;
  }
  // The search stops at the point at the latest, so zeros of the whole part stay: "100.00" becomes
  // "100." and "1.500" becomes "1.5".
  std::size_t last = digits.find_last_not_of('0');
  digits.erase(last < point ? point + 1 : last + 1);
}
} // namespace

std::string acmiPathOf(const std::string& trackPath)
{
  const std::size_t dot = trackPath.rfind('.');
  const std::size_t slash = trackPath.rfind('/');
  // A dot before the last '/' belongs to a folder name: "a.b/track" becomes "a.b/track.acmi".
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? trackPath.substr(0, dot) : trackPath) + ".acmi";
}

void worldToGeographic(const float corners[8], double sizeX, double sizeY, const double position[3], double out[3])
{
  // x is scaled by sizeY and z by sizeX; a zero size gives 0 instead of a division by zero.
  const double u = sizeY != 0.0 ? position[0] / sizeY : 0.0;
  const double v = sizeX != 0.0 ? position[2] / sizeX : 0.0;
  const SCorner c0 = cornerOf(corners, 0), c1 = cornerOf(corners, 1), c2 = cornerOf(corners, 2),
                c3 = cornerOf(corners, 3);
  // The diagonal from C3 (u = v = 0) to C1 (u = v = 1) splits the map. For u > v the result is C3
  // + u(C0 - C3) + v(C1 - C0), otherwise C2 + u(C1 - C2) + (1 - v)(C3 - C2); both agree on the
  // diagonal. With latitudes C3 = 40, C0 = 44, C1 = 48, u = 0.75 and v = 0.25 give 43 + 1 = 44.
  const bool first = u > v;
  const SCorner a = first ? interpolate(c3, c0, u) : interpolate(c2, c1, u);
  const SCorner e = first ? difference(c1, c0) : difference(c3, c2);
  const double w = first ? v : 1.0 - v;
  const double lon = wrapLongitude(a.m_dLon + w * e.m_dLon);
  const double lat = a.m_dLat + w * e.m_dLat;
  out[0] = roundTo(lon, 1e9);
  out[1] = roundTo(lat, 1e9);
  out[2] = roundTo(position[1], 100.0);
}

void quaternionToAngles(const float q[4], double out[3])
{
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  // The matrix is a rotation only for a quaternion of unit length; nothing here normalizes it.
  const float r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                         {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                         {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  const float yaw = std::atan2(r[0][2], r[0][0]);
  const float cy = std::cos(yaw), sy = std::sin(yaw);
  const float turnYaw[3][3] = {{cy, 0, -sy}, {0, 1, 0}, {sy, 0, cy}};
  float p[3][3];
  // Undoing the yaw makes p[0][2] zero, so the pitch can be read from p[0][1] alone. Undoing the
  // pitch then leaves a turn about the first axis, the roll.
  multiply(r, turnYaw, p);
  // Rounding can push the sine slightly past 1, where asin would return NaN.
  const float pitch = std::asin(std::fmax(-1.0f, std::fmin(1.0f, p[0][1])));
  const float cp = std::cos(pitch), sp = std::sin(pitch);
  const float turnPitch[3][3] = {{cp, -sp, 0}, {sp, cp, 0}, {0, 0, 1}};
  float m[3][3];
  multiply(p, turnPitch, m);
  const float roll = std::atan2(-m[2][1], m[2][2]);
  out[0] = tenths(roll);
  out[1] = tenths(pitch);
  out[2] = tenths(yaw);
}

std::string significantText(double value, int digits)
{
  // Also catches negative zero, which would otherwise print with a sign.
  if (value == 0.0)
    return "0.";
  char text[64];
  // The exponent is taken after rounding: 999.6 with 3 digits is already 1.00e+03 and comes out as
  // "1.e+03".
  std::snprintf(text, sizeof(text), "%.*e", digits - 1, value);
  std::string scientific(text);
  const std::size_t e = scientific.find('e');
  const int exponent = std::atoi(scientific.c_str() + e + 1);
  if (exponent < -1 || exponent >= digits)
  {
    std::string mantissa = scientific.substr(0, e);
    stripZeros(mantissa);
    return mantissa + scientific.substr(e);
  }
  // The exponent lies in -1..digits - 1 here, so the precision is never negative. 120 with 4
  // digits has exponent 2, prints as "120.0" and ends as "120.".
  std::snprintf(text, sizeof(text), "%.*f", digits - 1 - exponent, value);
  std::string plain(text);
  stripZeros(plain);
  return plain;
}

std::string acmiEscape(const std::string& text)
{
  std::string out;
  out.reserve(text.size());
  // The only backslashes in the result are those put before commas; a CR LF pair becomes two
  // blanks.
  for (char c : text)
  {
    if (c == ',')
      out += "\\,";
    else if (c == '\n' || c == '\r')
      out += ' ';
    else if (c == '\\')
      out += '/';
    else
      out += c;
  }
  return out;
}
} // namespace SimulationSystem
