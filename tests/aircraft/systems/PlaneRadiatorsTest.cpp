// The radiator slots of the aircraft types and the oil temperature check before take-off.
#include "tests/aircraft/object/PlaneWorld.h"

#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/OilSystem.h"

namespace PlaneTest
{
namespace
{
// Checks two things on aircraft built from small configurations: the oil and water radiator slots
// that a type number gives, and whether the oil is warm enough for take-off. The slot tests create
// an aircraft by class name, compare its slots with a written table and read the shared report
// list, which has to be emptied before the step under test. The oil tests load a twin-engined
// flight model, set the temperature of each engine's oil and ask for the verdict.
struct SSlot
{
  int m_iPart;
  int m_iEngine;
  int m_iEffect;
  bool m_bCockpit;
  std::vector<std::string> m_Names;
};

void expectSlots(const CPlane& plane, bool oil, const std::vector<SSlot>& slots)
{
  // Goes through the whole slot array and not just the expected entries, so an empty list demands
  // that all slots are unused.
  for (int k = 0; k < CPlane::RADIATOR_SLOTS; ++k)
  {
    SCOPED_TRACE(std::string(oil ? "oil " : "water ") + std::to_string(k));
    const SPlaneRadiator& slot = oil ? plane.getOilRadiator(k) : plane.getWaterRadiator(k);
    // With one expected entry, as for the oil of t1, slot 0 is compared and the slots from 1 on
    // must be blank. Part -1 alone does not mean unused: an unused slot also has effect -1 and no
    // names.
    if (std::size_t(k) >= slots.size())
    {
      EXPECT_EQ(slot.nItem, -1);
      EXPECT_EQ(slot.m_iEffectId, -1);
      EXPECT_TRUE(slot.m_Names.empty());
      continue;
    }
    EXPECT_EQ(slot.nItem, slots[k].m_iPart);
    EXPECT_EQ(slot.nEngineID, slots[k].m_iEngine);
    EXPECT_EQ(slot.m_iEffectId, slots[k].m_iEffect);
    EXPECT_EQ(slot.m_bCockpit, slots[k].m_bCockpit);
    EXPECT_EQ(slot.m_Names, slots[k].m_Names);
  }
}
} // namespace

class RadiatorTypesTest : public PlaneWorldTest
{
protected:
  void SetUp() override
  {
    PlaneWorldTest::SetUp();
    // The types must be registered before a test creates an aircraft, since the class name leads
    // to the type number. A wrong count ends the test here.
    ASSERT_EQ(registerFighterTypes({1, 7, 12, 19, 39, 45, 72, 78, 100}), 9);
  }
  CPlane* typed(const char* name)
  {
    CPlane* made = plane(std::string("class_name = CPlane\nplane_class = \"") + name + "\"\n");
    // A fatal assertion cannot be used in a function that returns a value, so callers assert the
    // pointer again before using it.
    EXPECT_NE(made, nullptr);
    return made;
  }
  // The radiator reports since the last look.
  std::vector<std::pair<int, std::string>> radiatorReports()
  {
    std::vector<std::pair<int, std::string>> out;
    // Oil reports are recognised by their method name. Water reports have an empty method and are
    // found by the function name inside their text, which the null configuration and the bad type
    // both carry.
    for (const TVK::CDebugInfo::SReport& report : TVK::CDebugInfo::getReports())
      if (report.m_sMethod.find("Radiators") != std::string::npos ||
          report.m_sText.find("initWaterRadiators") != std::string::npos)
        out.emplace_back(report.m_iLevel, report.m_sText);
    // Clears the reports that did not match as well, so nothing older can show up in the next
    // look.
    TVK::CDebugInfo::clearReports();
    return out;
  }
};

TEST_F(RadiatorTypesTest, TablesOfTheTypes)
{
  struct SCase
  {
    const char* m_sClass;
    std::vector<SSlot> m_Oil;
    std::vector<SSlot> m_Water;
  };
  // A row reads part, engine counted from 1, effect, cockpit flag, names. Effects rise by one per
  // slot from the base of the table: the water of t7 runs from 50650 to 50653.
  const SCase cases[] = {
    {"t1", {{0, 1, 50610, true, {"~ocooler01", "~otank01"}}}, {{0, 1, 50650, false, {"~wtank01", "~wcooler01"}}}},
    {"t7",
     {{2, 1, 50610, false, {"~ocooler01", "~otank01"}}, {5, 2, 50611, false, {"~ocooler02", "~otank02"}}},
     {{3, 1, 50650, false, {"~wcooler01"}},
      {2, 1, 50651, false, {"~wcooler02", "~wtank01"}},
      {5, 2, 50652, false, {"~wcooler03", "~wtank02"}},
      {6, 2, 50653, false, {"~wcooler04"}}}},
    {"t12",
     {{2, 1, 50610, false, {"~ocooler01", "~otank01"}},
      {0, 2, 50611, true, {"~ocooler02", "~otank02"}},
      {5, 3, 50612, false, {"~ocooler03", "~otank03"}}},
     {}},
    // The ranges written out in order.
    {"t19",
     {{2, 1, 50610, false, {"~ocooler01", "~otank01"}}, {5, 2, 50611, false, {"~ocooler02", "~otank02"}}},
     {{2, 1, 50650, false, {"~wcooler01", "~wcooler02", "~wcooler03", "~wcooler04"}},
      {5, 2, 50651, false, {"~wcooler05", "~wcooler06", "~wcooler07", "~wcooler08"}}}},
    {"t39", {{0, 1, 45610, true, {"~ocooler01", "~otank01"}}}, {{7, 1, 45650, false, {"~wcooler01", "~wtank01"}}}},
    // Water slot 3 keeps the part it had: none.
    {"t45",
     {{0, 1, 45610, true, {"~otank01"}}},
     {{0, 1, 45650, false, {"~wtank01"}}, {0, 1, 45651, false, {"~wcooler01"}}, {-1, 1, 45652, false, {"~wcooler02"}}}},
    {"t72", {{0, 1, 45610, true, {"~otank01"}}}, {{0, 1, 45650, false, {"~^2awtank01", "~^2awcooler01"}}}},
    {"t100", {}, {}},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sClass);
    // Drops what earlier cases left, so that the empty list expected below speaks for this
    // aircraft alone.
    takeReports();
    CPlane* made = typed(c.m_sClass);
    ASSERT_NE(made, nullptr);
    expectSlots(*made, true, c.m_Oil);
    expectSlots(*made, false, c.m_Water);
    EXPECT_TRUE(radiatorReports().empty());
    // Applied once: a second pass changes nothing.
    made->initOilRadiators(made->getConfig());
    // Creating the aircraft has already filled the slots. Names are kept in a list, so a pass that
    // added them again would show up as a longer list.
    made->initWaterRadiators(made->getConfig());
    expectSlots(*made, true, c.m_Oil);
    expectSlots(*made, false, c.m_Water);
  }
}

