#pragma once
// The engine lever bank of an aircraft: the common set of nine lever axes and one set for each
// engine, the engine selection, and the update that decides every step which input drives which
// engine lever and where each lever stands.
#include "aircraft/systems/InputAxisController.h"

#include <cstdint>

namespace SimulationSystem
{
class CPlane;

struct SInputAxisSlot
{
  std::uint8_t m_bInitialised = 0;
  SInputAxisData m_Data;
};

struct SInputAxisSet
{
  static constexpr int AXES = 9;

  SInputAxisSlot m_Axes[AXES];
  // The engine's own selection; not read in the common set.
  std::uint8_t m_bSelected = 0;
};

struct IEAC_controllersBank
{
  static constexpr int SETS = 5;
  static constexpr int AXES = SInputAxisSet::AXES;
  static constexpr int MAX_ENGINES = SETS - 1;
  static constexpr int NO_PILOT = 12;
  static constexpr int BAD_MODE = 20;
  static constexpr double INITIAL_RATE = 1.5;
  // The common input control of each axis; engine k's is k further on.
  static constexpr std::int32_t COMMON_CONTROLS[AXES] = {52, 57, 62, 77, 84, 109, 114, 119, 139};

  IEAC_controllersBank() = default;
  // The levers' locker data point into the bank.
  IEAC_controllersBank(const IEAC_controllersBank&) = delete;
  IEAC_controllersBank& operator=(const IEAC_controllersBank&) = delete;

  // Builds the bank for the aircraft's flight model: 0, or 12 without a flight-model pilot
  // (nothing built).
  int init(CPlane& plane);
  // Points the lever at the shared controller of the mode: 0, or 20 (reported, the lever left
  // without controller) for a mode outside 0..4.
  int getPointerToInputAxisController(int set, int axis, int mode);
  // The step's routing and stepping, reading the pilot's inputs through controls.
  void update(double dt, const CPilotControls& controls);
  // Levers the flight model set itself taken over, the common lever at the selected engines' mean.
  void averagePilotAxes();
  // Every lever's mode chosen from which inputs moved.
  void syncMasterAxes(const CPilotControls& controls);
  // Gives the lever the controller of a mode and the value as its base.
  void setAxisMode(int set, int axis, int mode, double value);
  // Engine 1..4's own selection toggled: 0, or 5 (nothing changed) with fewer than two engines.
  int toggleEngineSelection(int engine);
  // Every engine's lever of the axis locked to the common one (unless already engaged) and cut
  // from its own input: 0, or 5 for axis 255.
  int engageInterlocks(std::uint8_t axis);

  SInputAxisData& getAxis(int set, int axis) { return m_Sets[set].m_Axes[axis].m_Data; }
  const SInputAxisData& getAxis(int set, int axis) const { return m_Sets[set].m_Axes[axis].m_Data; }
  // The lever position handed to the flight model; 0 for a lever without controller.
  double getResult(int set, int axis) const;
  // All engines selected, or the engine's own flag.
  bool isSelected(int engine) const { return m_bAllEngines || m_Sets[engine].m_bSelected; }

  CPlane* m_pPlane = nullptr;
  TVK::CPilot* m_pPilot = nullptr;
  SInputAxisSet m_Sets[SETS];
  std::int32_t m_iEngines = 0;
  std::uint8_t m_bInitialised = 0;
  std::uint8_t m_bAllEngines = 1;
  std::uint8_t m_bManual = 1;
  // Requests the next update consumes: re-aggregate the common limits, re-evaluate every
  // lever's mode, collect the engines' levers into the common axes.
  std::uint8_t m_bLimitsDirty = 0;
  std::uint8_t m_bReSync = 0;
  std::uint8_t m_bResetPending = 0;

private:
  // The engines the update found present, bit engine - 1: asked of the aircraft once an update.
  std::uint8_t m_uPresentEngines = 0;
  // The engines whose levers took their limits from the flight model at the pilot's limits
  // revision: theirs cannot have changed since.
  std::uint8_t m_uLimitsTaken = 0;
  unsigned m_uLimitsRevision = 0;

  bool hasEngine(int engine) const { return (m_uPresentEngines >> (engine - 1)) & 1u; }
  bool hasLimits(int engine) const { return (m_uLimitsTaken >> (engine - 1)) & 1u; }
  void takeLimitsRevision();
  void updateManualFlag();
  void updateLimits(int axis);
  void clearEngineFlags(std::uint8_t SInputAxisData::*flag);
  void resetAxis(int axis);
  void route(int axis, const CPilotControls& controls);
  void stepAxis(int axis, double dt);
};
} // namespace SimulationSystem
