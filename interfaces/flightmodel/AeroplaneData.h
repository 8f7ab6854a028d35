#pragma once
// An aircraft type's flight-model data as its file gives it (the format is described in
// data/FlightModels/README.md). Angles are held in radians, everything else in SI units.
#include <cstdint>
#include <string>
#include <vector>

class CFGREADER;

namespace TVK
{
enum EItemRole : std::uint32_t
{
  ITEM_ROLE_WHEEL = 1u,
  ITEM_ROLE_ENGINE = 2u,
  ITEM_ROLE_GUN_MOUNT = 4u,
  ITEM_ROLE_TANK = 8u,
};

struct SItemData
{
  int m_iIndex = 0;
  // The item's main named part; empty for an item without one.
  std::string m_sName;
  // −1 for the root item.
  int m_iParent = -1;
  double m_Position[3] = {};
  // Yaw, pitch and roll of the item's axes in the body's.
  double m_Axes[3] = {};
  double m_dMassShare = 0.0;
  double m_dLife = 1.0;
  std::uint32_t m_uRoles = 0;
  // From the item's ItemDamage row: whether it breaks off at life 0, its share of the wing's lift,
  // the chance a hit sets it on fire, the seconds a fire burns, and the item a fire spreads to
  // (−1 none) with its chance a second.
  bool m_bBreakable = false;
  double m_dLiftShare = 0.0;
  double m_dFireChance = 0.0;
  double m_dBurnTime = 0.0;
  int m_iFireSpreadItem = -1;
  double m_dFireSpreadRate = 0.0;
};

// A named part of the hit model: which item and which part of it a hit on the name strikes.
struct SNamedPartData
{
  int m_iItem = 0;
  int m_iPart = 0;
  std::string m_sName;
};

// A wheel and the two ends of its travel in body axes.
struct SWheelData
{
  int m_iItem = 0;
  double m_dRadius = 0.0;
  double m_First[3] = {};
  double m_Second[3] = {};
};

struct SEngineData
{
  int m_iNumber = 1;
  int m_iItem = 0;
  // "piston", "jet" or "pulsejet".
  std::string m_sKind;
  // Take-off power, watts (static thrust in newtons for jets).
  double m_dPower = 0.0;
  double m_dMaxRPM = 0.0;
  double m_Position[3] = {};
  // The rest from the engine's EngineSpec row. Pistons keep take-off power up to the critical
  // altitude (m); above it the power falls as (ρ / ρ critical) ^ m_dDensityExponent.
  double m_dCriticalAltitude = 0.0;
  double m_dDensityExponent = 1.0;
  double m_dIdleRPM = 0.0;
  // The lag of the rpm behind its target, seconds.
  double m_dRPMTimeConstant = 1.0;
  // A start from cold and from warm, seconds.
  double m_dColdStartTime = 0.0;
  double m_dHotStartTime = 0.0;
  // kg per kWh of power (pistons), kg per kN of thrust and hour (jets).
  double m_dFuelUse = 0.0;
  double m_dOilCapacity = 0.0;
  // 0 for an air-cooled engine.
  double m_dWaterCapacity = 0.0;
  // The power factor of boost (emergency power); 1 for an engine without.
  double m_dBoostFactor = 1.0;
  // 1 right-hand (clockwise seen from behind), −1 left-hand.
  int m_iRotation = 1;
  // A constant-speed airscrew, governed; else fixed pitch.
  bool m_bGoverned = false;
  // Fluid of the power injection, kg; 0 without.
  double m_dInjectionCapacity = 0.0;
  // A piston engine with an exhaust-driven turbo-supercharger ("TurboSupercharger = <engine>").
  bool m_bTurboSupercharger = false;
  // A piston engine whose supercharger has a pilot's gear lever ("Supercharger = <engine>").
  bool m_bSupercharger = false;
  // The draw arguments of the engine's rotating part and of its turbo-supercharger's rotor
  // ("EngineRotor" and "TurboRotor" = <engine>, <phase argument>, <speed argument>); −1 none.
  int m_RotorArgs[2] = {-1, -1};
  int m_TurboRotorArgs[2] = {-1, -1};
};

// When the blades look sharp, half and fully blurred: a flicker period h (s) and rpm g < d < e < f.
struct SAirscrewBlurData
{
  double m_dFlickerPeriod = 0.0;
  double m_dSharpRPM = 0.0;
  double m_dHalfBlurFromRPM = 0.0;
  double m_dHalfBlurToRPM = 0.0;
  double m_dFullBlurRPM = 0.0;

