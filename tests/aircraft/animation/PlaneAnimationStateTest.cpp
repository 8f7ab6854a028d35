// The aircraft's animation arguments of a step: the appender's range check, the mixture and canopy
// steps, the families the bundled aircraft append through the body's own step, the wheels rolling
// on a take-off run, and the pilot figure's stores.
#include "tests/aircraft/object/PlaneWorld.h"

#include "crew/character/BotCharacter.h"
#include "interfaces/flightmodel/AnimatedObject.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/OilSystem.h"
#include "interfaces/flightmodel/PistonEngine.h"
#include "objects/WorldState.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <limits>

using namespace PlaneTest;

namespace
{
// Seconds in one step, so 50 steps make one second of flight.
constexpr double STEP = 0.02;
// The method name exactly as the reports carry it; the tests compare the whole string.
constexpr const char* METHOD = "SimulationSystem::CPlane::getAnimationState";

using CList = CQuickVector<SAnimationVal>;

// Gives the first entry with the id, or null when there is none; the tests use null to show that
// an argument was not appended. The pointer leads into the list, so it must not be kept across a
// step that fills the list again.
const SAnimationVal* find(const CList& list, std::int32_t id)
{
  for (const SAnimationVal& entry : list)
    if (entry.m_iId == id)
      return &entry;
  return nullptr;
}

// The tests place an aircraft, step its body and then read two results of the last step: the
// animation list in the write state and the engine state command word.
class PlaneAnimationStateTest : public PlaneWorldTest
{
protected:
  // An aircraft of the bundled file with its flight model, placed by the start mode (1 running,
  // 2 parked) at the height (0: on the ground).
  CPlane* placed(const char* file, int startMode, double y)
  {
    CPlane* made = make(file);
    if (!made || !made->initTVK())
      return nullptr;
    made->setStartMode(startMode);
    made->setMissionAngles(0.0f, 0.0f, 0.0f);
    made->setPosition(0.0, y, 0.0);
    // Reports made while placing the aircraft are taken away here, so a test sees only those of
    // its own steps.
    takeReports();
    return made;
  }

  // The qualified name calls the physics body's own update directly, even if the aircraft class
  // overrides it.
  static void steps(CPlane& plane, int count)
  {
    for (int i = 0; i < count; ++i)
      plane.CPhysicsBody::update(STEP);
  }

  // The list the body's last step filled.
  static const CList& lastList(const CPlane& plane) { return plane.getWriteState()->m_Animation; }

  // The word is made unsigned for masking. The tests read the wheels from 0x1E, and the canopy
  // from 0x600, where 0x400 is closed and 0x200 open.
  static std::uint32_t bits(const CPlane& plane)
  {
    std::int32_t word = 0;
    plane.getCommandRaw(CPlane::CMD_ENGINE_STATE, word);
    return std::uint32_t(word);
  }
};

TEST_F(PlaneAnimationStateTest, TheAppenderKeepsOnlyValuesFromZeroToOne)
{
  struct SCase
  {
    float m_fValue;
    bool m_bKept;
  };
  // Both ends of the range are kept. NaN needs its own row because it is neither below 0 nor above
  // 1, so a test for those two alone would let it through.
  const SCase cases[] = {{std::numeric_limits<float>::quiet_NaN(), false},
                         {-0.001f, false},
                         {1.001f, false},
                         {0.0f, true},
                         {1.0f, true},
                         {0.5f, true}};
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_fValue);
    CList list;
    // The id, value and flags must come back unchanged from the list, with the extra field at 0.
    CPlane::animationArg_push_back(&list, 4711, c.m_fValue, 0x82);
    ASSERT_EQ(list.size(), c.m_bKept ? 1 : 0);
    if (c.m_bKept)
    {
      EXPECT_EQ(list[0].m_iId, 4711);
      EXPECT_EQ(list[0].getValue(), c.m_fValue);
      EXPECT_EQ(list[0].m_uFlags, 0x82);
      EXPECT_EQ(list[0].m_iExtra, 0);
    }
  }
  // Dropped values are quiet; a missing list is not.
  EXPECT_TRUE(TVK::CDebugInfo::getReports().empty());
  // The value is valid here, so only the missing list can cause the report.
  CPlane::animationArg_push_back(nullptr, 4711, 0.5f, 0);
  const auto reports = TVK::CDebugInfo::getReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].m_iLevel, 2);
  EXPECT_EQ(reports[0].m_sMethod, "SimulationSystem::CPlane::animationArg_push_back");
  EXPECT_EQ(reports[0].m_sText, "ASSERTE!");
}

