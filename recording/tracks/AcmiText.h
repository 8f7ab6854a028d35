#pragma once
// Text pieces of the ACMI 2.1 flight-data export: the world-to-geographic conversion over the
// map's four corners, orientation angles, number texts and escaped values.
#include <string>

namespace SimulationSystem
{
// The ACMI file beside a track: the path without its last extension, then ".acmi".
std::string acmiPathOf(const std::string& trackPath);

// Longitude, latitude (degrees, rounded to 1e-9) and altitude (metres, rounded to 0.01) of a
// world position (x, y up, z). corners holds four (latitude, longitude) pairs C0..C3; sizeX and
// sizeY are the map's metric sizes.
void worldToGeographic(const float corners[8], double sizeX, double sizeY, const double position[3],
                       double out[3]);

// Roll, pitch and yaw in degrees, rounded to 0.1, of a quaternion (x, y, z, w).
void quaternionToAngles(const float q[4], double out[3]);

// A number with the given significant digits, trailing zeros of the fraction dropped and the
// point kept ("120."); exponent notation below 0.1 and beyond the digit count.
std::string significantText(double value, int digits);

// A text value: "," as "\,", line breaks as blanks, and "\" as "/" so that no value ends in an
// escape that would swallow the separator after it.
std::string acmiEscape(const std::string& text);
} // namespace SimulationSystem
