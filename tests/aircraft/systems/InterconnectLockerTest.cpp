// The interconnect lockers on lever data of their own: the plain locker's exact follow, the
// P-47 propeller pitch pushed up only once the levers meet, its eased coupling and its cap.
#include "aircraft/systems/InterconnectLocker.h"

#include <gtest/gtest.h>

namespace
{
using namespace SimulationSystem;

// A locked and a master lever, both on the common controller (result = base).
struct SLevers
{
  // Wires the pair first and places it afterwards. The locker is handed the addresses of this
  // object's own members, so an SLevers must stay where it was built: a copy would still be tied
  // to the levers of the first.
  SLevers(CInterconnectLockerController* locker, double locked, double master)
  {
    for (SInputAxisData* d : {&m_Locked, &m_Master})
      d->m_pController = CInputEngineAxisController::ofMode(0);
    m_Locked.m_pLocker = locker;
    locker->setLockedAxis(data(), &m_Locked);
    locker->setMasterAxis(data(), &m_Master);
    place(m_Locked, locked);
    place(m_Master, master);
  }
  static void place(SInputAxisData& d, double v) { d.m_pController->resetTo(d, v); }
  // The coupling state sits in the locked lever, not in the locker, so several pairs can use one
  // locker without sharing a switch, factor or difference.
  SInterconnectLockerData& data() { return m_Locked.m_LockerData; }
  double locked() const { return m_Locked.m_dResult; }