TEST_F(PlaneAnimationStateTest, ARotorAppendsItsTwoRotationArgumentsWhileItAnimates)
{
  // The object carries two argument ids, each with its own value, and each value passes the
  // appender's range check by itself.
  TVK::CAnimatedRotationObject rotor(120, 121);
  rotor.setDrawArg(120, 0.25f);
  rotor.setDrawArg(121, 1.5f);
  CList list;
  CPlane::rotationAnimationArgs_push_back(&list, &rotor);
  // The second value is out of range and dropped.
  ASSERT_EQ(list.size(), 1);
  // The entry for the first id carries the flag 0x80, while the one for the second id, checked
  // below, carries none.
  EXPECT_EQ(list[0].m_iId, 120);
  EXPECT_EQ(list[0].getValue(), 0.25f);
  EXPECT_EQ(list[0].m_uFlags, 0x80);
  rotor.setDrawArg(121, 0.75f);
  // With -1 as its first id the rotor has only the second argument, and nothing is appended for
  // the missing one.
  TVK::CAnimatedRotationObject second(-1, 121);
  second.setDrawArg(121, 0.75f);
  list.clear();
  CPlane::rotationAnimationArgs_push_back(&list, &second);
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].m_iId, 121);
  EXPECT_EQ(list[0].m_uFlags, 0);
  // With animation off the valid 0.75 is not appended either. The list is not cleared between the
  // two calls, so the final size covers both the stopped rotor and the null one.
  second.setAnimation(false);
  list.clear();
  CPlane::rotationAnimationArgs_push_back(&list, &second);
  CPlane::rotationAnimationArgs_push_back(&list, nullptr);
  EXPECT_EQ(list.size(), 0);
}

TEST_F(PlaneAnimationStateTest, TheMixtureStepHasFiveBands)
{
  // The pairs probe the edges of the bands: 0.55 still gives 0 and 0.56 gives 0.2, while 0.95 and
  // 1.0 share 0.6. Above that, 1.15 and 2.0 both give 0.8, the highest step.
  const std::pair<double, double> cases[] = {{0.0, 0.0}, {0.55, 0.0},  {0.56, 0.2}, {0.75, 0.4},
                                             {0.95, 0.6}, {1.0, 0.6}, {1.15, 0.8}, {2.0, 0.8}};
  for (const auto& [mixture, step] : cases)
    EXPECT_FLOAT_EQ(float(CPlane::mixtureStep(mixture)), float(step)) << mixture;
}

TEST_F(PlaneAnimationStateTest, TheCanopyBitsMarkOnlyAFullyClosedOrFullyOpenCanopy)
{
  struct SCase
  {
    double m_dPosition;
    std::uint32_t m_uSet;
    std::uint32_t m_uClear;
  };
  // A position within 0.0005 of an end counts as that end. Half open sets nothing and clears both
  // bits, so neither state is left over from before.
  for (const SCase& c : {SCase{0.0, 0x400, 0x200}, SCase{0.0005, 0x400, 0x200}, SCase{0.5, 0, 0x600},
                         SCase{0.9995, 0x200, 0x400}, SCase{1.0, 0x200, 0x400}})
  {
    // Both words start full, so one that the function failed to write would show up at once.
    std::uint32_t set = 0xFFFF, clear = 0xFFFF;
    CPlane::canopyBits(c.m_dPosition, set, clear);
    EXPECT_EQ(set, c.m_uSet) << c.m_dPosition;
    EXPECT_EQ(clear, c.m_uClear) << c.m_dPosition;
  }
}

TEST_F(PlaneAnimationStateTest, WithoutAFlightModelNothingIsAppended)
{
  // The aircraft is made without initTVK, which is what leaves it without a flight model.
  CPlane* made = make("twin_a.txt");
  ASSERT_NE(made, nullptr);
  takeReports();
  CList list;
  made->getAnimationState(list);
  EXPECT_EQ(list.size(), 0);
  const auto reports = TVK::CDebugInfo::getReports();
  ASSERT_EQ(reports.size(), 1u);
  // The call ends with one report, which names the aircraft class, and the list stays empty.
  EXPECT_EQ(reports[0].m_iLevel, 16);
  EXPECT_EQ(reports[0].m_sMethod, METHOD);
  EXPECT_EQ(reports[0].m_sText, "The pointer to the Airplane is NULL!\n\nAirplane class name: \"twin_a\"");
}