  // A period and bands in order; the blur of a propeller divides by each band's width.
  bool isValid() const
  {
    return m_dFlickerPeriod > 0.0 && m_dSharpRPM < m_dHalfBlurFromRPM && m_dHalfBlurFromRPM < m_dHalfBlurToRPM &&
           m_dHalfBlurToRPM < m_dFullBlurRPM;
  }
};

struct SAirscrewData
{
  // The blades sharp below this blade-passing frequency, Hz, fully blurred above four times it.
  static constexpr double SHARP_BLADE_FREQUENCY = 10.0;
  static constexpr double FLICKER_PERIOD = 0.1;
  // The advance ratios J = V/(nD) of the efficiency table's points.
  static constexpr int EFFICIENCY_POINTS = 6;
  static constexpr double EFFICIENCY_ADVANCE_RATIOS[EFFICIENCY_POINTS] = {0.5, 1.0, 1.5, 2.0, 2.5, 3.0};

  int m_iEngine = 1;
  double m_dDiameter = 0.0;
  int m_iBlades = 0;
  double m_dGearRatio = 1.0;
  // The efficiency at each of EFFICIENCY_ADVANCE_RATIOS, held level beyond the ends.
  double m_Efficiency[EFFICIENCY_POINTS] = {};

  // The blur bands of the blade-passing frequency.
  SAirscrewBlurData getBlurData() const
  {
    const double perHz = 60.0 / m_iBlades;
    return {FLICKER_PERIOD, SHARP_BLADE_FREQUENCY * perHz, 2.0 * SHARP_BLADE_FREQUENCY * perHz,
            3.0 * SHARP_BLADE_FREQUENCY * perHz, 4.0 * SHARP_BLADE_FREQUENCY * perHz};
  }
};

// A siren's impeller in the airstream.
struct SSirenData
{
  int m_iItem = 0;
  double m_dDiameter = 0.0;
  int m_iBlades = 0;
  // The siren starts to wail above the lower rpm and is full from the upper one.
  double m_dLowerRPM = 0.0;
  double m_dUpperRPM = 0.0;
};

struct STankData
{
  int m_iIndex = 0;
  int m_iItem = 0;
  // Fuel, kg.
  double m_dCapacity = 0.0;
  double m_Position[3] = {};
};

struct SGunData
{
  int m_iIndex = 0;
  int m_iItem = 0;
  std::string m_sType;
  double m_Position[3] = {};
  int m_iRounds = 0;
};

struct SDrawArgumentData
{
  int m_iArgument = 0;
  std::string m_sName;
};

// How the pilot's controls move: seconds for the stick and pedals across their full travel, the
// flaps between their ends and a trimmer across its range (0: at once), trimmers set by an axis,
// air brakes' travel time (0: none), the adjustable stabiliser's range and default incidence
// (radians; a range of 0: none) and its travel time across the range.
struct SControlSystemData
{
  double m_dStickTime = 0.0;
  double m_dFlapTime = 0.0;
  double m_dTrimmerTime = 0.0;
  bool m_bTrimmersAsAxis = false;
  double m_dAirBrakeTime = 0.0;
  double m_dStabilizerRange = 0.0;
  double m_dStabilizerDefault = 0.0;
  double m_dStabilizerTime = 0.0;
};

enum ETailWheelKind : int
{
  TAIL_WHEEL_NONE = 0,
  // Turned by the pedals.
  TAIL_WHEEL_CONTROLLABLE = 1,
  // Castors freely unless locked.
  TAIL_WHEEL_LOCKABLE = 2,
};

// The landing gear: retraction time (0: fixed gear), the distance the brakes stop a 20 m/s roll in
// on dry ground (0: no brakes), and the kind of the centre-line wheel.
struct SLandingGearData
{
  double m_dRetractionTime = 0.0;
  double m_dBrakingDistance = 0.0;
  int m_iTailWheel = TAIL_WHEEL_NONE;
};

struct SAeroplaneData
{
  static constexpr int MAX_ITEMS = 200;
  static constexpr int MAX_ENGINES = 4;
  static constexpr int MAX_SIRENS = 2;

