// Cockpit instruments: the elements each type makes, the radio, switches and gunsight, refused
// indexes, and the aircraft's ammunition counters kept true as its guns fire and it is rearmed.
#include "FlightFixture.h"
#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/Carriage.h"
#include "interfaces/flightmodel/CockpitIndicators.h"
#include "interfaces/flightmodel/CockpitInstruments.h"
#include "interfaces/flightmodel/Gun.h"

#include <memory>
#include <vector>

namespace
{
using namespace TVK;
using flighttest::FlightFixture;

TEST(CockpitInstrumentsTest, EachElementTypeAnswersWhatItWasMadeOf)
{
  CCockpitInstruments cockpit;
  SToggleSpecification toggle;
  toggle.m_sName = "MagnetoSwitch";
  toggle.m_iArgument = 120;
  toggle.m_sCommand = "Magneto";
  // The toggle starts switched on, so its first value is 1 and the first command turns it off.
  toggle.m_bOn = true;
  SLeverSpecification lever;
  lever.m_sName = "MixtureLever";
  lever.m_iArgument = 121;
  lever.m_sCommand = "Mixture";
  SReturnLeverSpecification back;
  back.m_sName = "PrimerPump";
  back.m_sCommandUp = "PrimerUp";
  back.m_sCommandDown = "PrimerDown";
  back.m_iArgument = 122;
  // The time the lever needs to spring back from full deflection to the centre.
  back.m_fReturnTime = 0.5f;
  // An element is made from its type, its identifier and a pointer to the description; the type
  // has to match the kind of description behind the pointer.
  ASSERT_EQ(cockpit.createElement({COCKPIT_ELEMENT_TOGGLE, 1, &toggle}), RESULT_OK);
  ASSERT_EQ(cockpit.createElement({COCKPIT_ELEMENT_LEVER, 2, &lever}), RESULT_OK);
  ASSERT_EQ(cockpit.createElement({COCKPIT_ELEMENT_RETURN_LEVER, 3, &back}), RESULT_OK);
  EXPECT_EQ(cockpit.getElementsCount(), 3);

  CCockpitElement* magneto = cockpit.getPointerToElement(1);
  ASSERT_NE(magneto, nullptr);
  EXPECT_EQ(magneto->getType(), COCKPIT_ELEMENT_TOGGLE);
  EXPECT_EQ(magneto->getName(), "MagnetoSwitch");
  EXPECT_EQ(magneto->getArgument(), 120);
  EXPECT_EQ(magneto->getCommand(), "Magneto");
  EXPECT_DOUBLE_EQ(magneto->getValue(), 1.0);
  EXPECT_EQ(magneto->switchCommand(), RESULT_OK);
  EXPECT_DOUBLE_EQ(magneto->getValue(), 0.0);
  // Toggles answer only to the switch command and levers only to a position; the other call does
  // nothing and says so in its result.
  EXPECT_EQ(magneto->setPosition(0.5), RESULT_NOTHING_TO_DO);

  CCockpitElement* mixture = cockpit.getPointerToElement(2);
  // A position beyond the end stop is accepted and held at 1 rather than refused.
  EXPECT_EQ(mixture->setPosition(1.7), RESULT_OK);
  EXPECT_DOUBLE_EQ(mixture->getValue(), 1.0);
  EXPECT_EQ(mixture->switchCommand(), RESULT_NOTHING_TO_DO);

  CCockpitElement* primer = cockpit.getPointerToElement(3);
  // For a lever with two commands, getCommand gives the one for the upward movement.
  EXPECT_EQ(primer->getCommand(), "PrimerUp");
  EXPECT_EQ(primer->getCommandDown(), "PrimerDown");
  EXPECT_EQ(primer->setPosition(-1.0), RESULT_OK);
  // Ten steps of 0.025 s are half the return time, so the lever has come back from -1 to -0.5.
  for (int i = 0; i < 10; ++i)
    cockpit.simulate(0.025);
  EXPECT_NEAR(primer->getValue(), -0.5, 1e-9);
  // Another 0.5 s where 0.25 is enough: the lever must stop at exactly zero and not swing past it.
  for (int i = 0; i < 20; ++i)
    cockpit.simulate(0.025);
  EXPECT_DOUBLE_EQ(primer->getValue(), 0.0);
  EXPECT_EQ(cockpit.getPointerToElement(4), nullptr);
}

TEST(CockpitInstrumentsTest, AnElementOfAnotherTypeATakenIdOrNoSpecificationIsRefused)
{
  CCockpitInstruments cockpit;
  SToggleSpecification toggle;
  toggle.m_sName = "Lights";
  ASSERT_EQ(cockpit.createElement({COCKPIT_ELEMENT_TOGGLE, 5, &toggle}), RESULT_OK);
  // Each row fails for one reason: an identifier already in use, a description of another kind
  // than the type says, an unknown type, and no description. The name can be reported only where
  // there is a description, so the last text has none.
  struct SCase
  {
    SCockpitElement m_Element;
    RESULT m_iResult;
    const char* m_szText;
  } const cases[] = {
    {{COCKPIT_ELEMENT_TOGGLE, 5, &toggle}, RESULT_BAD_INPUT, "Element 5 already exists!\nName: \"Lights\""},
    {{COCKPIT_ELEMENT_LEVER, 6, &toggle}, RESULT_TYPE_NOT_RECOGNISED,
     "Element type 2 is not recognised for its description!\nName: \"Lights\""},
    {{4, 7, &toggle}, RESULT_TYPE_NOT_RECOGNISED, "Element type 4 is not recognised for its description!\nName: \"Lights\""},
    {{COCKPIT_ELEMENT_TOGGLE, 8, nullptr}, RESULT_MISSING_OBJECT, "The pointer to the Description of the Element 8 is NULL!"},
  };
  for (const SCase& c : cases)
  {
    // Cleared in each round, so that the single report checked below is the one from this call.
    CDebugInfo::clearReports();
    EXPECT_EQ(cockpit.createElement(c.m_Element), c.m_iResult);
    ASSERT_EQ(CDebugInfo::getReports().size(), 1u);
    EXPECT_EQ(CDebugInfo::getReports()[0].m_sText, c.m_szText);
  }
  // Only the element made before the loop is left; a refused call adds nothing.
  EXPECT_EQ(cockpit.getElementsCount(), 1);
}

TEST(CockpitInstrumentsTest, AnInstrumentsLampsLightInTheirBandAndItsNeedleSpansItsRange)
{
  CCockpitInstruments cockpit;
  SCockpitElementSpecification gauge;
  gauge.m_sName = "Fuel gauge";
  ASSERT_EQ(cockpit.createElement({COCKPIT_ELEMENT_INSTRUMENT, 10, &gauge}), RESULT_OK);
  // The cockpit hands out the common element type, so the instrument's own methods need a cast,
  // which gives null if the element is of another type.
  auto* instrument = dynamic_cast<CCockpitInstrument*>(cockpit.getPointerToElement(10));
  ASSERT_NE(instrument, nullptr);
  ASSERT_EQ(instrument->createIndicator(1, COCKPIT_INDICATOR_LAMP), RESULT_OK);
  ASSERT_EQ(instrument->createIndicator(2, COCKPIT_INDICATOR_LINEAR), RESULT_OK);
  // The two calls below are both refused, one for a taken identifier and one for an unknown type,
  // and each must leave one report.
  CDebugInfo::clearReports();
  EXPECT_EQ(instrument->createIndicator(1, COCKPIT_INDICATOR_LINEAR), RESULT_BAD_INPUT);
  EXPECT_EQ(instrument->createIndicator(3, 2), RESULT_TYPE_NOT_RECOGNISED);
  EXPECT_EQ(CDebugInfo::getReports().size(), 2u);
  EXPECT_EQ(instrument->getIndicatorsCount(), 2);

  // The references are sound because both indicators were made under ASSERT; a failure there would
  // have ended the test.
  CCockpitIndicator& lamp = *instrument->getPointerToIndicatorByID(1);
  CCockpitIndicator& needle = *instrument->getPointerToIndicatorByID(2);
  // Only the upper limit is set. The lamp is lit at 0 and still at 60 but dark at 61, so the limit
  // itself belongs to the band.
  CLampSpecification low;
  low.m_dUpper = 60.0;
  low.m_iDrawArgument = 140;
  // The needle shows the share of its range: (350 - 100) / 500 = 0.5. Inputs outside the range are
  // held at the ends, so 61 gives 0 and 900 gives 1.
  CLinearIndicatorSpecification range;
  range.m_dLower = 100.0;
  range.m_dUpper = 600.0;
  range.m_iDrawArgument = 141;
  // Each takes only its own kind of description.
  EXPECT_EQ(lamp.init(&range, true), RESULT_BAD_INPUT);
  // The refusal just before must not spoil the indicator: it still accepts its proper description.
  ASSERT_EQ(lamp.init(&low, true), RESULT_OK);
  ASSERT_EQ(needle.init(&range, true), RESULT_OK);
  EXPECT_EQ(lamp.getDrawArgument(), 140);
  EXPECT_EQ(needle.getDrawArgument(), 141);
  struct SCase
  {
    double m_dInput, m_dLamp, m_dNeedle;
  } const cases[] = {{0.0, 1.0, 0.0}, {60.0, 1.0, 0.0}, {61.0, 0.0, 0.0}, {350.0, 0.0, 0.5}, {900.0, 0.0, 1.0}};
  for (const SCase& c : cases)
  {
    lamp.setInput(c.m_dInput);
    needle.setInput(c.m_dInput);
    EXPECT_DOUBLE_EQ(lamp.getValue(), c.m_dLamp) << c.m_dInput;
    EXPECT_DOUBLE_EQ(needle.getValue(), c.m_dNeedle) << c.m_dInput;
  }
}

TEST(CockpitInstrumentsTest, SwitchesRadioAndGunsightKeepWhatTheyAreSet)
{
  CCockpitInstruments cockpit;
  EXPECT_EQ(cockpit.signal(12), RESULT_OK);
  EXPECT_TRUE(cockpit.isSignal(12));
  EXPECT_FALSE(cockpit.isSignal(10));
  // The limit itself is already refused as an index.
  EXPECT_EQ(cockpit.signal(CCockpitInstruments::MAX_SIGNALS), RESULT_OUT_OF_RANGE);
  cockpit.fuelRefresh();
  // Asking for the refresh also clears the request, so the second call says no; only one reader
  // can act on it.
  EXPECT_TRUE(cockpit.fuelNeedToRefresh());
  EXPECT_FALSE(cockpit.fuelNeedToRefresh());
  cockpit.gunnerOrder(3);
  EXPECT_EQ(cockpit.getGunnerOrder(), 3);

  CRadioReceiver* radio = cockpit.getPointerToRadioReceiver();
  EXPECT_EQ(radio->setSide(2), RESULT_OK);
  // A refused value must leave the earlier one standing, as the reads of side and selector after
  // the refusals show.
  EXPECT_EQ(radio->setSide(3), RESULT_OUT_OF_RANGE);
  EXPECT_EQ(radio->getSide(), 2);
  EXPECT_EQ(radio->setSelector(3), RESULT_OK);
  EXPECT_EQ(radio->setSelector(0), RESULT_OUT_OF_RANGE);
  EXPECT_EQ(radio->getSelector(), 3);
  // Settings on a continuous scale are held at their limit, while numbered choices such as side
  // and selector are refused.
  radio->setRadioReceiverVolumeControl(1.4);
  EXPECT_DOUBLE_EQ(radio->getRadioReceiverVolumeControl(), 1.0);

  // Minus one is the answer as long as nothing has been set.
  EXPECT_EQ(cockpit.getAltimeterSetting(), -1);
  EXPECT_EQ(cockpit.getSelectorA(), -1);
  EXPECT_EQ(cockpit.switchEngineIgnitionCommand(2), RESULT_OK);
  // Engines are switched one by one: the second is on while the first stays off.
  EXPECT_DOUBLE_EQ(cockpit.getEngineIgnitionSwitchPosition(2), 1.0);
  EXPECT_DOUBLE_EQ(cockpit.getEngineIgnitionSwitchPosition(1), 0.0);
  EXPECT_EQ(cockpit.switchEngineIgnitionCommand(5), RESULT_OUT_OF_RANGE);
  cockpit.setGunsightDistanceSignal(2.0);
  // The base signal may be negative and is kept as it is, while the distance above is cut back to
  // 1.
  cockpit.setGunsightBaseSignal(-0.4);
  EXPECT_DOUBLE_EQ(cockpit.getGunsightDistance(), 1.0);
  EXPECT_DOUBLE_EQ(cockpit.getGunsightBase(), -0.4);
  // Four commands end in mode 1, so the mode goes round in a cycle instead of counting up.
  for (int i = 0; i < 4; ++i)
    cockpit.switchGunsightModeCommand();
  EXPECT_EQ(cockpit.getGunsightMode(), 1);
  cockpit.switchOxygenValveCommand();
  EXPECT_TRUE(cockpit.isOxygenValveOpen());
  cockpit.setDeviceFlag(11, true);
  // Flag 12 is one too far. The call returns nothing to check, so the proof that it was ignored is
  // that the flag reads false.
  cockpit.setDeviceFlag(12, true);
  EXPECT_TRUE(cockpit.getDeviceFlag(11));
  EXPECT_FALSE(cockpit.getDeviceFlag(12));
  // A negative round count is raised to zero, and the other values of the same indicator are still
  // taken over.
  EXPECT_EQ(cockpit.setGunIndicator(3, {0.4, true, -5}), RESULT_OK);
  EXPECT_EQ(cockpit.getGunIndicator(3)->m_iRounds, 0);
  EXPECT_TRUE(cockpit.getGunIndicator(3)->m_bDamaged);
  EXPECT_EQ(cockpit.setGunIndicator(12, {}), RESULT_OUT_OF_RANGE);
  EXPECT_EQ(cockpit.getGunIndicator(12), nullptr);
}

// Arms an aeroplane with real carriages, guns and belts, so that its ammunition counters can be
// compared with what the belts hold. The tests keep the returned slots for as long as the plane
// flies, since the plane, the carriages and the guns work through pointers into them.
class AircraftWeaponsTest : public FlightFixture
{
protected:
  struct SGunSlot
  {
    CCarriage m_Carriage;
    CGun m_Gun;
    CAmmunitionBelt m_Belt;
  };