TEST_F(PlaneAnimationStateTest, AnUnsetContentTypeIsReportedAndAppendsNothing)
{
  // The bundled fighter's data with its era left unset, as type 1 of a table of its own.
  std::ifstream in(m_Source / "FlightModels/fighter_a.txt");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t at = text.find("ContentType = 1\n");
  // Stops the test if the bundled data no longer has this line; replacing at npos would throw.
  ASSERT_NE(at, std::string::npos);
  // The 16 characters are the length of the line with its line break, so nothing around it
  // changes.
  text.replace(at, 16, "ContentType = 0\n");
  fs::create_directories(m_Root / "Types");
  write("Types/t1.txt", text);
  write("Types/PlaneTypes.txt", "PlaneType = \"t1\", 1, \"t1.txt\"\n");
  // The loader returns the number of types read, here the single one of the table written above.
  ASSERT_EQ(TVK::CAeroplane::loadPlaneTypes((m_Root / "Types/PlaneTypes.txt").string().c_str()), 1);
  CPlane* made = plane("class_name = CPlane\nplane_class = \"t1\"\n");
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->initTVK());
  ASSERT_EQ(made->getContentType(), 0);
  takeReports();
  CList list;
  made->getAnimationState(list);
  EXPECT_EQ(list.size(), 0);
  const auto reports = TVK::CDebugInfo::getReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].m_iLevel, 9);
  EXPECT_EQ(reports[0].m_sMethod, METHOD);
  // A search from the end limited to position 0 is a test of the beginning, so the model name
  // after the quote is left open.
  EXPECT_EQ(reports[0].m_sText.rfind("The content type is not initialized!\n\nAirplane model name: \"", 0), 0u)
    << reports[0].m_sText;
}

// Runs the whole chain once: commands go to the flight model, the body's step calls the appenders,
// and the list is read back from the write state.
TEST_F(PlaneAnimationStateTest, TheTwinInFlightAppendsItsFamiliesInOrder)
{
  CPlane* twin = placed("twin_a.txt", 1, 1000.0);
  ASSERT_NE(twin, nullptr);
  ASSERT_EQ(twin->getEnginesCount(), 2);
  // The lights command is a switch, so one call turns on the light that the first list entry then
  // shows.
  twin->getAeroplane()->switchLandingLightsCommand();
  twin->getAeroplane()->setControl(TVK::CONTROL_THROTTLE, 0.8);
  steps(*twin, 3);
  const CList& list = lastList(*twin);
  // Lights first (the tactical code of the bundled twin is empty), the landing light on.
  ASSERT_GE(list.size(), 20);
  EXPECT_EQ(list[0].m_iId, 20100);
  EXPECT_EQ(list[0].getValue(), 1.0f);
  EXPECT_EQ(list[0].m_uFlags, 2);
  // The order itself is checked: lights first, then the two engines as blocks of three whose ids
  // lie 100 apart, and the wheels 50400 to 50402 near the end.
  const std::int32_t order[] = {20100, 60205, 20101, 20102, 20103, 20104, 60220, 60230, 60240, 60250, 60260,
                                60270, 50070, 50071, 14131, 14136, 14139, 14231, 14236, 14239, 23000, 23001,
                                50400, 50401, 50402, 50010, 50011};
  for (std::size_t i = 0; i < std::size(order); ++i)
    EXPECT_EQ(list[int(i)].m_iId, order[i]) << i;
  EXPECT_EQ(find(list, 50070)->m_uFlags, 0x20);
  // Running engines show their load and the mixture step of a full-rich lever.
  for (std::int32_t engine : {0, 100})
  {
    EXPECT_EQ(find(list, 14131 + engine)->m_uFlags, 0x80);
    EXPECT_GT(find(list, 14136 + engine)->getValue(), 0.0f);
    // A mixture of 1.0 falls in the band from 0.95 up, hence 0.6.
    EXPECT_FLOAT_EQ(find(list, 14139 + engine)->getValue(), 0.6f);
    EXPECT_EQ(find(list, 14139 + engine)->m_uFlags, 4);
  }
  // In the air: no wheel rolls, no bit of the wheels; the canopy is closed.
  for (std::int32_t id : {50400, 50401, 50402})
    EXPECT_EQ(find(list, id)->getValue(), 0.0f);
  EXPECT_EQ(bits(*twin) & 0x1E, 0u);
  // Masking both canopy bits and expecting only 0x400 also proves that the open bit is clear.
  EXPECT_EQ(bits(*twin) & 0x600, 0x400u);
  // Argument 45400 is a wheel of the biplane's set, so the twin must not have it.
  EXPECT_EQ(find(list, 45400), nullptr);
  // Only the cockpit clock's: the test world holds no mission.
  for (const TVK::CDebugInfo::SReport& report : TVK::CDebugInfo::getReports())
  {
    EXPECT_EQ(report.m_sMethod, METHOD);
    EXPECT_EQ(report.m_sText, "ASSERTE!");
  }
}