  int m_iType = 0;
  int m_iContentType = 0;
  std::string m_sModelName;
  // Take-off mass, kg; moments of inertia about the body's x, y and z, kg m².
  double m_dMass = 0.0;
  // The low-fuel lamp's level, kg ("FuelWarning", optional); 0 without the lamp.
  double m_dFuelWarning = 0.0;
  double m_Inertia[3] = {};
  double m_dWingArea = 0.0;
  double m_dSpan = 0.0;
  double m_dOswald = 0.0;
  // Lift: zero-angle coefficient, slope per radian, stall angle, maximum coefficient.
  double m_LiftPolar[4] = {};
  // Drag: zero-lift coefficient, coefficient broadside to the air.
  double m_DragPolar[2] = {};
  // Pitching moment at zero angle and its slope, weathercock and dihedral derivatives (per rad).
  double m_Stability[4] = {};
  // Pitch, yaw and roll damping derivatives.
  double m_Damping[3] = {};
  // Elevator, rudder and aileron effectiveness (per radian of throw).
  double m_Control[3] = {};
  // Full throws of elevator, aileron and rudder.
  double m_ControlThrows[3] = {};
  // The attitude at rest on the ground: pitch and the height of the reference point.
  double m_dRestPitch = 0.0;
  double m_dRestHeight = 0.0;
  // Top speed, m/s, at an altitude, m; best climb rate, m/s; ceiling, m.
  double m_Performance[4] = {};
  // Limit load factors, positive and negative (both held positive); the wings fail at
  // ULTIMATE_LOAD times them.
  static constexpr double ULTIMATE_LOAD = 1.5;
  double m_LoadLimits[2] = {};
  // Normal speeds onto the ground, m/s: the gear's sink limit, where the airframe starts to take
  // damage and where the impact destroys the aircraft.
  double m_ImpactLimits[3] = {};
  // Mach numbers: where the drag starts to rise and the controls to stiffen, and the dive limit.
  double m_MachLimits[2] = {};
  // The spin: the wing halves' station as a share of the half span, the rolling moment per radian
  // of sideslip that drops a wing at the break, and the turns a recovery takes at most.
  double m_Spin[3] = {};
  std::vector<double> m_FlapDetents;
  SControlSystemData m_ControlSystem;
  // Only for a type with wheels.
  SLandingGearData m_LandingGear;
  std::vector<SItemData> m_Items;
  std::vector<SNamedPartData> m_Parts;
  std::vector<SWheelData> m_Wheels;
  std::vector<SEngineData> m_Engines;
  std::vector<SAirscrewData> m_Airscrews;
  std::vector<SSirenData> m_Sirens;
  std::vector<STankData> m_Tanks;
  std::vector<SGunData> m_Guns;
  std::vector<SDrawArgumentData> m_DrawArguments;

  // Reads a flight-model file's variables. False with the first key that is missing or malformed
  // (badKey names it, missing tells which) and the file's line of a malformed one (0 if none).
  bool read(const CFGREADER& file, std::string& badKey, bool& missing, unsigned& line);
};
} // namespace TVK
