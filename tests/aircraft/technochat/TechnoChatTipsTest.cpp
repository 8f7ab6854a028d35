// Technical-chat tips: the start delay, the continuous items of every pass, the stall warning's
// degree of hysteresis, the spin and dive warnings, configuration keys left at −1, the take-off and
// landing checklists, fire and explosion, engine efficiency and overheat with their re-arming, and
// the mixture advice's 60 s.
#include "aircraft/technochat/TechnoChatTips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
using namespace SimulationSystem;
using Items = std::vector<std::pair<int, float>>;

// One pass is an eighth of a second, which binary floating point holds exactly. Sums of passes
// therefore land exactly on whole seconds, 16 on 2 s and 480 on 60 s, and the tests below can name
// the very pass on which a tip appears.
constexpr double PASS = 0.125;

// Keeps the items in the order they were posted, so comparing a whole list checks the order as
// well as the codes and values.
class CRecordingSink final : public ITipsSink
{
public:
  void postTip(std::int32_t code, float value) override { m_Items.emplace_back(code, value); }
  Items m_Items;
};

// Each test gets a fresh fixture, but within a test one tips object sees every pass. Timers, held
// warnings and once-only marks carry over from step to step, so the steps cannot be reordered or
// dropped without changing what later ones expect.
class TechnoChatTipsTest : public ::testing::Test
{
protected:
  // Sets only the keys that most tests need. The water and cylinder-head limits stay at their
  // defaults, and the engine test fills them in itself.
  void SetUp() override
  {
    // The bundled fighter's keys.
    m_Settings.m_fDangerAoA = 16.0f;
    m_Settings.m_fCriticalAoA = 19.0f;
    m_Settings.m_fMaxny = 8.0f;
    m_Settings.m_fDangerMach = 0.8f;
    m_Settings.m_fDangerV = 800.0f;
    m_Settings.m_fMaxGearV = 270.0f;
    m_Settings.m_fMaxFlapV = 320.0f;
    m_Settings.m_fTakeOffV = 160.0f;
    m_Settings.m_fClimbV = 270.0f;
    m_Settings.m_fDescendV = 300.0f;
    m_Settings.m_fMinV = 150.0f;
    m_Settings.m_fOilMaxTemperature = 95.0f;
    m_In.m_iPlaneType = 1;
    m_In.m_iContentType = 1;
    level(1000.0);
  }
  // Level at the height, 400 km/h, engines cool and healthy.
  void level(double height)
  {
    // Well past the 3.5 s start delay, so a test that does not touch the time gets items from its
    // first pass.
    m_In.m_dFlightModelTime = 10.0;
    m_In.m_dHeight = height;
    m_In.m_dSpeed = 400.0;
    m_In.m_dAoA = 3.0;
    m_In.m_dVy = 0.0;
    m_In.m_dYawRate = 0.0;
    m_In.m_dBank = 0.0;
    m_In.m_dLoadFactor = 1.0;
    m_In.m_dMach = 0.35;
    m_In.m_bRetractableGear = true;
    m_In.m_dGear = 0.0;
  }
  Items pass(double passTime = PASS)
  {
    // A new sink for each call, so the result holds this pass alone while the state in m_Tips goes
    // on.
    CRecordingSink sink;
    m_Tips.pass(m_In, m_Settings, passTime, sink);
    return sink.m_Items;
  }
  // The items of a pass other than the thirteen continuous ones.
  Items extra(double passTime = PASS)
  {
    // This is a full pass and moves every timer on by passTime; only the returned list is
    // shortened.
    Items items = pass(passTime);
    std::erase_if(items, [](const auto& item)
                  { return (item.first >= 578 && item.first <= 588) || item.first == 637 || item.first == 638; });
    return items;
  }
  // Returns -1 when the code was not posted at all, which differs from a posted 0, the value of a
  // continuous item that is off.
  static float valueOf(const Items& items, int code)
  {
    for (const auto& item : items)
      if (item.first == code)
        return item.second;
    return -1.0f;
  }

  CTechnoChatTips m_Tips;
  STipsInput m_In;
  STipsSettings m_Settings;
};