TEST_F(PlaneAnimationStateTest, TheMixtureLeverSetsTheEngineStep)
{
  CPlane* twin = placed("twin_a.txt", 1, 1000.0);
  ASSERT_NE(twin, nullptr);
  // The engines get different levers so that swapped records would show: record 1 at 0.75 gives
  // 0.4 in 14239, and record 0 at 0.5 gives 0 in 14139.
  twin->getEngineRecord(1).m_pPistonEngine->setMixtureControl(0.75);
  twin->getEngineRecord(0).m_pPistonEngine->setMixtureControl(0.5);
  steps(*twin, 1);
  EXPECT_FLOAT_EQ(find(lastList(*twin), 14139)->getValue(), 0.0f);
  EXPECT_FLOAT_EQ(find(lastList(*twin), 14239)->getValue(), 0.4f);
}

TEST_F(PlaneAnimationStateTest, WheelsRollOnTheTakeOffRunAndStopInTheAir)
{
  CPlane* twin = placed("twin_a.txt", 1, 0.0);
  ASSERT_NE(twin, nullptr);
  twin->getAeroplane()->setControl(TVK::CONTROL_THROTTLE, 1.0);
  steps(*twin, 1);
  // Standing: in contact, not rolling.
  EXPECT_EQ(bits(*twin) & 0x1E, 0u);
  EXPECT_EQ(find(lastList(*twin), 50400)->getValue(), 0.0f);
  int step = 0;
  // Runs until the three wheel bits 2, 4 and 8 are all set, but for 1,500 steps or 30 seconds at
  // most, so an aircraft that never rolls ends in a failure below.
  while (step < 1500 && (bits(*twin) & 0xE) != 0xE)
  {
    steps(*twin, 1);
    ++step;
  }
  // The mask is one bit wider than the three wheels, so 0x10 has to be clear while they roll.
  ASSERT_EQ(bits(*twin) & 0x1E, 0xEu) << step;
  EXPECT_GT(twin->getAverageGroundSpeed(), 0.0);
  for (int k = 0; k < 3; ++k)
  {
    // The list holds floats, so the roll is narrowed in the same way before the exact comparison.
    EXPECT_EQ(find(lastList(*twin), 50400 + k)->getValue(), float(twin->getWheelRoll(k)));
    EXPECT_GT(twin->getWheelRoll(k), 0.0);
  }
  // km/h over 100 of the wheels' own ground speed.
  EXPECT_NEAR(twin->getWheelRoll(0), std::min(1.0, twin->getAverageGroundSpeed() * 0.036), 0.05);
  // Placed in the air again: nothing touches.
  twin->setStartMode(1);
  twin->setPosition(0.0, 1000.0, 0.0);
  steps(*twin, 2);
  EXPECT_EQ(bits(*twin) & 0x1E, 0u);
  // The average covers wheels in contact, so it falls to exactly 0 in the air although the
  // aircraft itself moves.
  EXPECT_EQ(twin->getAverageGroundSpeed(), 0.0);
}

TEST_F(PlaneAnimationStateTest, ABiplaneRollsOnItsOwnWheelArguments)
{
  CPlane* biplane = placed("biplane_a.txt", 1, 1000.0);
  ASSERT_NE(biplane, nullptr);
  // Content type 2 selects the other wheel arguments: 45400 and 45401 for two wheels, in place of
  // the set from 50400.
  ASSERT_EQ(biplane->getContentType(), 2);
  steps(*biplane, 1);
  EXPECT_NE(find(lastList(*biplane), 45400), nullptr);
  EXPECT_NE(find(lastList(*biplane), 45401), nullptr);
  EXPECT_EQ(find(lastList(*biplane), 45402), nullptr);
  EXPECT_EQ(find(lastList(*biplane), 50400), nullptr);
}

