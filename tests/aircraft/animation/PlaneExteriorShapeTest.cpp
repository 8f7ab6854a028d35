// The exterior shape of an aircraft's record: the dispatch, the record counts of the WWII branch by
// plane type and engine, the WWI branch's steps by plane type, and the rules both share (argument
// 1, caches, damaged blades, overrides), on records over the bundled aircraft's flight models.
#include "tests/aircraft/object/PlaneWorld.h"

#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/PistonEngine.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace PlaneTest;

namespace
{
using CList = CQuickVector<SAnimationVal>;

// Every draw argument the branches read, at one value.
constexpr int LAST_DRAWN = 25000;

// The pointers point into the list and keep its order, so a caller can check how often an id
// appears and in what sequence. They hold only until the list changes: run() clears m_List, so
// read them before the next run.
std::vector<const SAnimationVal*> findAll(const CList& list, std::int32_t id)
{
  std::vector<const SAnimationVal*> out;
  for (const SAnimationVal& entry : list)
    if (entry.m_iId == id)
      out.push_back(&entry);
  return out;
}

// Gives the first match, or -1 when the id is absent. Callers assert a result of at least 0 before
// using it as an offset to walk the neighbouring entries, as -1 would index before the list.
int indexOf(const CList& list, std::int32_t id)
{
  for (int i = 0; i < int(list.size()); ++i)
    if (list[i].m_iId == id)
      return i;
  return -1;
}

// Both ends of the range count, and an id appended twice counts twice, so an exact total also
// rules out duplicates.
int countIn(const CList& list, std::int32_t first, std::int32_t last)
{
  return int(std::count_if(list.begin(), list.end(),
                           [&](const SAnimationVal& v) { return v.m_iId >= first && v.m_iId <= last; }));
}

// Tests load an aircraft with aeroplaneOf(), build a record over its flight model with record(),
// change what they need, then call run(). Records from record() write into the one m_List, so a
// result has to be checked before the next run replaces it.
class PlaneExteriorShapeTest : public PlaneWorldTest
{
protected:
  // The aircraft of a configuration file with its flight model, every draw argument at value.
  TVK::CAeroplane* aeroplaneOf(const char* file, float value = 0.5f) { return aeroplaneOf(make(file), value); }
  // Returns null when the file does not load or the flight model does not start, and leaves
  // m_pPlane as it was, so tests assert the result first. A test that needs another draw value
  // sets it after this call, since the loop overwrites ids 0 to 25000.
  TVK::CAeroplane* aeroplaneOf(CPlane* made, float value = 0.5f)
  {
    if (!made || !made->initTVK())
      return nullptr;
    m_pPlane = made;
    TVK::CAeroplane* aeroplane = made->getAeroplane();
    for (int id = 0; id <= LAST_DRAWN; ++id)
      aeroplane->setDrawArgument(id, value);
    // Takes away the reports made while loading and filling, so that a test counts just those its
    // own runs cause.
    takeReports();
    return aeroplane;
  }

  // A record of the plane type over the flight model, as a fragment builds it: no aircraft object,
  // caches filled, no effect records, no engines.
  SAeroplaneFragment record(TVK::CAeroplane* aeroplane, std::uint32_t type)
  {
    SAeroplaneFragment made;
    made.m_pAeroplane = aeroplane;
    made.m_pOutput = &m_List;
    made.m_uPlaneType = type;
    // 0.5 marks each cache as filled. A cache at -1 would leave out its argument and change the
    // list sizes that the tests expect.
    std::fill(std::begin(made.m_ArgCaches), std::end(made.m_ArgCaches), 0.5);
    return made;
  }

  // The aircraft's engine k given to the record.
  void giveEngine(SAeroplaneFragment& made, int k)
  {
    // The cast assigns just the SEngineObjects part of the entry; what the record's own engine
    // type adds on top keeps its value from record(). m_pPlane is read unchecked, so aeroplaneOf()
    // must have succeeded before.
    static_cast<SEngineObjects&>(made.m_Engines[k]) = m_pPlane->getFragmentState().m_Engines[k];
    // k counts from 0, so engine 0 makes the count 1. The maximum keeps a higher count that is
    // already set, whatever order the engines are given in.
    made.m_uEngines = std::max<std::uint32_t>(made.m_uEngines, std::uint32_t(k + 1));
  }