TEST_F(TechnoChatTipsTest, NothingBeforeThreeAndAHalfSecondsThenThirteenItemsEveryPass)
{
  m_In.m_dFlightModelTime = 3.49;
  EXPECT_TRUE(pass().empty());
  // The delay is inclusive: 3.49 s posts nothing, 3.5 s already posts the full set.
  m_In.m_dFlightModelTime = 3.5;
  for (int i = 0; i < 3; ++i)
  {
    const Items items = pass();
    Items expected;
    for (int code = 578; code <= 588; ++code)
      expected.emplace_back(code, 0.0f);
    expected.emplace_back(637, 0.0f);
    expected.emplace_back(638, 0.0f);
    EXPECT_EQ(items, expected);
  }
}

TEST_F(TechnoChatTipsTest, TheStallWarningClearsAFullDegreeBelowTheDangerAngle)
{
  // With the danger angle at 16, the warning sets only above 16 and clears below 15. So 15.5 and
  // 15.01 still show it after 16.1, 14.99 clears it, and 16.0 exactly does not set it again. The
  // last step leaves it on for the height check that follows.
  const std::pair<double, float> steps[] = {{15.9, 0.0f}, {16.1, 1.0f}, {15.5, 1.0f}, {15.01, 1.0f},
                                            {14.99, 0.0f}, {16.0, 0.0f}, {16.01, 1.0f}};
  for (const auto& [aoa, shown] : steps)
  {
    m_In.m_dAoA = aoa;
    EXPECT_EQ(valueOf(pass(), 578), shown) << aoa;
  }
  // Near the ground the warning is cleared, whatever the angle.
  m_In.m_dHeight = 10.0;
  EXPECT_EQ(valueOf(pass(), 578), 0.0f);
}

TEST_F(TechnoChatTipsTest, ALowSpinWarnsToBailOutAHighOneEndsInTheDiveWarning)
{
  // Spins for the given time and returns, for 580 and then 581, the index of the first pass that
  // showed the warning, or -1 if none did. It also checks that the dive warning stays off
  // throughout. The spinning state is left in m_In, so the caller can end the spin by changing the
  // yaw rate alone.
  const auto spin = [this](double height, double seconds)
  {
    // Must come first, because it resets the vertical speed, yaw rate, angle and airspeed that the
    // next lines set.
    level(height);
    m_In.m_dVy = -40.0;
    m_In.m_dYawRate = 60.0;
    m_In.m_dAoA = 25.0;
    m_In.m_dSpeed = 200.0;
    std::vector<int> firstSeen(2, -1);
    for (int i = 0; i < int(seconds / PASS); ++i)
    {
      const Items items = pass();
      for (int k = 0; k < 2; ++k)
        if (firstSeen[std::size_t(k)] < 0 && valueOf(items, 580 + k) == 1.0f)
          firstSeen[std::size_t(k)] = i;
      EXPECT_EQ(valueOf(items, 583), 0.0f) << i;
    }
    return firstSeen;
  };
  // 7 s at 500 m: 580 after 2 s, 581 after 5 s.
  std::vector<int> seen = spin(500.0, 7.0);
  // Indices count from 0, so passes 0 to 15 make up the first 2 s and index 16 is the first one
  // beyond them. In the same way 40 passes make 5 s, and index 40 is the first to show 581.
  EXPECT_EQ(seen[0], 16);
  EXPECT_EQ(seen[1], 40);
  // The rotation stops while the aircraft still falls: both clear; low down, no dive warning.
  m_In.m_dYawRate = 2.0;
  Items items = pass();
  EXPECT_EQ(valueOf(items, 580), 0.0f);
  EXPECT_EQ(valueOf(items, 581), 0.0f);
  EXPECT_EQ(valueOf(items, 583), 0.0f);
  // The timer has to fall back to zero here, or the second spin would reach its first warning
  // earlier than index 16.
  EXPECT_EQ(m_Tips.getSpinTimer(), 0.0);

  // 7 s at 1500 m: no bail-out warning; the end of the spin brings 583 while falling faster than 20 m/s.
  seen = spin(1500.0, 7.0);
  EXPECT_EQ(seen[0], 16);
  // None of the 56 passes showed 581: at 1500 m the spin can last past 5 s without it.
  EXPECT_EQ(seen[1], -1);
  m_In.m_dYawRate = 2.0;
  items = pass();
  EXPECT_EQ(valueOf(items, 580), 0.0f);
  EXPECT_EQ(valueOf(items, 583), 1.0f);
  EXPECT_EQ(valueOf(pass(), 583), 1.0f) << "held while descending";
  m_In.m_dVy = -4.0;
  EXPECT_EQ(valueOf(pass(), 583), 0.0f) << "cleared once the descent is under 5 m/s";
}