TEST_F(PlaneAnimationStateTest, TheCanopyBitsFollowTheCanopy)
{
  CPlane* twin = placed("twin_a.txt", 2, 0.0);
  ASSERT_NE(twin, nullptr);
  steps(*twin, 1);
  EXPECT_EQ(bits(*twin) & 0x600, 0x400u);
  twin->getAeroplane()->getPointerToCockpitControls()->switchCanopyCommand();
  // After 0.2 seconds the canopy is on its way, so neither bit is set; the 4 seconds that follow
  // are enough to open it fully.
  steps(*twin, 10);
  EXPECT_EQ(bits(*twin) & 0x600, 0u);
  steps(*twin, 200);
  EXPECT_EQ(bits(*twin) & 0x600, 0x200u);
}

// Oil leaking from the fighter's engine films its windscreen in flight; the film is a repair need
// of its own, and the cockpit phase's last zone drains it by z × dt / T a step whatever the rate.
TEST_F(PlaneAnimationStateTest, TheRepairAsksForTheWindscreensOilFilmAndDrainsIt)
{
  CPlane* fighter = placed("fighter_a.txt", 0, 3000.0);
  ASSERT_NE(fighter, nullptr);
  steps(*fighter, 5);
  ASSERT_EQ(fighter->getOilFilm(), 0.0);
  // Makes a hole in the oil system of the fighter's engine; the film then has to grow from zero
  // through the flight steps alone.
  fighter->getAeroplane()->getPointerToEngine(1)->getPointerToOilSystem()->hitHole(0.5, false);
  steps(*fighter, 100);
  ASSERT_GT(fighter->getOilFilm(), 0.0);
  EXPECT_TRUE(fighter->isNeedToRepair());

  constexpr int COCKPIT_PHASE = 14;
  int step = 0;
  // Stops at phase 15 as well, so a repair that passes over the cockpit phase fails the next
  // assertion at once instead of using up all the steps.
  while (step < 200000 && fighter->getRepairPhase() != COCKPIT_PHASE && fighter->getRepairPhase() != 15)
  {
    ASSERT_EQ(fighter->rePair(1.0, STEP), TVK::RESULT_OK);
    ++step;
  }
  ASSERT_EQ(fighter->getRepairPhase(), COCKPIT_PHASE) << step;
  const int z = fighter->getAeroplane()->getAirframe().getNumCockpitDamageZones();
  // Zones count from 0, so z - 1 is the last one. The aircraft and its flight model must agree on
  // both phase and item.
  EXPECT_EQ(fighter->getRepairIndex(), z - 1);
  EXPECT_EQ(fighter->getAeroplane()->getRepairPhase(), COCKPIT_PHASE);
  EXPECT_EQ(fighter->getAeroplane()->getRepairItem(), z - 1);
  // The category's time: weight 2 of 28 of the fighter's "RepairTime" of 280 s.
  ASSERT_EQ(fighter->getRepairTime(), 280.0f);
  // The time comes to 20 seconds, so one step drains z × 0.02 / 20, or a thousandth of the film's
  // scale for each zone.
  const double T = 2.0 * 280.0 / 28.0;
  for (const double rate : {1.0, 10.0})
  {
    SCOPED_TRACE(rate);
    const double film = fighter->getOilFilm();
    // More than one step's drain has to be left, or the stop at zero would spoil the exact
    // difference checked below.
    ASSERT_GT(film, z * STEP / T);
    ASSERT_EQ(fighter->rePair(rate, STEP), TVK::RESULT_OK);
    // The same amount goes at rate 1 and at rate 10, so the drain depends on the step's time and
    // not on the rate.
    EXPECT_DOUBLE_EQ(fighter->getOilFilm(), film - z * STEP / T);
  }
  // Rounded up, because the last step may have less than a full drain to take: with 5.25 drains
  // left it needs 6 steps, and the film then ends at exactly 0.
  const int left = int(std::ceil(fighter->getOilFilm() / (z * STEP / T)));
  for (int i = 0; i < left; ++i)
    ASSERT_EQ(fighter->rePair(1.0, STEP), TVK::RESULT_OK);
  EXPECT_EQ(fighter->getOilFilm(), 0.0);
  // Once the film is gone nothing holds the repair in the cockpit phase and it moves on.
  EXPECT_NE(fighter->getRepairPhase(), COCKPIT_PHASE);
}