  const CList& run(SAeroplaneFragment& made)
  {
    // Clears the fixture's list, not the one the record names, so m_pOutput has to point at m_List
    // for the result to belong to this run alone.
    m_List.clear();
    CPlane::exteriorShapeAnimation(made);
    return m_List;
  }

  CPlane* m_pPlane = nullptr;
  CList m_List;
};

// Which branch runs depends on the aircraft's data, not on the record's plane type: the tests run
// type 1 over both files, the fighter for the WWII branch and the biplane for the WWI one.
constexpr const char* FIGHTER = "fighter_a.txt";
constexpr const char* BIPLANE = "biplane_a.txt";

TEST_F(PlaneExteriorShapeTest, TheWW2RecordCountsFollowThePlaneType)
{
  TVK::CAeroplane* aeroplane = aeroplaneOf(FIGHTER);
  ASSERT_NE(aeroplane, nullptr);
  // Without engines or effects, and with every cache filled, the count depends on the type alone.
  // The 1457 of type 1 is the base that other tests add to or subtract from. Type 57 has four more
  // than type 51, the four single ids checked in the surface group test.
  const std::pair<std::uint32_t, int> cases[] = {{1, 1457}, {51, 1406}, {57, 1410}, {78, 1458}};
  for (const auto& [type, count] : cases)
  {
    SCOPED_TRACE(type);
    SAeroplaneFragment made = record(aeroplane, type);
    EXPECT_EQ(run(made).size(), count);
    EXPECT_TRUE(takeReports().empty());
  }
}

TEST_F(PlaneExteriorShapeTest, AnEngineAddsItsArgumentsBladesAndRotors)
{
  // The extra lines give engine 1 two rotor arguments and its turbo one, as the turbo's second is
  // -1. The aircraft itself stays of class t1; the loop changes just the type in the record, which
  // is what sets the number of blades.
  ASSERT_EQ(registerFighterTypes({1, 67, 71}, "EngineRotor = 1, 20500, 20501\nTurboSupercharger = 1\n"
                                              "TurboRotor = 1, 20502, -1\n"),
            3);
  TVK::CAeroplane* aeroplane = aeroplaneOf(plane("class_name = CPlane\nplane_class = \"t1\"\n"));
  ASSERT_NE(aeroplane, nullptr);
  ASSERT_NE(aeroplane->getPointerToEngine(1)->getPointerToAirscrew()->getPitchMechanism(), nullptr);
  const std::pair<std::uint32_t, int> cases[] = {{1, 4}, {67, 5}, {71, 7}};
  for (const auto& [type, blades] : cases)
  {
    SCOPED_TRACE(type);
    SAeroplaneFragment made = record(aeroplane, type);
    giveEngine(made, 0);
    const CList& list = run(made);
    // Base list, 88 for the engine, one per blade and three for the rotors: type 1 with 4 blades
    // gives 1457 + 88 + 4 + 3 = 1552, and type 71 with 7 gives 1555.
    EXPECT_EQ(list.size(), 1457 + 88 + blades + 3);
    EXPECT_EQ(countIn(list, 15101, 15199), blades);
    // Together with the count above, this pins the last blade's id: with 4 blades it is 15104,
    // with 7 it is 15107.
    EXPECT_EQ(findAll(list, 15100 + blades).size(), 1u);
    // The pitch at a blade angle of 0 is the middle.
    ASSERT_EQ(findAll(list, 14132).size(), 1u);
    EXPECT_EQ(findAll(list, 14132)[0]->getValue(), 0.5f);
    EXPECT_EQ(findAll(list, 14132)[0]->m_uFlags, 8);
    // The rotors: phase then speed of the engine's, the turbo's phase, then 16070.
    const int rotor = indexOf(list, 20500);
    ASSERT_GE(rotor, 0);
    EXPECT_EQ(list[rotor].m_uFlags, 0x80);
    EXPECT_EQ(list[rotor + 1].m_iId, 20501);
    EXPECT_EQ(list[rotor + 1].m_uFlags, 0);
    EXPECT_EQ(list[rotor + 2].m_iId, 20502);
    EXPECT_EQ(list[rotor + 2].m_uFlags, 0x80);
    // Engine ids are a base plus 100 times the engine's number from 1, so 16070 appears as 16170.
    // It follows 20502 directly because the turbo's -1 adds no entry.
    EXPECT_EQ(list[rotor + 3].m_iId, 16170);
    EXPECT_EQ(list[rotor + 3].m_uFlags, 8);
    // 14040 + 100e twice: in the loop, and last with flags 8.
    const auto twice = findAll(list, 14140);
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_EQ(twice[0]->m_uFlags, 2);
    EXPECT_EQ(twice[1]->m_uFlags, 8);
  }
}

TEST_F(PlaneExteriorShapeTest, AnEngineCountBeyondTheRecordsIsClampedWithOneReport)
{
  TVK::CAeroplane* aeroplane = aeroplaneOf(FIGHTER);
  ASSERT_NE(aeroplane, nullptr);
  SAeroplaneFragment made = record(aeroplane, 1);
  // Only the count is wrong here; no engine objects are given. The run must stop at the records
  // that exist, so 50303 still shows while 50304, and 14500 in the hundred a fifth engine would
  // use, do not.
  made.m_uEngines = 9;
  const CList& list = run(made);
  EXPECT_EQ(findAll(list, 50303).size(), 1u);
  EXPECT_TRUE(findAll(list, 50304).empty());
  EXPECT_TRUE(findAll(list, 14500).empty());
  const auto reports = takeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], std::make_pair(2, std::string("ASSERTE!")));
}