TEST_F(TechnoChatTipsTest, ADiveOverThreeQuartersOfTheDangerSpeedWarnsAfterTwoSeconds)
{
  m_In.m_dHeight = 3000.0;
  // Three quarters of the danger speed of 800 is 600, so 610 is just fast enough. The loop's 16
  // passes use up the 2 s, and the seventeenth pass warns.
  m_In.m_dSpeed = 610.0;
  m_In.m_dVy = -80.0;
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(valueOf(pass(), 583), 0.0f) << i;
  Items items = pass();
  EXPECT_EQ(valueOf(items, 583), 1.0f);
  EXPECT_EQ(valueOf(items, 585), 0.0f) << "without a pitch trimmer";
  // The dive is already being warned about, so the trimmer alone makes 585 appear on the next
  // pass.
  m_In.m_bTrimmer1 = true;
  EXPECT_EQ(valueOf(pass(), 585), 1.0f);
  // Overspeed sets 586 until 50 below the danger speed.
  m_In.m_dSpeed = 801.0;
  EXPECT_EQ(valueOf(pass(), 586), 1.0f);
  m_In.m_dSpeed = 751.0;
  EXPECT_EQ(valueOf(pass(), 586), 1.0f);
  m_In.m_dSpeed = 749.0;
  // The descent has to end as well: 749 is under the 750 that clears 586, but still above the 600
  // of the dive warning.
  m_In.m_dVy = 0.0;
  items = pass();
  EXPECT_EQ(valueOf(items, 586), 0.0f);
  EXPECT_EQ(valueOf(items, 583), 0.0f);
  EXPECT_EQ(valueOf(items, 585), 0.0f);
  // Mach and load.
  m_In.m_dMach = 0.81;
  // Both limits are passed in the same pass, 0.81 over Mach 0.8 and 8.5 over a load of 8, and
  // neither item waits for a delay.
  m_In.m_dLoadFactor = 8.5;
  items = pass();
  EXPECT_EQ(valueOf(items, 588), 1.0f);
  EXPECT_EQ(valueOf(items, 587), 1.0f);
}

TEST_F(TechnoChatTipsTest, KeysLeftAtMinusOneSwitchTheirTipsOff)
{
  // Drops everything SetUp filled in. The flight values below exceed any sensible limit, so a tip
  // that took -1 for a real limit would show at once.
  m_Settings = STipsSettings{};
  m_In.m_dAoA = 40.0;
  m_In.m_dBank = 60.0;
  m_In.m_dSpeed = 2000.0;
  m_In.m_dMach = 2.0;
  m_In.m_dLoadFactor = 12.0;
  m_In.m_dVy = -100.0;
  m_In.m_dYawRate = 50.0;
  m_In.m_dHeight = 3000.0;
  m_In.m_dGear = 1.0;
  m_In.m_dFlaps = 1.0;
  m_In.m_Engines[0].m_bOilSystem = true;
  m_In.m_Engines[0].m_dOilTemperature = 500.0;
  m_In.m_nEngines = 1;
  // Forty passes are 5 s, longer than the 2 s after which a spin or a dive would warn, so the
  // delayed tips get their chance to appear too.
  for (int i = 0; i < 40; ++i)
  {
    const Items items = pass();
    for (const auto& [code, value] : items)
      EXPECT_EQ(value, 0.0f) << code;
    // Exactly thirteen items means that nothing was added for the oil at 500 degrees or for the
    // gear and flaps out at 2000 km/h.
    EXPECT_EQ(items.size(), 13u);
  }
}