TEST_F(RadiatorTypesTest, OutOfRangeTypesAndAMissingConfiguration)
{
  using Reports = std::vector<std::pair<int, std::string>>;
  takeReports();
  // Type 78 is out of range for the oil table only; an unknown class is type 0.
  CPlane* drone = typed("t78");
  ASSERT_NE(drone, nullptr);
  // Exactly one entry is expected, so the water pass must accept 78 silently.
  EXPECT_EQ(radiatorReports(), (Reports{{21, "Plane type is out of range: [1...100]!\nm_planeType = 78"}}));
  expectSlots(*drone, true, {});
  CPlane* unknown = typed("none");
  ASSERT_NE(unknown, nullptr);
  // Type 0 lies below the range for both tables. The order matters in this comparison: the oil
  // report comes first, then the water one.
  EXPECT_EQ(radiatorReports(),
            (Reports{{21, "Plane type is out of range: [1...100]!\nm_planeType = 0"},
                     {21, "Error inside CPlane::initWaterRadiators(pCFG):\n\nPlane type is out of range: [1...100]!\n"
                          "m_planeType = 0"}}));
  expectSlots(*unknown, true, {});
  expectSlots(*unknown, false, {});
  CPlane* fighter = typed("t1");
  ASSERT_NE(fighter, nullptr);
  takeReports();
  fighter->initOilRadiators(nullptr);
  fighter->initWaterRadiators(nullptr);
  // The water texts carry no function name.
  const std::vector<TVK::CDebugInfo::SReport> reports = TVK::CDebugInfo::getReports();
  // Reads the raw list instead of radiatorReports, because that helper drops the method name,
  // which is checked here.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].m_iLevel, 16);
  EXPECT_EQ(reports[0].m_sMethod, "SimulationSystem::CPlane::initOilRadiators");
  EXPECT_EQ(reports[0].m_sText, "The pointer to the CFG-file is NULL!");
  EXPECT_EQ(reports[1].m_iLevel, 16);
  EXPECT_EQ(reports[1].m_sMethod, "");
  EXPECT_EQ(reports[1].m_sText, "Error inside CPlane::initWaterRadiators(pCFG):\n\nthe pointer to the CFG-file is NULL!");
  // The slots filled at creation survive a call with a null configuration.
  expectSlots(*fighter, true, {{0, 1, 50610, true, {"~ocooler01", "~otank01"}}});
}
} // namespace PlaneTest