TEST_F(PlaneExteriorShapeTest, TheWW2SurfaceGroupsFollowThePlaneType)
{
  TVK::CAeroplane* aeroplane = aeroplaneOf(FIGHTER);
  ASSERT_NE(aeroplane, nullptr);
  for (std::uint32_t type : {51u, 57u})
  {
    SCOPED_TRACE(type);
    SAeroplaneFragment made = record(aeroplane, type);
    const CList& list = run(made);
    // Nine groups of four ids, with three more in groups 2 and 3, make 42 entries. Group 2 runs
    // from 10220 to 10226, and the last entry is 10283. The entries must also stand next to each
    // other in this order.
    std::vector<std::int32_t> expected;
    for (int j = 0; j < 9; ++j)
    {
      for (int i = 0; i < 4; ++i)
        expected.push_back(10200 + 10 * j + i);
      if (j == 2 || j == 3)
        for (int i = 4; i < 7; ++i)
          expected.push_back(10200 + 10 * j + i);
    }
    const int first = indexOf(list, 10200);
    ASSERT_GE(first, 0);
    for (std::size_t n = 0; n < expected.size(); ++n)
    {
      EXPECT_EQ(list[first + int(n)].m_iId, expected[n]);
      // The last digit picks the flags: 10223 has 2, while 10224 to 10226 have 3.
      EXPECT_EQ(list[first + int(n)].m_uFlags, expected[n] % 10 >= 4 ? 3 : 2) << expected[n];
    }
    // The range starts just after the last expected id, 10283, so this shows that the sets at
    // 10300 and 10400, which type 1 has, are missing here.
    EXPECT_EQ(countIn(list, 10284, 10599), 0);
    for (std::int32_t id : {10608, 10609, 10804, 10807})
      EXPECT_EQ(findAll(list, id).size(), type == 57 ? 1u : 0u) << id;
  }
  SAeroplaneFragment made = record(aeroplane, 1);
  const CList& list = run(made);
  // Type 1 has three sets of seven groups instead. Each set holds 7 * 4 + 3 = 31 ids, because just
  // group 2 has the extra three: 10226 is there, 10234 is not.
  for (std::int32_t group : {10200, 10300, 10400})
  {
    EXPECT_EQ(countIn(list, group, group + 69), 31) << group;
    EXPECT_EQ(findAll(list, group + 26).size(), 1u);
    EXPECT_TRUE(findAll(list, group + 34).empty());
  }
}