// The hatch code's canopy removal waits while the aircraft is at a repair service.
TEST_F(PlaneAnimationStateTest, TheCanopyIsNotRemovedWhileTheRepairStateIsSet)
{
  CPlane* twin = placed("twin_a.txt", 2, 0.0);
  ASSERT_NE(twin, nullptr);
  steps(*twin, 1);
  constexpr std::uint32_t REPAIR = 0x10000u;
  twin->filterMaintenance(REPAIR);
  // The filter only hands in the bits; the repair state is read after this update, both when it is
  // set and when it is cleared.
  twin->updateMaintenanceStatus(STEP);
  ASSERT_NE(twin->getRepairState(), 0);
  // Called with the state set, the removal must leave the canopy in place; the same call takes it
  // off once the state is back at 0.
  twin->removeCanopy();
  EXPECT_FALSE(twin->getAeroplane()->getCockpitControls().isCanopyRemoved());
  twin->filterMaintenance(0);
  twin->updateMaintenanceStatus(STEP);
  ASSERT_EQ(twin->getRepairState(), 0);
  twin->removeCanopy();
  EXPECT_TRUE(twin->getAeroplane()->getCockpitControls().isCanopyRemoved());
}

TEST_F(PlaneAnimationStateTest, APilotWithTwoStoresShowsThreeStoreArgumentsTheLastZero)
{
  fs::create_directories(m_Root / "LuaScripts/WorldObjects/Guns");
  write("LuaScripts/WorldObjects/Guns/Pistol.txt",
        "ContentName = pistol, 17\n[clip]\nStartSpeed = 300\nAmmo = 10\nCapacity = 7\n"
        "FName = \"LuaScripts/WorldObjects/Guns/Round.txt\"\n[end]\n");
  write("LuaScripts/WorldObjects/Guns/Round.txt", "class_name = CBatchBallistics\n");
  const std::string file = fileName(m_iFiles++);
  // The two gun lines name the same file and still give two separate ammunition stores.
  write(PLANES + file, "class_name = CBotCharacter\n[attach 0]\n[end]\n"
                       "gun = LuaScripts/WorldObjects/Guns/Pistol.txt\n"
                       "gun = LuaScripts/WorldObjects/Guns/Pistol.txt\n");
  CPlane* twin = placed("twin_a.txt", 1, 1000.0);
  ASSERT_NE(twin, nullptr);
  auto* pilot = dynamic_cast<CBotCharacter*>(m_World.createObject((PLANES + file).c_str(), 0, nullptr));
  ASSERT_NE(pilot, nullptr);
  ASSERT_TRUE(twin->attachChild(pilot, 0));
  ASSERT_EQ(pilot->getAmmoStoreCount(), 2u);
  // The shown value divides by capacity - 1, so a capacity of 1 would make it meaningless.
  ASSERT_GT(pilot->getAmmoCapacity(1), 1);
  // The stores are set to opposite ends, one round against a full load, so that each argument can
  // be told from the other.
  pilot->setAmmoRounds(0, 1);
  pilot->setAmmoRounds(1, pilot->getAmmoCapacity(1));
  steps(*twin, 1);
  const CList& list = lastList(*twin);
  ASSERT_NE(find(list, 30), nullptr);
  EXPECT_EQ(find(list, 30)->getValue(), 0.0f);
  ASSERT_TRUE(find(list, 31) && find(list, 32) && find(list, 33));
  // 1 − (rounds − 1) / (capacity − 1) of what the store holds.
  const double rounds = pilot->getAmmoRounds(0), capacity = pilot->getAmmoCapacity(0);
  // A full store would read 0, so fewer rounds than the capacity are needed for an argument that
  // differs from the full one.
  ASSERT_LT(rounds, capacity);
  // By this formula a single round gives 1 - 0 = 1, and the value falls to 0 as the store fills.
  EXPECT_FLOAT_EQ(find(list, 31)->getValue(), float(1.0 - (rounds - 1.0) / (capacity - 1.0)));
  // The second store is full: 1 - (capacity - 1) / (capacity - 1) is 0.
  EXPECT_EQ(find(list, 32)->getValue(), 0.0f);
  // This argument has no store behind it and is still appended with 0; the list of stores ends
  // there, so 34 is absent.
  EXPECT_EQ(find(list, 33)->getValue(), 0.0f);
  EXPECT_EQ(find(list, 34), nullptr);
  // No weapon drawn: the hand gun's argument reads 0.
  ASSERT_NE(find(list, 22011), nullptr);
  EXPECT_EQ(find(list, 22011)->getValue(), 0.0f);
}
} // namespace
