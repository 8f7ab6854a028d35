#pragma once
// The flight model's physical and numeric constants (SI units unless named otherwise).
namespace TVK
{
inline constexpr double g_Pi = 3.14159265358979323846;
inline constexpr double g_Pi05 = g_Pi * 0.5;
inline constexpr double g_Pi2 = g_Pi * 2.0;
inline constexpr double g_DegToRad = g_Pi / 180.0;
// rpm per rad/s: rad/s × g_RotationSpeedToRPM = rpm.
inline constexpr double g_RotationSpeedToRPM = 30.0 / g_Pi;

// Sea-level air of the 1976 standard atmosphere.
inline constexpr double g_AirDensity = 1.225;
inline constexpr double g_AirPressure = 101325.0;
inline constexpr double g_AirTemperature = 288.15;
inline constexpr double g_AirSoundSpeed = 340.294;
// The lowest ground on earth, metres: nothing the flight model meets lies below it.
inline constexpr double g_DeadSeaLevel = -430.0;
inline constexpr double g_AbsoluteNullTemperature = -273.15;
inline constexpr double g_SeaLevelGravitation = 9.80665;
inline constexpr double g_FeetToMeters = 0.3048;

// Pascals in one millimetre of mercury, in one technical atmosphere (kgf/cm²), and kgf/cm² in one
// pound-force per square inch.
inline constexpr double g_HgToPascals = 133.322368;
inline constexpr double g_AtToPascals = 98066.5;
inline constexpr double g_LbfSqInToKgSqCm = 0.0703069578;
// TNT equivalent of one kilogram of petrol that burns in an explosion, kg.
inline constexpr double g_PetrolTNT = 0.5;
// A tolerance added before truncating a product of float values, so that int((100 + g_NQ) × 0.5f)
// is 50, not 49.
inline constexpr double g_NQ = 1e-4;
} // namespace TVK