TEST_F(PlaneExteriorShapeTest, ArgumentOneHoldsWhileTheBodyInheritsItsState)
{
  struct SCase
  {
    float m_fDrawn;
    std::uint8_t m_Inherited;
    float m_fAppended;
  };
  // From 0.999 upwards the drawn value passes unchanged. Below that it is replaced, by 0.95 when
  // the state is inherited and by 0 otherwise, so 0.9985 appears as neither. The cases sit close
  // on both sides of the limit to catch a changed comparison.
  const SCase cases[] = {{0.9985f, 1, 0.95f}, {0.9985f, 0, 0.0f}, {0.999f, 0, 0.999f}, {1.0f, 1, 1.0f}};
  for (const char* file : {FIGHTER, BIPLANE})
  {
    TVK::CAeroplane* aeroplane = aeroplaneOf(file);
    ASSERT_NE(aeroplane, nullptr);
    for (const SCase& c : cases)
    {
      SCOPED_TRACE(testing::Message() << file << " " << c.m_fDrawn << " " << int(c.m_Inherited));
      aeroplane->setDrawArgument(1, c.m_fDrawn);
      SAeroplaneFragment made = record(aeroplane, 1);
      made.m_InheritedState = c.m_Inherited;
      const auto found = findAll(run(made), 1);
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0]->getValue(), c.m_fAppended);
      EXPECT_EQ(found[0]->m_uFlags, 2);
    }
  }
}

TEST_F(PlaneExteriorShapeTest, ACacheStillAtMinusOneAppendsNothingAndZeroAppendsZero)
{
  TVK::CAeroplane* aeroplane = aeroplaneOf(FIGHTER);
  ASSERT_NE(aeroplane, nullptr);
  SAeroplaneFragment made = record(aeroplane, 1);
  // Two caches are set to -1 and two to 0. Zero is a real value: a check for values above 0 would
  // wrongly drop 22011 and 13124 along with 22001 and 12603.
  made.m_ArgCaches[SAeroplaneFragment::PARTS_CACHE + 0] = -1.0;
  made.m_ArgCaches[SAeroplaneFragment::PARTS_CACHE + 1] = 0.0;
  made.m_ArgCaches[SAeroplaneFragment::RANGE_CACHE + 3] = -1.0;
  made.m_ArgCaches[SAeroplaneFragment::groupCache(2, 4)] = 0.0;
  const CList& list = run(made);
  EXPECT_TRUE(findAll(list, 22001).empty());
  EXPECT_TRUE(findAll(list, 12603).empty());
  for (std::int32_t id : {22011, 13124})
  {
    const auto found = findAll(list, id);
    ASSERT_EQ(found.size(), 1u) << id;
    EXPECT_EQ(found[0]->getValue(), 0.0f);
    EXPECT_EQ(found[0]->m_uFlags, 9);
  }
  // Exactly the two caches at -1 are missing; the two at 0 still count towards the size.
  EXPECT_EQ(list.size(), 1457 - 2);
}

