#pragma once
// An engine's nine levers as the cockpit's axes see them: each has limits (0..0 for a lever the
// engine lacks, else 0..1), a control value the engine reads back, and a re-set flag the engine
// raises when it moved the lever itself (placement, the automatic radiators, a command of its
// start unit), so the cockpit takes the lever's value over instead of its own.
namespace TVK
{
class CEngine;

enum EEngineAxis : int
{
  ENGINE_AXIS_THROTTLE = 0,
  ENGINE_AXIS_ALTITUDE_THROTTLE = 1,
  ENGINE_AXIS_MIXTURE = 2,
  ENGINE_AXIS_TURBO_SUPERCHARGER = 3,
  ENGINE_AXIS_PROP_PITCH = 4,
  ENGINE_AXIS_IN_COWL_SHUTTER = 5,
  ENGINE_AXIS_OUT_COWL_SHUTTER = 6,
  ENGINE_AXIS_OIL_RADIATOR = 7,
  ENGINE_AXIS_WATER_RADIATOR = 8,
  ENGINE_AXES_COUNT = 9,
};

class CEngineLevers
{
public:
  static bool isValidAxis(int axis) { return axis >= 0 && axis < ENGINE_AXES_COUNT; }
  // Whether the engine has the lever at all.
  static bool hasAxis(const CEngine& engine, int axis);
  static double getLimitMin(const CEngine&, int) { return 0.0; }
  static double getLimitMax(const CEngine& engine, int axis) { return hasAxis(engine, axis) ? 1.0 : 0.0; }
  // The lever's value as the engine holds it; 0 for a lever it lacks.
  static double getControl(const CEngine& engine, int axis);
  // Moves the lever within its limits; a radiator lever puts its shutter into the manual mode
  // only while that mode is on (the automatic keeps it otherwise). False for a lever it lacks.
  static bool setSignal(CEngine& engine, int axis, double value);
};
} // namespace TVK