TEST_F(TechnoChatTipsTest, TheTakeOffChecklistRunsFromTheOrderToThreeHundredMetres)
{
  m_Settings.m_bIsTakeOffFlaps = true;
  m_Settings.m_bIsLeftPedal = true;
  level(0.0);
  m_In.m_dSpeed = 0.0;
  m_In.m_dGear = 1.0;
  EXPECT_TRUE(extra().empty()) << "no order, no checklist";
  m_Tips.setTakeOffOrder();
  std::vector<Items> passes;
  // Twenty-four passes cover 3 s. Index 15 ends at exactly 2 s and index 23 at exactly 3 s, and
  // both are silent, so both ends of the window are exclusive.
  for (int i = 0; i < 24; ++i)
    passes.push_back(extra());
  EXPECT_FALSE(m_Tips.isTakeOffOrder()) << "the pass took the order";
  EXPECT_TRUE(m_Tips.isTakeOffRunning());
  // Between 2 and 3 s: 641; the pass ending at exactly 2 s does not count.
  EXPECT_TRUE(passes[15].empty());
  EXPECT_EQ(passes[16], (Items{{641, 1.0f}}));
  EXPECT_EQ(passes[22], (Items{{641, 1.0f}}));
  EXPECT_TRUE(passes[23].empty());
  // Rolling: 642 and the left pedal, until 25.
  m_In.m_dSpeed = 11.0;
  EXPECT_EQ(extra(), (Items{{642, 1.0f}, {643, 1.0f}}));
  // Above the take-off speed of 160, and also past the 25 at which 642 and 643 stop, so 645 stands
  // alone.
  m_In.m_dSpeed = 170.0;
  EXPECT_EQ(extra(), (Items{{645, 1.0f}}));
  // Airborne with the gear down, then above 100 m: climb speed as its value.
  m_In.m_dHeight = 50.0;
  EXPECT_EQ(extra(), (Items{{646, 1.0f}}));
  m_In.m_dHeight = 150.0;
  m_In.m_dGear = 0.0;
  EXPECT_EQ(extra(), (Items{{649, 270.0f}}));
  // The pass that finds the aircraft above 300 m still posts the climb speed and then ends the
  // checklist, so the silence begins one pass later.
  m_In.m_dHeight = 301.0;
  EXPECT_EQ(extra(), (Items{{649, 270.0f}}));
  EXPECT_FALSE(m_Tips.isTakeOffRunning());
  EXPECT_TRUE(extra().empty());
}

TEST_F(TechnoChatTipsTest, TheLandingPhaseCallsItsChecklistOnce)
{
  m_In.m_dHeight = 500.0;
  m_In.m_dSpeed = 250.0;
  m_In.m_dGear = 1.0;
  // A slow descent with the gear down at 250 km/h, below the descent speed of 300, starts the
  // phase, and 652 comes in that same pass.
  m_In.m_dVy = -3.0;
  EXPECT_EQ(extra(), (Items{{652, 1.0f}}));
  EXPECT_TRUE(m_Tips.isLandingPhase());
  m_In.m_dHeight = 300.0;
  EXPECT_EQ(extra(), (Items{{657, 1.0f}}));
  m_In.m_dFlaps = 1.0;
  EXPECT_TRUE(extra().empty());
  m_In.m_dHeight = 25.0;
  EXPECT_EQ(extra(), (Items{{660, 1.0f}}));
  EXPECT_TRUE(extra().empty()) << "once per landing";
  m_In.m_dHeight = 6.0;
  // Below the minimum speed of 150 and close to the ground, the pass gives 661; at 2 m it gives
  // 662 instead.
  m_In.m_dSpeed = 120.0;
  EXPECT_EQ(extra(), (Items{{661, 1.0f}}));
  m_In.m_dHeight = 2.0;
  EXPECT_EQ(extra(), (Items{{662, 1.0f}}));
  // Slowing to 5 ends the landing phase.
  m_In.m_dSpeed = 5.0;
  EXPECT_TRUE(extra().empty());
  EXPECT_FALSE(m_Tips.isLandingPhase());
  // Gear down above its speed, flaps above theirs.
  m_In.m_dHeight = 1000.0;
  // Gear and flaps are still out from the landing above. 330 is over both the gear limit of 270
  // and the flap limit of 320. Code 646 is shared: in the take-off test it comes at 170 km/h, for
  // gear left down after lift-off.
  m_In.m_dSpeed = 330.0;
  EXPECT_EQ(extra(), (Items{{646, 1.0f}, {647, 1.0f}}));
}