TEST_F(PlaneExteriorShapeTest, ADamagedBladeShowsNoBlurWhileThePhaseIsStillDrawn)
{
  for (const char* file : {FIGHTER, BIPLANE})
  {
    SCOPED_TRACE(file);
    // Draw arguments start at 0 here instead of 0.5, because a blade argument above 0 counts as
    // damage and would hide the blur in both cases.
    TVK::CAeroplane* aeroplane = aeroplaneOf(file, 0.0f);
    ASSERT_NE(aeroplane, nullptr);
    // The airscrew turns well above its full blur.
    TVK::CAirscrew* airscrew = aeroplane->getPointerToEngine(1)->getPointerToAirscrew();
    ASSERT_NE(airscrew, nullptr);
    airscrew->simulate(1400.0, 0.0, 0.0, 0.0, 0.02);
    // Even 0.002 takes the blur from 1 straight to 0, so any fading with the amount of damage
    // would fail here. Each pass builds a new record, so no blur carries over from the one before.
    for (float blade : {0.0f, 0.002f})
    {
      aeroplane->setDrawArgument(15101, blade);
      SAeroplaneFragment made = record(aeroplane, 1);
      giveEngine(made, 0);
      const CList& list = run(made);
      const auto phase = findAll(list, 14130);
      const auto blur = findAll(list, 14134);
      ASSERT_EQ(phase.size(), 1u);
      ASSERT_EQ(blur.size(), 1u);
      EXPECT_EQ(phase[0]->m_uFlags, 0x80);
      EXPECT_EQ(blur[0]->getValue(), blade > 0.0f ? 0.0f : 1.0f);
      // The blur is also kept in the record, and it must be the same value as the one appended.
      EXPECT_EQ(made.m_Engines[0].m_fPropellerBlur, blur[0]->getValue());
    }
  }
}

TEST_F(PlaneExteriorShapeTest, AnOverrideIsWrittenToTheFlightModelAndAppendedAsStored)
{
  for (const char* file : {FIGHTER, BIPLANE})
  {
    SCOPED_TRACE(file);
    TVK::CAeroplane* aeroplane = aeroplaneOf(file);
    ASSERT_NE(aeroplane, nullptr);
    SAeroplaneFragment made = record(aeroplane, 1);
    // 12345 lies within the ids that aeroplaneOf() filled with 0.5, so reading 0.25 back from the
    // flight model proves that the run wrote it there.
    made.m_Overrides[12345] = 0.25f;
    // Beyond the flight model's ids: refused there, appended as stored.
    made.m_Overrides[63401] = 0.75f;
    const CList& list = run(made);
    ASSERT_GE(list.size(), 2);
    EXPECT_EQ(aeroplane->getDrawArgument(12345), 0.25f);
    // Overrides close the list in ascending order of id, after everything the branch appends. The
    // size check above keeps these two indexes in range.
    const SAnimationVal& first = list[list.size() - 2];
    const SAnimationVal& last = list[list.size() - 1];
    EXPECT_EQ(first.m_iId, 12345);
    EXPECT_EQ(first.getValue(), 0.25f);
    EXPECT_EQ(first.m_uFlags, 2);
    EXPECT_EQ(last.m_iId, 63401);
    EXPECT_EQ(last.getValue(), 0.75f);
    EXPECT_EQ(last.m_uFlags, 2);
  }
}

TEST_F(PlaneExteriorShapeTest, EffectRecordsComeFirstAndAPipelineKeyBeyondTheListIdsIsSkipped)
{
  TVK::CAeroplane* aeroplane = aeroplaneOf(FIGHTER);
  ASSERT_NE(aeroplane, nullptr);
  SAeroplaneFragment made = record(aeroplane, 1);
  made.m_OilRadiators[0] = {1, 50610, 0.25};
  made.m_WaterRadiators[1] = {1, 50650, 0.5};
  made.m_FuelTanks[2].m_iFirstArgument = 50600;
  made.m_FuelTanks[2].m_iSecondArgument = 50601;
  made.m_FuelTanks[2].m_dFire = 0.75;
  made.m_FuelTanks[2].m_dLeak = 0.125;
  // Of the three keys just 50700 is appended. -5 and 0x10000 are skipped without adding an entry,
  // which the total at the end confirms.
  made.m_PipelineEffects[-5] = 0.5;
  made.m_PipelineEffects[50700] = 0.5;
  made.m_PipelineEffects[0x10000] = 0.5;
  const CList& list = run(made);
  // Entry 10 opens the list, then come oil radiator, water radiator, fuel tank and pipeline. The
  // tank's second argument takes the fire and comes before the first, which takes the leak: 50601
  // has 0.75, 50600 has 0.125.
  const std::pair<std::int32_t, float> expected[] = {{10, 1.0f},      {50610, 0.25f}, {50650, 0.5f},
                                                     {50601, 0.75f}, {50600, 0.125f}, {50700, 0.5f}};
  ASSERT_GE(list.size(), 6);
  for (int i = 0; i < 6; ++i)
  {
    EXPECT_EQ(list[i].m_iId, expected[i].first);
    EXPECT_EQ(list[i].getValue(), expected[i].second);
    EXPECT_EQ(list[i].m_uFlags, 0);
  }
  // Entry 10 already belongs to the 1457, so the effects add five: two radiators, two for the tank
  // and one pipeline.
  EXPECT_EQ(list.size(), 1457 + 5);
}

