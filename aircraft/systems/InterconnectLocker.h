#pragma once
// Interconnect lockers: a lever mechanically coupled to a master lever. The shared, stateless
// lockers act on the locker data of the locked lever; the value of a lever is its controller's
// result.
#include "aircraft/systems/InputAxisController.h"

namespace SimulationSystem
{
// Follows the master exactly while switched on.
class CInterconnectLockerController
{
public:
  static constexpr int DONE = 0;
  static constexpr int NOTHING_TO_DO = 5;

  CInterconnectLockerController() = default;
  virtual ~CInterconnectLockerController() = default;
  CInterconnectLockerController(const CInterconnectLockerController&) = delete;
  CInterconnectLockerController& operator=(const CInterconnectLockerController&) = delete;

  virtual int setLockedAxis(SInterconnectLockerData& l, SInputAxisData* axis) const;
  virtual int setMasterAxis(SInterconnectLockerData& l, SInputAxisData* axis) const;
  virtual int reset(SInterconnectLockerData& l) const;
  virtual bool isSwitchedOn(const SInterconnectLockerData& l) const { return l.m_bSwitch != 0; }
  virtual int setSwitch(SInterconnectLockerData& l, bool on) const;
  virtual int toggleSwitch(SInterconnectLockerData& l) const;
  virtual bool isEngaged(const SInterconnectLockerData& l) const { return l.m_bEngaged != 0; }
  virtual double getFactor(const SInterconnectLockerData& l) const { return l.m_dFactor; }
  virtual int evaluate(SInterconnectLockerData& l, double dt) const;
  virtual int apply(SInterconnectLockerData& l, double dt) const;

  // The four shared lockers, made on first use.
  static CInterconnectLockerController* plain();
  static CInterconnectLockerController* p47PropPitch();
  static CInterconnectLockerController* p47TurboSupercharger();
  static CInterconnectLockerController* spit14PropPitch();

protected:
  // Values of the locked and master levers (0 for a lever without controller).
  static double lockedValue(const SInterconnectLockerData& l);
  static double masterValue(const SInterconnectLockerData& l);
  // The locked lever set where the master stands, through its own controller.
  static void follow(SInterconnectLockerData& l, double v);
};

// The propeller pitch pushed up by the throttle once the levers have met, the coupling easing in.
class CInterconnectLockerController_P47_propPitch : public CInterconnectLockerController
{
public:
  int evaluate(SInterconnectLockerData& l, double dt) const override;
  int apply(SInterconnectLockerData& l, double dt) const override;
};

// The turbo-supercharger following the throttle both ways once engaged; its coupling eases in as
// the propeller pitch's does.
class CInterconnectLockerController_P47_turboSupercharger : public CInterconnectLockerController
{
public:
  int evaluate(SInterconnectLockerData& l, double dt) const override;
  int apply(SInterconnectLockerData& l, double dt) const override;
};

// The propeller pitch held at its stop: a state machine in the difference field.
class CInterconnectLockerController_Spit14_propPitch : public CInterconnectLockerController
{
public:
  int evaluate(SInterconnectLockerData& l, double dt) const override;
  int apply(SInterconnectLockerData& l, double dt) const override;
};
} // namespace SimulationSystem