TEST_F(TechnoChatTipsTest, FireByHeightAndTheExplosionOncePerConfiguration)
{
  m_In.m_bFireOnBoard = true;
  Items items = pass();
  EXPECT_EQ(valueOf(items, 637), 0.0f);
  EXPECT_EQ(valueOf(items, 638), 1.0f);
  // At 1000 m a fire gave 638 alone; at 2500 m both items are on.
  m_In.m_dHeight = 2500.0;
  items = pass();
  EXPECT_EQ(valueOf(items, 637), 1.0f);
  EXPECT_EQ(valueOf(items, 638), 1.0f);
  m_In.m_bFireOnBoard = false;
  m_In.m_bEngineOrFuelFire = true;
  items = pass();
  EXPECT_EQ(valueOf(items, 637), 0.0f);
  EXPECT_EQ(valueOf(items, 640), 1.0f);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(valueOf(pass(), 640), -1.0f);
  // A type without the tip.
  CTechnoChatTips other;
  // The tips object is new and the fire is still burning, so only the type can be what holds 640
  // back.
  m_In.m_iPlaneType = 39;
  CRecordingSink sink;
  other.pass(m_In, m_Settings, PASS, sink);
  EXPECT_EQ(valueOf(sink.m_Items, 640), -1.0f);
}

TEST_F(TechnoChatTipsTest, EngineTipsOnceAndOverheatWithFiveDegreesOfHysteresis)
{
  m_In.m_nEngines = 2;
  for (STipsEngine& e : m_In.m_Engines)
  {
    e.m_bOilSystem = e.m_bCoolingSystem = e.m_bPiston = true;
    e.m_dOilTemperature = 70.0;
    e.m_dWaterTemperature = 80.0;
  }
  m_Settings.m_fWaterMaxTemperature = 105.0f;
  m_In.m_Engines[1].m_dEfficiency = 0.1;
  m_In.m_Engines[1].m_bGovernorLow = true;
  m_In.m_Engines[0].m_dEfficiency = 0.5;
  // All three come in one pass, and the next pass repeats none of them although the engines are no
  // better.
  EXPECT_EQ(extra(), (Items{{598, 1.0f}, {591, 1.0f}, {595, 1.0f}}));
  EXPECT_TRUE(extra().empty());
  m_In.m_Engines[0].m_bOilLeak = true;
  m_In.m_Engines[1].m_bWaterLeak = true;
  EXPECT_EQ(extra(), (Items{{606, 1.0f}, {603, 1.0f}}));
  EXPECT_TRUE(extra().empty());

  // The limit is 95 and must be exceeded. Once told, the tip is armed again only below 90: 90.5 is
  // not low enough, so the second 96.0 stays silent, while 89.9 lets 95.1 speak.
  const std::pair<double, bool> oil[] = {{95.0, false}, {95.5, true}, {96.0, false}, {90.5, false},
                                         {96.0, false}, {89.9, false}, {95.1, true}};
  for (const auto& [temperature, told] : oil)
  {
    m_In.m_Engines[0].m_dOilTemperature = temperature;
    EXPECT_EQ(extra(), (told ? Items{{610, 1.0f}} : Items{})) << temperature;
  }
  // Water: a degree below the limit, which the thinner air lowers (kelvin scaled).
  m_In.m_Engines[1].m_dBoilingCorrection = 0.95;
  // This comes to about 86.1 degrees: 378.15 K times 0.95 is 359.24 K. The 85.6 that warns below
  // is far under the uncorrected 105, which shows that the correction is applied.
  const double limit = (105.0 + 273.15) * 0.95 - 273.15;
  m_In.m_Engines[1].m_dWaterTemperature = limit - 1.5;
  EXPECT_TRUE(extra().empty());
  m_In.m_Engines[1].m_dWaterTemperature = limit - 0.5;
  EXPECT_EQ(extra(), (Items{{615, 1.0f}}));
  // Four degrees under the limit is not enough to arm the tip again, so the return to the warning
  // temperature is silent.
  m_In.m_Engines[1].m_dWaterTemperature = limit - 4.0;
  EXPECT_TRUE(extra().empty());
  m_In.m_Engines[1].m_dWaterTemperature = limit - 0.5;
  EXPECT_TRUE(extra().empty());
  // Cylinder heads are watched only without a cooling system.
  m_Settings.m_fCylinderHeadMaxTemperature = 240.0f;
  // Ten degrees over the limit, yet nothing is posted until the cooling system is taken away.
  m_In.m_Engines[1].m_dHeadTemperature = 250.0;
  EXPECT_TRUE(extra().empty());
  m_In.m_Engines[1].m_bCoolingSystem = false;
  EXPECT_EQ(extra(), (Items{{619, 1.0f}}));
}