TEST_F(PlaneExteriorShapeTest, TheWW1StepsFollowThePlaneType)
{
  TVK::CAeroplane* aeroplane = aeroplaneOf(BIPLANE);
  ASSERT_NE(aeroplane, nullptr);
  SAeroplaneFragment made = record(aeroplane, 38);
  const CList& list = run(made);
  // The control surfaces: seven groups of seven.
  int at = indexOf(list, 10210);
  ASSERT_GE(at, 0);
  for (int j = 0; j < 7; ++j)
    for (int i = 0; i < 7; ++i, ++at)
    {
      EXPECT_EQ(list[at].m_iId, 10210 + 10 * j + i);
      EXPECT_EQ(list[at].m_uFlags, i < 4 ? 2 : 3);
    }
  // The seven groups end at 10210 + 60 + 6 = 10276, so a total of 49 leaves no room for further or
  // repeated ids in the range.
  EXPECT_EQ(countIn(list, 10210, 10276), 49);
  // The wings: 200 from 11100, without 11105..11109.
  at = indexOf(list, 11100);
  ASSERT_GE(at, 0);
  static constexpr std::uint16_t WING_FLAGS[5] = {2, 3, 3, 3, 2};
  // Forty groups of five, from 11100 to 11494. The index moves on with each entry, so the 11611
  // checked afterwards must follow the last wing entry directly.
  for (int m = 0; m < 40; ++m)
    for (int i = 0; i < 5; ++i, ++at)
    {
      EXPECT_EQ(list[at].m_iId, 11100 + 10 * m + i);
      EXPECT_EQ(list[at].m_uFlags, WING_FLAGS[i]);
    }
  EXPECT_EQ(list[at].m_iId, 11611);
  // These two do appear, but outside the wing run checked above, which goes from 11104 straight to
  // 11110.
  for (std::int32_t id : {11108, 11109})
  {
    const auto found = findAll(list, id);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->m_uFlags, 3);
  }
  EXPECT_TRUE(findAll(list, 11105).empty());
  EXPECT_EQ(findAll(list, 12400).size(), 1u);
  EXPECT_TRUE(findAll(list, 12401).empty());

  // The next run reuses m_List, so list and type83 name the same container from here on; checks on
  // type 38 have to stay above. Type 83 trades 12400 for ids of its own.
  made = record(aeroplane, 83);
  const CList& type83 = run(made);
  EXPECT_TRUE(findAll(type83, 12400).empty());
  for (std::int32_t id : {12401, 12402, 12453, 12456, 13411, 13420, 13431})
    EXPECT_EQ(findAll(type83, id).size(), 1u) << id;
}