  // The type's Gun rows, each with a carriage at its muzzle, a gun and a full belt, cocked.
  std::vector<std::unique_ptr<SGunSlot>> arm(CAeroplane& plane, int rate)
  {
    std::vector<std::unique_ptr<SGunSlot>> slots;
    for (const SGunData& row : plane.getData().m_Guns)
    {
      // Each slot has its own allocation: the carriage points to the gun and the gun to the belt,
      // and these addresses must not change when the vector grows.
      auto slot = std::make_unique<SGunSlot>();
      SCarriagePerformance mount;
      std::copy_n(row.m_Position, 3, mount.m_Position);
      EXPECT_EQ(slot->m_Carriage.init(mount, false), RESULT_OK);
      SGunPerformance type;
      // The rate is in rounds per minute.
      type.m_iShotRate = rate;
      EXPECT_EQ(slot->m_Gun.init(type, 0, false), RESULT_OK);
      EXPECT_EQ(slot->m_Carriage.attachGun(&slot->m_Gun), RESULT_OK);
      // The carriage hangs on the aeroplane's item named by the row, so the gun goes with that
      // item.
      EXPECT_EQ(plane.attachCarriage(row.m_iItem, &slot->m_Carriage), RESULT_OK);
      load(*slot, row.m_iRounds);
      slots.push_back(std::move(slot));
    }
    return slots;
  }

