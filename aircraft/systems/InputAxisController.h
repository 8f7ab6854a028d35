#pragma once
// An engine lever as the cockpit's axes drive it: its data (SInputAxisData) and the shared,
// stateless controllers that act on it. A lever's behaviour is chosen by pointing its data at the
// controller of a mode: 0 and 1 the common axis (all engines selected and manual, or not), 2 and
// 3 an engine's lever following the common axis, 4 an engine's lever driven by its own input.
#include "interfaces/input/ControlValue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace TVK
{
class CPilot;
}

namespace SimulationSystem
{
class CInputEngineAxisController;
class CInterconnectLockerController;
class CPilotControls;
struct SInputAxisData;

// The coupling of a locked lever to its master.
struct SInterconnectLockerData
{
  SInputAxisData* m_pLockedAxis = nullptr;
  SInputAxisData* m_pMasterAxis = nullptr;
  std::uint8_t m_bSwitch = 0;
  std::uint8_t m_bEngaged = 0;
  double m_dFactor = 0.0;
  // The last difference of the levers, or a state of the Spitfire-style locker.
  double m_dDifference = 2.0;
};

struct SInputAxisData
{
  static constexpr std::int32_t NO_CONTROL = 349;

  double m_dValue = 0.0;
  double m_dBase = 0.0;
  double m_dOffset = 0.0;
  double m_dResult = 0.0;
  // Offset decay per second; also the last movement value given to the input's curve.
  double m_dRate = 0.0;
  double m_dMin = 0.0;
  double m_dMax = 1.0;
  inputinterface::ControlValue<double>* m_pInput = nullptr;
  std::uint8_t m_bChanged = 0;
  std::uint8_t m_bLimitsChanged = 0;
  std::uint8_t m_bReset = 0;
  // 0 the common set, 1..4 the engine.
  std::uint8_t m_Engine = 0;
  std::int8_t m_iAxis = -1;
  std::int32_t m_iControl = NO_CONTROL;
  CInputEngineAxisController* m_pController = nullptr;
  SInterconnectLockerData m_LockerData;
  CInterconnectLockerController* m_pLocker = nullptr;
};

// Operations return 0, or 5 where nothing could be done. Only the offset and result steps differ
// between the modes: the rest are final, so the bank's calls reach them directly.
class CInputAxisController
{
public:
  static constexpr int DONE = 0;
  static constexpr int NOTHING_TO_DO = 5;

  explicit CInputAxisController(std::uint8_t mode) : m_Mode(mode) {}
  virtual ~CInputAxisController() = default;
  CInputAxisController(const CInputAxisController&) = delete;
  CInputAxisController& operator=(const CInputAxisController&) = delete;

  std::uint8_t getMode() const { return m_Mode; }

  virtual double limitValue(const SInputAxisData& d, double v) const final;
  virtual int setMinLimit(SInputAxisData& d, double v) const final;
  virtual int setMaxLimit(SInputAxisData& d, double v) const final;
  virtual int clearLimitsChanged(SInputAxisData& d) const final;
  virtual int bindInput(SInputAxisData& d, inputinterface::ControlValue<double>* input) const final;
  virtual int unbindInput(SInputAxisData& d) const final;
  virtual int setValue(SInputAxisData& d, double v) const final;
  virtual int readInput(SInputAxisData& d) const final;
  virtual int setBase(SInputAxisData& d, double v) const final;
  virtual double getValue(const SInputAxisData& d) const final { return d.m_dValue; }
  virtual double getOffset(const SInputAxisData& d) const final { return d.m_dOffset; }
  virtual double getResult(const SInputAxisData& d) const final { return d.m_dResult; }
  virtual int setValueAndInput(SInputAxisData& d, double v) const final;
  virtual int rebaseOffset(SInputAxisData& d) const = 0;
  virtual int resetTo(SInputAxisData& d, double v) const final;
  virtual bool isReset(const SInputAxisData& d) const final { return d.m_bReset != 0; }
  virtual int setByReset(SInputAxisData& d, double v) const final;
  virtual int stepOffset(SInputAxisData& d, double dt) const = 0;
  virtual int stepResult(SInputAxisData& d) const;
  virtual int step(SInputAxisData& d, double dt) const final;

private:
  // A move smaller than this is no move of the lever.
  static constexpr double VALUE_EPSILON = 0.001;

  const std::uint8_t m_Mode;
};

class CInputEngineAxisController : public CInputAxisController
{
public:
  static constexpr int MODES = 5;

  using CInputAxisController::CInputAxisController;

  // Multiple-axis behaviour; the individual-axis classes keep an offset of their own.
  int rebaseOffset(SInputAxisData& d) const override;
  int stepOffset(SInputAxisData& d, double dt) const override;

