#pragma once
// Piloting tips of the technical chat (items 578..664): stall, spin, dive and overspeed warnings,
// the take-off and landing checklists, level-flight and engine advice. A pass reads what the
// aircraft gathered of its flight model and keeps the tips' flags, timers and hysteresis.
#include <cstdint>

namespace SimulationSystem
{
// Where a pass's items go (the technical chat's out-queue).
class ITipsSink
{
public:
  virtual void postTip(std::int32_t code, float value) = 0;

protected:
  ~ITipsSink() = default;
};

// The configuration's thresholds; −1 where a key is absent, which switches its tips off.
struct STipsSettings
{
  float m_fDangerAoA = -1.0f;
  float m_fCriticalAoA = -1.0f;
  float m_fMaxny = -1.0f;
  float m_fDangerMach = -1.0f;
  float m_fDangerV = -1.0f;
  float m_fMaxGearV = -1.0f;
  float m_fMaxFlapV = -1.0f;
  float m_fTakeOffV = -1.0f;
  float m_fClimbV = -1.0f;
  float m_fDescendV = -1.0f;
  float m_fMinV = -1.0f;
  float m_fMinVDeltaFlaps = 0.0f;
  float m_fOilMaxTemperature = -1.0f;
  float m_fWaterMaxTemperature = -1.0f;
  float m_fCylinderHeadMaxTemperature = -1.0f;
  bool m_bIsTakeOffFlaps = false;
  bool m_bIsLeftPedal = false;
};

// One engine as a pass sees it; temperatures in °C.
struct STipsEngine
{
  double m_dEfficiency = 1.0;
  // Its airscrew's governor is set below 0.9.
  bool m_bGovernorLow = false;
  bool m_bWaterLeak = false;
  bool m_bOilLeak = false;
  bool m_bOilSystem = false;
  double m_dOilTemperature = 0.0;
  bool m_bCoolingSystem = false;
  double m_dWaterTemperature = 0.0;
  double m_dBoilingCorrection = 1.0;
  bool m_bPiston = false;
  double m_dHeadTemperature = 0.0;
  // A piston engine whose mixture the pilot sets, on a type that advises on it.
  bool m_bMixtureAdvice = false;
  // |best mixture − mixture control|.
  double m_dMixtureDistance = 0.0;
  bool m_bRunning = false;
  bool m_bStarting = false;
  // A piston engine with an intake-manifold injector on a type that has the tip.
  bool m_bInjector = false;
  double m_dInjectorFlow = 0.0;
  double m_dRPM = 0.0;
};

// What the aircraft gathers of its flight model for a pass. Speeds in the unit of the speed keys,
// angles in degrees, heights in metres above the ground, Vy in m/s (negative down).
struct STipsInput
{
  static constexpr int ENGINES = 4;
  int m_iPlaneType = 0;
  int m_iContentType = 0;
  double m_dFlightModelTime = 0.0;
  double m_dSpeed = 0.0;
  double m_dMach = 0.0;
  double m_dAoA = 0.0;
  double m_dHeight = 0.0;
  double m_dFuelWarning = 0.0;
  double m_dFuseSwitch = 0.0;
  double m_dVy = 0.0;
  double m_dBank = 0.0;
  double m_dYawRate = 0.0;
  double m_dLoadFactor = 1.0;
  double m_dFuel = 0.0;
  bool m_bRetractableGear = false;
  double m_dGear = 0.0;
  bool m_bTailWheelUnlocked = false;
  double m_dFlaps = 0.0;
  bool m_bTrimmer1 = false;
  bool m_bCowlFlapsShake = false;
  // The largest critical mode of the engines.
  int m_iCriticalMode = 0;
  bool m_bFireOnBoard = false;
  bool m_bExploded = false;
  bool m_bEngineOrFuelFire = false;
  // Pilot assistance: automatic mixture.
  bool m_bAutoMixture = false;
  // A classic tank in use leaks; the pipeline's leak notice.
  bool m_bClassicFuelLeak = false;
  bool m_bPipelineLeakNotice = false;
  bool m_bOxygenLow = false;
  int m_nEngines = 0;
  STipsEngine m_Engines[ENGINES];
};

class CTechnoChatTips
{
public:
  static constexpr std::int32_t FIRST_TIP = 578;
  static constexpr std::int32_t LAST_TIP = 664;
  static constexpr double START_TIME = 3.5;
  static constexpr double MIXTURE_ADVICE_TIME = 60.0;
  static constexpr std::uint8_t EXPLOSION_ARMED = 255;

  // The aircraft's controller got a take-off order; the next pass starts the take-off checklist.
  void setTakeOffOrder() { m_bTakeOffOrder = true; }
  bool isTakeOffOrder() const { return m_bTakeOffOrder; }
  // A pass with the time gathered since the previous one.
  void pass(const STipsInput& in, const STipsSettings& settings, double passTime, ITipsSink& chat);
  bool isSet(std::int32_t code) const { return m_Flags[code - FIRST_TIP] != 0; }
  double getSpinTimer() const { return m_dSpinTimer; }
  double getMixtureAdviceTimer(int engine) const { return m_MixtureTimers[engine]; }
  bool isLandingPhase() const { return m_bLandingPhase; }
  bool isTakeOffRunning() const { return m_bTakeOffRunning; }

private:
  std::uint8_t& flag(std::int32_t code) { return m_Flags[code - FIRST_TIP]; }
  void flightTips(const STipsInput& in, const STipsSettings& settings, double passTime);
  void spinTips(const STipsInput& in, const STipsSettings& settings, double passTime);
  void takeOffTips(const STipsInput& in, const STipsSettings& settings, double passTime);
  void landingTips(const STipsInput& in, const STipsSettings& settings);
  void levelFlight(const STipsInput& in, double passTime);
  void engineTips(const STipsInput& in, const STipsSettings& settings, double passTime, ITipsSink& chat);
  void temperatureTips(int engine, const STipsEngine& e, const STipsSettings& settings, ITipsSink& chat);
  void mixtureAdvice(int engine, const STipsInput& in, double passTime, ITipsSink& chat);
  void oneShots(const STipsSettings& settings, ITipsSink& chat);

  std::uint8_t m_Flags[LAST_TIP - FIRST_TIP + 1] = {};
  bool m_bTakeOffOrder = false;
  bool m_bTakeOffRunning = false;
  bool m_bSpinEnded = false;
  bool m_bLandingPhase = false;
  bool m_bLevelFlight = false;
  bool m_bTouchdownCall = false;
  bool m_bFlareCall = false;
  std::uint8_t m_uExplosion = EXPLOSION_ARMED;
  double m_dSpinTimer = 0.0;
  double m_dDiveTimer = 0.0;
  double m_dTakeOffTimer = 0.0;
  double m_dLevelTimer = 0.0;
  double m_dCriticalTimer = 0.0;
  double m_dInjectorTimer = 0.0;
  double m_MixtureTimers[STipsInput::ENGINES] = {};
  bool m_MixtureStarting[STipsInput::ENGINES] = {};
  // Once flags of 590.., 594.., 598.., 602.., 606.. and the overheat flags of 610.., 614.., 618...
  std::uint8_t m_Once[5][STipsInput::ENGINES] = {};
  std::uint8_t m_Overheat[3][STipsInput::ENGINES] = {};
  bool m_bFuelLeakSent = false;
  bool m_bOxygenSent = false;
};
} // namespace SimulationSystem