TEST_F(PlaneExteriorShapeTest, TheWW1TailArgumentsByType)
{
  TVK::CAeroplane* aeroplane = aeroplaneOf(BIPLANE);
  ASSERT_NE(aeroplane, nullptr);
  struct SCase
  {
    std::uint32_t m_uType;
    float m_fDrawn;
    std::int32_t m_iId;
    int m_iCount;
    float m_fValue;
  };
  // Type 38 inverts the drawn value, 0.2 to 0.8, while types 46 and 47 reach the ends earlier, at
  // 0.25 and 0.75. For 13321, type 79 follows argument 12400 and falls to 0.335 at 1.0, where type
  // 38 stays at 0.5.
  const SCase cases[] = {
    {46, 0.25f, 12400, 1, 1.0f}, {47, 0.75f, 12400, 1, 0.0f},  {73, 0.5f, 12400, 1, 0.5f},
    {76, 0.2f, 12400, 0, 0.0f},  {82, 0.8f, 12400, 0, 0.0f},   {38, 0.2f, 12400, 1, 0.8f},
    {79, 0.5f, 13321, 1, 0.5f},  {79, 1.0f, 13321, 1, 0.335f}, {38, 1.0f, 13321, 1, 0.5f},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.m_uType << " " << c.m_fDrawn << " " << c.m_iId);
    // The cases share one flight model, so each must set 12400 again or it would see the value of
    // the case before.
    aeroplane->setDrawArgument(12400, c.m_fDrawn);
    SAeroplaneFragment made = record(aeroplane, c.m_uType);
    const auto found = findAll(run(made), c.m_iId);
    ASSERT_EQ(int(found.size()), c.m_iCount);
    // A count of 0 means the type appends nothing, so there is no entry to read and the value in
    // the table is unused.
    if (c.m_iCount)
    {
      EXPECT_FLOAT_EQ(found[0]->getValue(), c.m_fValue);
      EXPECT_EQ(found[0]->m_uFlags, 9);
    }
  }
}

TEST_F(PlaneExteriorShapeTest, TheWW1Type77TakesItsGearCacheAtZeroAndItsDoor)
{
  TVK::CAeroplane* aeroplane = aeroplaneOf(BIPLANE);
  ASSERT_NE(aeroplane, nullptr);
  SAeroplaneFragment made = record(aeroplane, 77);
  // Slots 0 and 1 of the range caches belong to 12600 and 12601. The 0 must still be appended and
  // the -1 must not, the same rule as in the WWII branch.
  made.m_ArgCaches[SAeroplaneFragment::RANGE_CACHE + 0] = 0.0;
  made.m_ArgCaches[SAeroplaneFragment::RANGE_CACHE + 1] = -1.0;
  made.m_BombDoors[1] = 0.625;
  const CList& list = run(made);
  const auto zero = findAll(list, 12600);
  ASSERT_EQ(zero.size(), 1u);
  EXPECT_EQ(zero[0]->getValue(), 0.0f);
  EXPECT_EQ(zero[0]->m_uFlags, 9);
  EXPECT_TRUE(findAll(list, 12601).empty());
  // The cached gear part comes just before its drawn one.
  const int at = indexOf(list, 12612);
  ASSERT_GE(at, 0);
  EXPECT_EQ(list[at + 1].m_iId, 12662);
  const auto door = findAll(list, 22010);
  ASSERT_EQ(door.size(), 1u);
  EXPECT_EQ(door[0]->getValue(), 0.625f);
  EXPECT_EQ(door[0]->m_uFlags, 3);
  // Any other type: neither.
  made = record(aeroplane, 38);
  EXPECT_TRUE(findAll(run(made), 22010).empty());
}

TEST_F(PlaneExteriorShapeTest, TheDispatcherNeedsAListAndAFlightModel)
{
  TVK::CAeroplane* aeroplane = aeroplaneOf(FIGHTER);
  ASSERT_NE(aeroplane, nullptr);
  SAeroplaneFragment made = record(aeroplane, 1);
  made.m_pOutput = nullptr;
  // Called directly because run() reads m_List, which this record does not write to. The second
  // record has a list but no flight model, and that list must stay empty.
  CPlane::exteriorShapeAnimation(made);
  made = record(nullptr, 1);
  EXPECT_TRUE(run(made).empty());
  const auto reports = TVK::CDebugInfo::getReports();
  ASSERT_EQ(reports.size(), 2u);
  for (const auto& report : reports)
  {
    EXPECT_EQ(report.m_iLevel, 2);
    EXPECT_EQ(report.m_sMethod, "SimulationSystem::CPlane::exteriorShapeAnimation");
    EXPECT_EQ(report.m_sText, "ASSERTE!");
  }
}

