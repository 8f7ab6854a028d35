// Engine lever operations on lever data of their own: moves too small to count, an input beyond
// the travel forced back, the edge-faded offset, the P-47 pitch coupling becoming active, and the
// bank's selection and locking refused where they cannot act.
#include "aircraft/systems/EngineControllersBank.h"
#include "aircraft/systems/InterconnectLocker.h"
#include "interfaces/input/ControlValue.h"

#include <gtest/gtest.h>

namespace
{
using namespace SimulationSystem;

// Drives single lever axes, a coupling between two axes and a whole bank directly, with no
// aircraft around them. The controllers keep no lever state of their own in these calls: it sits
// in the SInputAxisData passed in, so a test sets the data up, calls an operation and reads the
// fields back. Return value 0 means done and 5 means refused.
CInputEngineAxisController* mode(int m)
{
  return CInputEngineAxisController::ofMode(m);
}

TEST(EngineLeverOperationsTest, AMoveOfAThousandthOrLessIsNoMove)
{
  SInputAxisData d;
  const CInputEngineAxisController* c = mode(0);
  c->setValue(d, 0.5);
  ASSERT_EQ(d.m_bChanged, 1);
  // Cleared by hand so that the next call has to set it again to be noticed.
  d.m_bChanged = 0;
  c->setValue(d, 0.5009);
  EXPECT_EQ(d.m_bChanged, 0);
  EXPECT_EQ(d.m_dValue, 0.5) << "the value stays";
  // Measured from the 0.5 still held, not from the ignored 0.5009: a move of 0.002 counts.
  c->setValue(d, 0.502);
  EXPECT_EQ(d.m_bChanged, 1);
  EXPECT_EQ(d.m_dValue, 0.502);
}

TEST(EngineLeverOperationsTest, AnInputBeyondTheTravelIsForcedBackToItsEnd)
{
  SInputAxisData d;
  inputinterface::ControlValue<double> input(1.3);
  const CInputEngineAxisController* c = mode(0);
  c->bindInput(d, &input);
  EXPECT_EQ(c->readInput(d), 0);
  EXPECT_EQ(d.m_dValue, 1.0);
  EXPECT_EQ(input.getValue(), 1.0) << "the input itself goes back to the end of the travel";
  SInputAxisData unbound;
  EXPECT_EQ(c->readInput(unbound), 5);
}

TEST(EngineLeverOperationsTest, TheAllEnginesOffsetFadesOutInTheLastTenthOfTravel)
{
  struct Case
  {
    double m_dInput, m_dResult;
  };
  // At 0.05 the input is halfway through the last tenth, so half of the 0.2 offset applies: 0.05 +
  // 0.1 = 0.15. At 0.95 the same share would give 1.05, and the result stops at 1.0. At 0.5 the
  // offset applies in full.
  const Case cases[] = {{0.95, 1.0}, {0.5, 0.7}, {0.05, 0.15}, {0.0, 0.0}};
  const CInputEngineAxisController* c = mode(2);
  for (const Case& k : cases)
  {
    SInputAxisData d;
    d.m_dOffset = 0.2;
    c->setBase(d, k.m_dInput);
    c->step(d, 0.02);
    EXPECT_NEAR(d.m_dResult, k.m_dResult, 1e-12) << k.m_dInput;
    EXPECT_EQ(d.m_dOffset, 0.2) << "the offset itself stays";
  }
}

TEST(EngineLeverOperationsTest, TheP47PitchCouplingBecomesActiveOnceTheLeversCross)
{
  CInterconnectLockerController* pitch = CInterconnectLockerController::p47PropPitch();
  SInputAxisData locked, master;
  locked.m_pController = master.m_pController = mode(0);
  pitch->setLockedAxis(locked.m_LockerData, &locked);
  pitch->setMasterAxis(locked.m_LockerData, &master);
  pitch->setSwitch(locked.m_LockerData, true);
  master.m_pController->resetTo(master, 1.0);
  pitch->evaluate(locked.m_LockerData, 0.02);
  EXPECT_FALSE(pitch->isEngaged(locked.m_LockerData)) << "from the reset difference 2.0 nothing has met";
  // The difference is master minus locked, here 1.0 - 0.0. It has the same sign as the starting
  // 2.0, so there is no crossing yet.
  EXPECT_EQ(locked.m_LockerData.m_dDifference, 1.0);
  locked.m_pController->resetTo(locked, 1.0);
  master.m_pController->resetTo(master, 0.8);
  pitch->evaluate(locked.m_LockerData, 0.02);
  EXPECT_TRUE(pitch->isEngaged(locked.m_LockerData)) << "1.0 then -0.2: the levers crossed";
}

TEST(EngineLeverOperationsTest, SelectionAndLockingRefuseWhatTheyCannotDo)
{
  IEAC_controllersBank bank;
  bank.m_iEngines = 1;
  EXPECT_EQ(bank.toggleEngineSelection(1), 5);
  EXPECT_EQ(bank.m_bAllEngines, 1);
  // Sets are indexed by engine number, so engine 1 is m_Sets[1]; set 0 is the common lever.
  EXPECT_EQ(bank.m_Sets[1].m_bSelected, 0);
  EXPECT_EQ(bank.m_bLimitsDirty, 0) << "nothing changed";
  bank.m_iEngines = 2;
  EXPECT_EQ(bank.engageInterlocks(255), 5);
  EXPECT_EQ(bank.toggleEngineSelection(2), 0);
  EXPECT_EQ(bank.m_bAllEngines, 0);
  EXPECT_EQ(bank.m_Sets[2].m_bSelected, 1);
  EXPECT_EQ(bank.m_bResetPending, 1) << "the first engine picked out of all";
  EXPECT_EQ(bank.m_bReSync, 1);
}

TEST(EngineLeverOperationsTest, EngagedLocksTieEveryEnginesLeverToTheCommonOne)
{
  IEAC_controllersBank bank;
  bank.m_iEngines = 2;
  inputinterface::ControlValue<double> input(0.0);
  // Both engines share one input, so a cleared pointer shows which axis was cut off.
  for (int engine = 1; engine <= 2; ++engine)
  {
    SInputAxisData& d = bank.getAxis(engine, 2);
    d.m_pController = mode(2);
    d.m_pLocker = CInterconnectLockerController::plain();
    d.m_pInput = &input;
  }
  // Engine 2's coupling is already engaged: it is left as it is.
  bank.getAxis(2, 2).m_LockerData.m_bEngaged = 1;
  // The argument is the axis number, the same 2 that getAxis takes as its second parameter.
  EXPECT_EQ(bank.engageInterlocks(2), 0);
  const SInputAxisData& first = bank.getAxis(1, 2);
  EXPECT_EQ(first.m_LockerData.m_bSwitch, 1);
  EXPECT_EQ(first.m_LockerData.m_pMasterAxis, &bank.getAxis(0, 2));
  EXPECT_EQ(first.m_pInput, nullptr) << "cut from its own input";
  // The switch stays 0 and the input stays bound, which shows that the engaged axis was skipped.
  EXPECT_EQ(bank.getAxis(2, 2).m_LockerData.m_bSwitch, 0);
  EXPECT_EQ(bank.getAxis(2, 2).m_pInput, &input);
}
} // namespace