  virtual int bindInputById(SInputAxisData& d, const CPilotControls& controls, std::int32_t control) const final;
  virtual int updateLimits(SInputAxisData& d, TVK::CPilot* pilot) const final;
  virtual int rebindAndReadInput(SInputAxisData& d, const CPilotControls& controls) const final;
  virtual int checkReset(SInputAxisData& d, TVK::CPilot* pilot, bool force) const final;

  // The shared controller of a mode 0..4, made on first use; null for any other mode.
  static CInputEngineAxisController* ofMode(int mode);
};

class CInputEngineAxisController_multipleAxis_allMode : public CInputEngineAxisController
{
public:
  CInputEngineAxisController_multipleAxis_allMode() : CInputEngineAxisController(0) {}
};

class CInputEngineAxisController_multipleAxis_multipleMode : public CInputEngineAxisController
{
public:
  CInputEngineAxisController_multipleAxis_multipleMode() : CInputEngineAxisController(1) {}
};

// Follows the common lever with its offset, which fades out within the last tenth of travel.
class CInputEngineAxisController_individualAxis_allMode : public CInputEngineAxisController
{
public:
  CInputEngineAxisController_individualAxis_allMode() : CInputEngineAxisController(2) {}
  int rebaseOffset(SInputAxisData& d) const override;
  int stepOffset(SInputAxisData&, double) const override { return DONE; }
  int stepResult(SInputAxisData& d) const override;
};

// Follows its base with an offset that decays at the axis rate.
class CInputEngineAxisController_individualAxis_multipleMode : public CInputEngineAxisController
{
public:
  CInputEngineAxisController_individualAxis_multipleMode() : CInputEngineAxisController(3) {}
  int rebaseOffset(SInputAxisData& d) const override;
  int stepOffset(SInputAxisData& d, double dt) const override;

protected:
  explicit CInputEngineAxisController_individualAxis_multipleMode(std::uint8_t mode) : CInputEngineAxisController(mode) {}
};

class CInputEngineAxisController_individualAxis_individualMode
  : public CInputEngineAxisController_individualAxis_multipleMode
{
public:
  CInputEngineAxisController_individualAxis_individualMode() : CInputEngineAxisController_individualAxis_multipleMode(4) {}
};
// The small final operations are defined here: the bank calls them for every lever every step.
inline double CInputAxisController::limitValue(const SInputAxisData& d, double v) const
{
  return std::min(std::max(v, d.m_dMin), d.m_dMax);
}

inline int CInputAxisController::setMinLimit(SInputAxisData& d, double v) const
{
  if (v != d.m_dMin)
  {
    d.m_dMin = v;
    d.m_bLimitsChanged = 1;
  }
  return DONE;
}

inline int CInputAxisController::setMaxLimit(SInputAxisData& d, double v) const
{
  if (v != d.m_dMax)
  {
    d.m_dMax = v;
    d.m_bLimitsChanged = 1;
  }
  return DONE;
}

inline int CInputAxisController::clearLimitsChanged(SInputAxisData& d) const
{
  d.m_bLimitsChanged = 0;
  return DONE;
}

inline int CInputAxisController::bindInput(SInputAxisData& d, inputinterface::ControlValue<double>* input) const
{
  d.m_pInput = input;
  return DONE;
}

inline int CInputAxisController::unbindInput(SInputAxisData& d) const
{
  d.m_pInput = nullptr;
  return DONE;
}

inline int CInputAxisController::setValue(SInputAxisData& d, double v) const
{
  const double x = limitValue(d, v);
  if (std::fabs(x - d.m_dValue) > VALUE_EPSILON)
  {
    d.m_dValue = x;
    d.m_bChanged = 1;
  }
  return DONE;
}

// Every lever reads its input every step.
inline int CInputAxisController::readInput(SInputAxisData& d) const
{
  d.m_bChanged = 0;
  if (!d.m_pInput)
    return NOTHING_TO_DO;
  const double read = d.m_pInput->getValue();
  // A NaN from the input never reaches the lever.
  if (std::isnan(read))
    return NOTHING_TO_DO;
  const double clamped = limitValue(d, read);
  if (clamped != read)
    return setValueAndInput(d, clamped);
  return setValue(d, read);
}

inline int CInputAxisController::setBase(SInputAxisData& d, double v) const
{
  d.m_dBase = limitValue(d, v);
  return DONE;
}

inline int CInputAxisController::step(SInputAxisData& d, double dt) const
{
  stepOffset(d, dt);
  return stepResult(d);
}
} // namespace SimulationSystem