TEST_F(PlaneExteriorShapeTest, AnUnsetContentTypeIsReportedOnceAndAppendsNothing)
{
  // The bundled fighter's data with its era left unset, as type 1 of a table of its own.
  std::ifstream in(m_Source / "FlightModels/fighter_a.txt");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t at = text.find("ContentType = 1\n");
  // Without the line to replace, the file would keep its era and the test would check the wrong
  // thing, so it stops here. The 16 below is the length of that line with its line break.
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 16, "ContentType = 0\n");
  fs::create_directories(m_Root / "Types");
  write("Types/t1.txt", text);
  write("Types/PlaneTypes.txt", "PlaneType = \"t1\", 1, \"t1.txt\"\n");
  ASSERT_EQ(TVK::CAeroplane::loadPlaneTypes((m_Root / "Types/PlaneTypes.txt").string().c_str()), 1);
  TVK::CAeroplane* aeroplane = aeroplaneOf(plane("class_name = CPlane\nplane_class = \"t1\"\n"));
  ASSERT_NE(aeroplane, nullptr);
  ASSERT_EQ(m_pPlane->getContentType(), 0);
  // A record built as a fragment builds it, without the aircraft object.
  for (std::uint32_t type : {1u, 38u})
  {
    SAeroplaneFragment made = record(aeroplane, type);
    EXPECT_TRUE(run(made).empty()) << type;
    const auto reports = TVK::CDebugInfo::getReports();
    ASSERT_EQ(reports.size(), 1u) << type;
    EXPECT_EQ(reports[0].m_iLevel, 9);
    EXPECT_EQ(reports[0].m_sMethod, "SimulationSystem::CPlane::exteriorShapeAnimation");
    EXPECT_EQ(reports[0].m_sText, "The content type is not initialized!");
    // The reports add up, so they are cleared before the next type, which again expects exactly
    // one.
    TVK::CDebugInfo::clearReports();
  }
}

TEST_F(PlaneExteriorShapeTest, AFragmentRecordAppendsWhatTheAircraftsOwnRecordDoes)
{
  for (const char* file : {FIGHTER, BIPLANE})
  {
    SCOPED_TRACE(file);
    TVK::CAeroplane* aeroplane = aeroplaneOf(file);
    ASSERT_NE(aeroplane, nullptr);
    m_pPlane->setStartMode(2);
    m_pPlane->setPosition(0.0, 0.0, 0.0);
    m_pPlane->setAnimationArg(12345, 0.25f);
    // The update builds the aircraft's own animation list, which is read from the write state
    // next. The override has to be set before it to be part of both lists.
    m_pPlane->CPhysicsBody::update(0.02);
    const CList& own = m_pPlane->getWriteState()->m_Animation;
    // The fragment's record: the aircraft's values, no aircraft object.
    SAeroplaneFragment made = m_pPlane->getFragmentState();
    made.m_pOutput = &m_List;
    const CList& fragment = run(made);
    // Keeps the comparison from passing on an empty or very short list.
    ASSERT_GT(fragment.size(), 600);
    // The aircraft's list holds more than the exterior shape, so the comparison starts at its
    // entry 10, the first one the shape appends. The bounds check after it keeps the loop inside
    // the list.
    const int first = indexOf(own, 10);
    ASSERT_GE(first, 0);
    ASSERT_LE(first + int(fragment.size()), int(own.size()));
    for (int i = 0; i < int(fragment.size()); ++i)
    {
      // A wrong id means the lists have slipped against each other, so the loop stops there; a
      // wrong value or flag is reported and the loop goes on.
      ASSERT_EQ(own[first + i].m_iId, fragment[i].m_iId) << i;
      EXPECT_EQ(own[first + i].getValue(), fragment[i].getValue()) << fragment[i].m_iId;
      EXPECT_EQ(own[first + i].m_uFlags, fragment[i].m_uFlags) << fragment[i].m_iId;
    }
    EXPECT_EQ(fragment[fragment.size() - 1].m_iId, 12345);
  }
}
} // namespace