  // Used for the first loading and for rearming. It returns void because ASSERT needs that.
  static void load(SGunSlot& slot, int rounds)
  {
    // The old belt is taken off first, since it is the same object that is set up again in the
    // next line.
    slot.m_Gun.unLoadAmmunitionBelt();
    ASSERT_EQ(slot.m_Belt.init(12.7, rounds), RESULT_OK);
    for (int i = 0; i < rounds; ++i)
      slot.m_Belt.loadElement(i, CAmmunitionBelt::STATUS_ROUND, true, false);
    ASSERT_EQ(slot.m_Gun.loadAmmunitionBelt(&slot.m_Belt, 0), RESULT_OK);
    // With no cocking time the gun is ready at once, so the shots counted later are not delayed by
    // it.
    slot.m_Gun.setCockingTimeCommand(0.0);
  }
};

TEST_F(AircraftWeaponsTest, TheCountersEqualTheBeltsAfterFiringAndAfterRearming)
{
  auto plane = make("fighter_a");
  placeLevel(*plane, 2000.0, 150.0);
  plane->loadBombs(2, 250.0, 0.01);
  plane->setRockets(6);
  auto slots = arm(*plane, 800);
  ASSERT_EQ(slots.size(), 6u);
  // The counters are compared only after the plane has flown, since they are brought up to date in
  // its step.
  fly(*plane, 1.2);
  int total = 0;
  for (const auto& slot : slots)
    total += slot->m_Belt.m_iRoundsLeft;
  // A reference into the plane, not a copy, so the later checks see the new values without
  // fetching the instruments again.
  const SInstruments& in = *plane->getPointerToInstruments();
  EXPECT_EQ(in.m_iBullets, total);
  EXPECT_EQ(in.m_iBombs, 2);
  EXPECT_EQ(in.m_iRockets, 6);

  // A positive time presses the trigger; the negative one further down lets it go.
  for (const auto& slot : slots)
    slot->m_Gun.setTriggerMoveTimeCommand(0.001);
  int fired = 0;
  std::vector<int> perGun(slots.size());
  // The function runs during the flight and adds up what each gun has released since the last
  // call, as the total is needed both for each gun and for all of them.
  fly(*plane, 2.0, [&](double) {
    for (std::size_t g = 0; g < slots.size(); ++g)
    {
      const int n = slots[g]->m_Gun.getReleasedBullets();
      perGun[g] += n;
      fired += n;
      EXPECT_EQ(slots[g]->m_Gun.getReleasedCartridgeCases(), n);
    }
  });
  // 800 rounds a minute for 2 s are 26.7, so a tolerance of one allows for where the first shot
  // falls.
  for (const int n : perGun)
    EXPECT_NEAR(n, 800.0 / 60.0 * 2.0, 1.0);
  EXPECT_EQ(in.m_iBullets, total - fired);
  EXPECT_EQ(plane->bombRelease(1), 1);
  plane->setRockets(4);
  // One short step is enough for the counters to show the released bomb and the new number of
  // rockets.
  fly(*plane, 0.02);
  EXPECT_EQ(in.m_iBombs, 1);
  EXPECT_EQ(in.m_iRockets, 4);

  for (const auto& slot : slots)
  {
    // The trigger is let go before the new belt goes in; a shot in the following step would spoil
    // the exact count of 500 for each of the six guns, 3000 in all.
    slot->m_Gun.setTriggerMoveTimeCommand(-0.001);
    load(*slot, 500);
  }
  fly(*plane, 0.02);
  EXPECT_EQ(in.m_iBullets, 500 * int(slots.size()));
}

TEST_F(AircraftWeaponsTest, AdditionalElementsAddMassAndCarriagesNeedAnItem)
{
  auto plane = make("fighter_a");
  placeLevel(*plane, 2000.0, 150.0);
  const double mass = plane->getMass();
  SAdditionalElement rack;
  rack.m_iItem = 2;
  rack.m_dMass = 40.0;
  rack.m_dCxaS = 0.02;
  // The result is the index of the new element, so the same rack can be attached twice and counts
  // twice: 2 · 40 = 80 on top of the plane's mass.
  EXPECT_EQ(plane->attachAdditionalElement(rack), 0);
  EXPECT_EQ(plane->attachAdditionalElement(rack), 1);
  EXPECT_NEAR(plane->getMass(), mass + 80.0, 1e-9);
  rack.m_iItem = 999;
  EXPECT_LT(plane->attachAdditionalElement(rack), 0);
  // The valid item is put back so that the negative mass is the only reason left for a refusal.
  rack.m_iItem = 2;
  rack.m_dMass = -1.0;
  EXPECT_LT(plane->attachAdditionalElement(rack), 0);
  // The mass is read again after the refusals to show that neither of them was added in part.
  EXPECT_NEAR(plane->getMass(), mass + 80.0, 1e-9);
  CCarriage carriage;
  EXPECT_EQ(plane->attachCarriage(999, &carriage), RESULT_OUT_OF_RANGE);
  EXPECT_EQ(plane->attachCarriage(2, nullptr), RESULT_MISSING_OBJECT);
  // Neither an unknown item nor a null carriage may be counted as attached.
  EXPECT_EQ(plane->getCarriagesCount(), 0);
  EXPECT_NE(plane->getPointerToCockpitInstruments(), nullptr);
}
} // namespace