namespace PlaneTest
{
class OilReadyTest : public PlaneWorldTest
{
protected:
  // The shipped twin's flight model under type 30, its second engine's oil as given (kg).
  CPlane* twin(const char* secondOil)
  {
    std::ifstream in(m_Source / "FlightModels/twin_a.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The search needs this exact text from the model file, and the trailing 45 is the one value
    // that changes. Given "45" the text stays as it was; given "0" the second engine has no oil.
    const std::string from = "EngineSpec = 2, 5500, 1.0, 600, 1.0, 12, 4, 0.30, 45,";
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos);
    // Replacing at npos would throw, so a model file without the line ends here with a failed
    // expectation.
    if (at == std::string::npos)
      return nullptr;
    text.replace(at, from.size(), std::string("EngineSpec = 2, 5500, 1.0, 600, 1.0, 12, 4, 0.30, ") + secondOil + ",");
    fs::create_directories(m_Root / "Types");
    write("Types/twin_a.txt", text);
    write("Types/PlaneTypes.txt", "PlaneType = \"twin_a\", 30, \"twin_a.txt\"\n");
    // The type list has to be loaded before the aircraft is made from the same model.
    EXPECT_EQ(TVK::CAeroplane::loadPlaneTypes((m_Root / "Types/PlaneTypes.txt").string().c_str()), 1);
    CPlane* made = make("twin_a.txt");
    EXPECT_NE(made, nullptr);
    if (!made || !made->initTVK())
      return nullptr;
    return made;
  }
  static void setOil(CPlane* plane, int engine, double celsius)
  {
    // Engines count from 1 in the tests but records from 0, and the oil system takes kelvin: 45
    // degrees for engine 2 sets record 1 to 318.15.
    plane->getEngineRecord(engine - 1).m_pEngine->getPointerToOilSystem()->setTemperature(celsius + 273.15);
  }
};

TEST_F(OilReadyTest, EveryEngineStrictlyAboveFortyDegrees)
{
  CPlane* made = twin("45");
  ASSERT_NE(made, nullptr);
  // The loop below writes to the second engine's record, so both must exist.
  ASSERT_EQ(made->getEnginesCount(), 2);
  struct SCase
  {
    double m_dFirst;
    double m_dSecond;
    bool m_bReady;
  };
  // Each engine in turn sits exactly on 40 while the other is at 45, which catches a check that
  // accepts the limit itself or looks at one engine only. At 40.1 the answer turns to true.
  for (const SCase& c : {SCase{45.0, 40.0, false}, SCase{45.0, 40.1, true}, SCase{40.0, 45.0, false}, SCase{60.0, 41.0, true}})
  {
    setOil(made, 1, c.m_dFirst);
    setOil(made, 2, c.m_dSecond);
    EXPECT_EQ(made->isOilTemperatureReadyForTakeOff(), c.m_bReady) << c.m_dFirst << " " << c.m_dSecond;
  }
  // Without a flight model there is no engine to look at.
  CPlane* bare = plane(fighter());
  ASSERT_NE(bare, nullptr);
  // Having no engines counts as not ready, not as nothing standing in the way.
  EXPECT_FALSE(bare->isOilTemperatureReadyForTakeOff());
}

TEST_F(OilReadyTest, AnEngineWithoutOilIsAnAssertion)
{
  CPlane* made = twin("0");
  ASSERT_NE(made, nullptr);
  // The first engine is well above 40, so the refusal has to come from the second one, which has
  // no oil.
  setOil(made, 1, 60.0);
  TVK::CDebugInfo::clearReports();
  EXPECT_FALSE(made->isOilTemperatureReadyForTakeOff());
  const std::vector<TVK::CDebugInfo::SReport> reports = TVK::CDebugInfo::getReports();
  // The list was cleared after the setup, so this single report belongs to the check itself.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].m_iLevel, 2);
  EXPECT_EQ(reports[0].m_sMethod, "SimulationSystem::CPlane::isOilTemperatureReadyForTakeOff");
  EXPECT_EQ(reports[0].m_sText, "ASSERTE!");
}
} // namespace PlaneTest