TEST_F(TechnoChatTipsTest, AMixtureAdviceIsNotRepeatedWithinSixtySeconds)
{
  m_In.m_iPlaneType = 30;
  m_In.m_nEngines = 2;
  // A reference into the input, so every later change to e reaches the next pass.
  STipsEngine& e = m_In.m_Engines[1];
  e.m_bMixtureAdvice = e.m_bRunning = true;
  e.m_dMixtureDistance = 0.3;
  EXPECT_EQ(extra(), (Items{{628, 1.0f}}));
  EXPECT_EQ(m_Tips.getMixtureAdviceTimer(1), 60.0);
  int shown = 0;
  // These 479 passes bring the timer to 0.125 s. Pass 480 takes it to 0 and is still silent, and
  // the one after it repeats the advice.
  for (int i = 0; i < 479; ++i)
    shown += int(extra().size());
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(extra(), Items{}) << "the timer reaches 0 at 60 s";
  EXPECT_EQ(extra(), (Items{{628, 1.0f}}));
  // Corrected: withdrawn at once, and shown again as soon as it is wrong again.
  e.m_dMixtureDistance = 0.05;
  EXPECT_EQ(extra(), (Items{{628, 0.0f}}));
  EXPECT_TRUE(extra().empty());
  e.m_dMixtureDistance = 0.3;
  // The same fault during a start has a code of its own, 624 in place of 628. It appears at once,
  // although the 60 s from the last advice have barely begun.
  e.m_bStarting = true;
  EXPECT_EQ(extra(), (Items{{624, 1.0f}}));
  // Automatic mixture withdraws the advice by posting the code last shown, 624, with the value 0.
  m_In.m_bAutoMixture = true;
  EXPECT_EQ(extra(), (Items{{624, 0.0f}}));
  EXPECT_TRUE(extra().empty());
  // A single-engine aircraft's advice during a start.
  m_In.m_bAutoMixture = false;
  m_In.m_nEngines = 1;
  // Copies the second engine, still starting with a wrong mixture, into the only slot that counts
  // now.
  m_In.m_Engines[0] = e;
  EXPECT_EQ(extra(), (Items{{622, 1.0f}}));
}

TEST_F(TechnoChatTipsTest, LeaksOxygenAndLowFuel)
{
  m_In.m_bClassicFuelLeak = true;
  m_In.m_bOxygenLow = true;
  EXPECT_EQ(extra(), (Items{{635, 1.0f}, {636, 1.0f}}));
  EXPECT_TRUE(extra().empty());
  m_In.m_bClassicFuelLeak = false;
  // Unlike the classic leak, which is told once, this flag gives an item on every pass in which it
  // is set.
  m_In.m_bPipelineLeakNotice = true;
  EXPECT_EQ(extra(), (Items{{635, 1.0f}}));
  EXPECT_EQ(extra(), (Items{{635, 1.0f}})) << "every notice";
  m_In.m_bPipelineLeakNotice = false;
  m_In.m_dFuelWarning = 100.0;
  m_In.m_dFuel = 95.0;
  EXPECT_EQ(extra(), (Items{{589, 1.0f}}));
  // Lower still, but no second 589 follows.
  m_In.m_dFuel = 85.0;
  EXPECT_TRUE(extra().empty());
}
} // namespace