  SInputAxisData m_Locked;
  SInputAxisData m_Master;
};

TEST(InterconnectLockerTest, ThePlainLockerFollowsItsMasterWhileSwitchedOn)
{
  CInterconnectLockerController* locker = CInterconnectLockerController::plain();
  SLevers levers(locker, 0.2, 0.7);
  EXPECT_EQ(locker->apply(levers.data(), 0.02), 0);
  EXPECT_EQ(levers.locked(), 0.2) << "switched off";
  // The difference is master minus locked, 0.7 - 0.2, and is kept up to date even while switched
  // off. In binary that is not exactly 0.5, hence the tolerant comparison; a followed lever must
  // equal its master exactly.
  EXPECT_DOUBLE_EQ(levers.data().m_dDifference, 0.5);
  locker->setSwitch(levers.data(), true);
  locker->apply(levers.data(), 0.02);
  EXPECT_TRUE(locker->isEngaged(levers.data()));
  EXPECT_EQ(locker->getFactor(levers.data()), 1.0);
  EXPECT_EQ(levers.locked(), 0.7);
  EXPECT_EQ(levers.m_Locked.m_bReset, 1) << "set by a reset";
  SLevers::place(levers.m_Master, 0.1);
  locker->apply(levers.data(), 0.02);
  EXPECT_EQ(levers.locked(), 0.1) << "both ways";

  // A record that was never given its axes: both apply and evaluate must answer with the error
  // code 5.
  SInterconnectLockerData orphan;
  EXPECT_EQ(locker->apply(orphan, 0.02), 5) << "no master";
  EXPECT_EQ(locker->evaluate(orphan, 0.02), 5);
  locker->toggleSwitch(levers.data());
  EXPECT_FALSE(locker->isSwitchedOn(levers.data()));
  locker->reset(levers.data());
  // Two levers between 0 and 1 differ by -1 to 1, so 2.0 cannot be a measured difference and marks
  // a fresh start.
  EXPECT_EQ(levers.data().m_dDifference, 2.0);
  EXPECT_EQ(levers.data().m_bEngaged, 0);
}

TEST(InterconnectLockerTest, TheP47PitchIsPushedUpOnlyOnceTheLeversHaveMet)
{
  CInterconnectLockerController* locker = CInterconnectLockerController::p47PropPitch();
  SLevers levers(locker, 0.3, 0.2);
  locker->setSwitch(levers.data(), true);
  locker->apply(levers.data(), 0.02);
  EXPECT_FALSE(locker->isEngaged(levers.data())) << "the first difference follows the initial 2.0";
  EXPECT_EQ(levers.locked(), 0.3);
  SLevers::place(levers.m_Master, 0.25);
  locker->apply(levers.data(), 0.02);
  EXPECT_FALSE(locker->isEngaged(levers.data())) << "no sign change";
  SLevers::place(levers.m_Master, 0.4);
  locker->apply(levers.data(), 0.02);
  EXPECT_TRUE(locker->isEngaged(levers.data())) << "crossed";
  EXPECT_EQ(levers.locked(), 0.4);
  SLevers::place(levers.m_Master, 0.35);
  locker->apply(levers.data(), 0.02);
  EXPECT_EQ(levers.locked(), 0.4) << "never pulled down";
  SLevers::place(levers.m_Master, 0.6);
  locker->apply(levers.data(), 0.02);
  EXPECT_EQ(levers.locked(), 0.6);
}

TEST(InterconnectLockerTest, TheP47CouplingEasesInAndOutUnderItsCap)
{
  CInterconnectLockerController* pitch = CInterconnectLockerController::p47PropPitch();
  CInterconnectLockerController* turbo = CInterconnectLockerController::p47TurboSupercharger();
  struct Case
  {
    // The distance between the levers and the highest factor allowed there. The three samples lie
    // on one line: 0.22 is halfway from 0.2 to 0.24, and (0.414 + 1.0) / 2 = 0.707.
    double m_dDistance, m_dCap;
  };
  const Case cases[] = {{0.2, 0.414}, {0.22, 0.707}, {0.24, 1.0}};
  for (const Case& c : cases)
  {
    SLevers up(pitch, 0.0, c.m_dDistance);
    // A full factor and a step of zero seconds leave the easing no part in the result, so a drop
    // below 1.0 comes from the cap alone.
    up.data().m_dFactor = 1.0;
    pitch->setSwitch(up.data(), true);
    pitch->evaluate(up.data(), 0.0);
    EXPECT_NEAR(pitch->getFactor(up.data()), c.m_dCap, 1e-9) << c.m_dDistance;
    SLevers down(pitch, c.m_dDistance, 0.0);
    down.data().m_dFactor = 1.0;
    pitch->setSwitch(down.data(), true);
    pitch->evaluate(down.data(), 0.0);
    EXPECT_EQ(pitch->getFactor(down.data()), 1.0) << "the pitch caps a rising throttle only";
    SLevers turboDown(turbo, c.m_dDistance, 0.0);
    turboDown.data().m_dFactor = 1.0;
    turbo->setSwitch(turboDown.data(), true);
    turbo->evaluate(turboDown.data(), 0.0);
    EXPECT_NEAR(turbo->getFactor(turboDown.data()), c.m_dCap, 1e-9) << "the turbo caps either way";
  }
  // At 0.5 the levers are beyond the 0.24 where the cap reaches 1.0, so only the easing shows.
  // Steps of one second make each change equal to its rate: 0.5 + 0.1 = 0.6, 0.6 - 0.3 = 0.3, then
  // down to 0.
  SLevers levers(pitch, 0.0, 0.5);
  levers.data().m_dFactor = 0.5;
  pitch->setSwitch(levers.data(), true);
  pitch->evaluate(levers.data(), 1.0);
  EXPECT_NEAR(pitch->getFactor(levers.data()), 0.6, 1e-12) << "0.1 a second on";
  pitch->setSwitch(levers.data(), false);
  pitch->evaluate(levers.data(), 1.0);
  EXPECT_NEAR(pitch->getFactor(levers.data()), 0.3, 1e-12) << "0.3 a second off";
  // Set by hand so that the release checked below has something to undo.
  levers.data().m_bEngaged = 1;
  pitch->evaluate(levers.data(), 1.0);
  EXPECT_EQ(pitch->getFactor(levers.data()), 0.0);
  EXPECT_FALSE(pitch->isEngaged(levers.data())) << "released once the factor is gone";
}

TEST(InterconnectLockerTest, TheSpitfireLockerHoldsThePitchAtItsStop)
{
  CInterconnectLockerController* locker = CInterconnectLockerController::spit14PropPitch();
  SLevers levers(locker, 0.02, 0.5);
  locker->apply(levers.data(), 0.02);
  // For this locker the field holds a marker, not a distance: the levers are 0.48 apart, yet it
  // reads -2.0 after the step switched off and -3.0 once engaged. The master stays at 0.5
  // throughout and the pitch does not follow it.
  EXPECT_EQ(levers.data().m_dDifference, -2.0);
  EXPECT_EQ(levers.locked(), 0.05) << "switched off: held at the released stop";
  locker->setSwitch(levers.data(), true);
  SLevers::place(levers.m_Locked, 0.3);
  locker->apply(levers.data(), 0.02);
  EXPECT_FALSE(locker->isEngaged(levers.data())) << "waits for the lever at 0";
  SLevers::place(levers.m_Locked, 0.0);
  locker->apply(levers.data(), 0.02);
  EXPECT_TRUE(locker->isEngaged(levers.data()));
  EXPECT_EQ(levers.data().m_dDifference, -3.0);
  EXPECT_EQ(levers.locked(), 0.0);
}
} // namespace
