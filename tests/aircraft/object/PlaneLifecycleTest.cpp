// The aircraft object's construction, release and destruction, its class name and block lookup,
// and the small overrides.
#include "PlaneWorld.h"

#include "interfaces/flightmodel/Pilot.h"
#include "interfaces/flightmodel/Randomizer.h"
#include "objects/CommandMonitor.h"

#include <cmath>
#include <numbers>

using namespace PlaneTest;

namespace
{
using PlaneLifecycleTest = PlaneWorldTest;

// The aircraft is made from configuration text but initTVK() is not called, so the flight model
// and the pilot must still be null while every other default is already in place. The count is
// compared with the number taken at the start, so aircraft that already existed do not disturb the
// check.
TEST_F(PlaneLifecycleTest, ConstructionGivesTheSharedDefaultsAndCountsTheAircraft)
{
  CPlane* made = plane(fighter());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(TVK::g_nNumPlanes, m_iPlanesAtStart + 1);
  EXPECT_EQ(made->getObjName(), "CPlane");
  EXPECT_EQ(std::string(made->getName()), "CPlane_" + std::to_string(made->getId()));
  EXPECT_EQ(made->getGameObjectType(), GOT_PLANE);
  EXPECT_EQ(made->getAeroplane(), nullptr);
  EXPECT_EQ(made->getPilot(), nullptr);
  EXPECT_TRUE(made->isDeleteAfterDeath());
  EXPECT_EQ(made->getExplosionTime(), -1.0);
  EXPECT_EQ(made->getEmergencyLife(), -1.0);
  EXPECT_EQ(made->getStartMode(), 0);
  EXPECT_FALSE(made->isAutopilotAllowed());
  // The damage interface is the aircraft itself seen through its CDamage base, not a separate
  // object with a lifetime of its own.
  EXPECT_EQ(made->getDamage(), static_cast<CDamage*>(made));

  // Guns start enabled but bound to nothing. Index 0 is a valid slot, so -1 has to stand for
  // "none".
  for (int gun = 0; gun < CPlane::MAX_GUNS; ++gun)
  {
    const SPlaneGun& record = made->getGun(gun);
    EXPECT_EQ(record.m_bEnabled, 1);
    EXPECT_EQ(record.m_iCarriage, -1);
    EXPECT_EQ(record.m_iItem, -1);
    EXPECT_EQ(record.m_iBelt, -1);
    EXPECT_EQ(record.m_dTimer, -1.0);
  }
  for (int holder = 0; holder < CPlane::MAX_BOMB_HOLDERS; ++holder)
  {
    const SBombHolder& record = made->getBombHolder(holder);
    // ASSERT rather than EXPECT inside the inner loops: the first wrong entry ends the test
    // instead of printing a failure for each element.
    for (std::int32_t blocking : record.m_BlockHolders)
      ASSERT_EQ(blocking, -1);
    EXPECT_EQ(record.m_iBombDoor, -1);
    // The attach index starts at 0, unlike the door index beside it, which starts at -1.
    EXPECT_EQ(record.m_iAttachIdx, 0);
    EXPECT_EQ(record.m_pObject, nullptr);
  }
  for (int payload = 0; payload < CPlane::MAX_PAYLOADS; ++payload)
  {
    const SAmmunitionRecord& record = made->getAmmunition(payload);
    EXPECT_TRUE(record.m_sName.empty());
    for (std::int32_t gun : record.m_Guns)
      ASSERT_EQ(gun, -1);
    for (std::int32_t bomb : record.m_Bombs)
      ASSERT_EQ(bomb, -1);
  }
  for (int wheel = 0; wheel < CPlane::MAX_WHEELS; ++wheel)
  {
    EXPECT_DOUBLE_EQ(made->getWheel(wheel).m_dFullTurn, 2.0 * std::numbers::pi);
    EXPECT_DOUBLE_EQ(made->getWheel(wheel).m_dContactTimer, 0.2);
    // The second probe exists for each wheel straight after construction, before any flight model
    // is there.
    EXPECT_NE(made->getWheel(wheel).m_pProbes[1], nullptr);
  }
  const IEAC_controllersBank& bank = made->getControllersBank();
  EXPECT_EQ(bank.m_iEngines, 0);
  EXPECT_EQ(bank.m_bAllEngines, 1);
  EXPECT_EQ(bank.m_bManual, 1);
  EXPECT_EQ(bank.m_bInitialised, 0);
  // One sum checks three flags at once: as each is 0 or 1, a total of 0 means that none of them is
  // set.
  EXPECT_EQ(bank.m_bLimitsDirty + bank.m_bReSync + bank.m_bResetPending, 0);
  for (const SInputAxisSet& set : bank.m_Sets)
  {
    EXPECT_EQ(set.m_bSelected, 0);
    for (const SInputAxisSlot& slot : set.m_Axes)
    {
      const SInputAxisData& axis = slot.m_Data;
      EXPECT_EQ(slot.m_bInitialised, 0);
      // An unbound axis already has the usable range 0 to 1. What marks it as unbound is the axis
      // index -1 and the null controller.
      EXPECT_EQ(axis.m_dMin, 0.0);
      EXPECT_EQ(axis.m_dMax, 1.0);
      EXPECT_EQ(axis.m_dRate, 0.0);
      EXPECT_EQ(axis.m_Engine, 0);
      EXPECT_EQ(axis.m_iAxis, -1);
      EXPECT_EQ(axis.m_iControl, 349);
      EXPECT_EQ(axis.m_pController, nullptr);
      EXPECT_EQ(axis.m_pLocker, nullptr);
      EXPECT_EQ(axis.m_LockerData.m_dDifference, 2.0);
    }
  }
  // Indexed by engine below, so the table needs an entry for each engine slot: raising MAX_ENGINES
  // above 4 means extending it too.
  const float offsets[] = {0.0f, 0.1f, 0.2f, 0.3f};
  for (int engine = 0; engine < CPlane::MAX_ENGINES; ++engine)
  {
    const SEngineAngles& angles = made->getEngineAngles(engine);
    EXPECT_EQ(angles.m_fFirst, 120.0f);
    EXPECT_EQ(angles.m_fSecond, 10.0f);
    EXPECT_EQ(angles.m_fThird, 70.0f);
    // The offset grows by 0.1 per engine. The comparison allows a few units of rounding, since 3
    // times 0.1 in float need not equal the literal 0.3f.
    EXPECT_FLOAT_EQ(angles.m_fOffset, offsets[engine]);
  }
}

TEST_F(PlaneLifecycleTest, TheExteriorRecordStartsWithEmptyCachesAndCopiesEveryMember)
{
  CPlane* made = plane(fighter());
  ASSERT_NE(made, nullptr);
  const SAeroplaneFragment& state = made->getFragmentState();
  // 0.0 could be a real argument value, so an empty cache holds -1.0 instead.
  for (double cache : state.m_ArgCaches)
    ASSERT_EQ(cache, -1.0);
  for (const auto& siren : state.m_Sirens)
  {
    // The phase is drawn at random, so only its range can be checked here; both ends are allowed.
    EXPECT_GE(siren.m_dPhase, 0.0);
    EXPECT_LE(siren.m_dPhase, 1.0);
  }
  for (const auto& engine : state.m_Engines)
    EXPECT_EQ(engine.m_dBlurTimer, -1.0);
  for (const auto& tank : state.m_FuelTanks)
  {
    EXPECT_EQ(tank.m_iFirstArgument, -1);
    EXPECT_EQ(tank.m_iSecondArgument, -1);
  }

  // Both objects exist before the copy, so "copy = source" runs the assignment operator and not
  // the copy constructor. The values set on the source cover both maps, a plain array, a nested
  // engine record and a scalar.
  SAeroplaneFragment copy;
  SAeroplaneFragment source;
  source.m_Overrides[22011] = 0.5f;
  source.m_PipelineEffects[3] = 0.25;
  source.m_ArgCaches[219] = 0.75;
  source.m_Engines[2].m_dFire = 0.5;
  source.m_uPlaneType = 27;
  copy = source;
  EXPECT_EQ(copy.m_Overrides, source.m_Overrides);
  EXPECT_EQ(copy.m_PipelineEffects, source.m_PipelineEffects);
  EXPECT_EQ(copy.m_ArgCaches[219], 0.75);
  EXPECT_EQ(copy.m_Engines[2].m_dFire, 0.5);
  EXPECT_EQ(copy.m_uPlaneType, 27u);
}

TEST_F(PlaneLifecycleTest, SirenPhasesFollowTheSeededStreamAndStayWithinOne)
{
  TVK::CRandomizer* random = TVK::CRandomizer::instance();
  // The seeds include values near the top of the 32-bit range, where a signed conversion in the
  // draw could push a phase below 0.
  for (std::uint32_t seed : {1u, 77u, 0xFFFFFFFFu, 0x7FFF0000u})
  {
    random->seed(seed);
    const double first = drawSirenPhase();
    // Seeding again with the same value must repeat the same phase, so the draw may depend on
    // nothing but this shared random stream.
    random->seed(seed);
    EXPECT_EQ(drawSirenPhase(), first);
    for (int i = 0; i < 2000; ++i)
    {
      const double phase = drawSirenPhase();
      ASSERT_GE(phase, 0.0);
      ASSERT_LE(phase, 1.0);
    }
  }
}

TEST_F(PlaneLifecycleTest, EngageableFollowsTheMissionType)
{
  struct SCase
  {
    const char* m_sMission;
    bool m_bEngageable;
  };
  // The case without a mission has to come first: a mission that was opened is not closed between
  // the cases, so it would still apply to a later null entry.
  for (const SCase& c : {SCase{nullptr, false}, SCase{"Multiplayer/Cooperative/example.mission", false},
                         SCase{"Multiplayer/Dogfight/example.mission", true}})
  {
    SCOPED_TRACE(c.m_sMission ? c.m_sMission : "none");
    if (c.m_sMission)
      openMission(c.m_sMission);
    CPlane* made = plane(fighter());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getSpecialFlag(), c.m_bEngageable);
    // The mission only gives the starting value; the setter can turn it either way afterwards.
    made->setSpecialFlag(!c.m_bEngageable);
    EXPECT_EQ(made->getSpecialFlag(), !c.m_bEngageable);
  }
}

TEST_F(PlaneLifecycleTest, ASecondReleaseFreesNothingAndRemovalGivesTheCountBack)
{
  CPlane* made = plane(fighter());
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->initTVK());
  ASSERT_NE(made->getAeroplane(), nullptr);
  // Release drops everything the aircraft got from initTVK() but leaves the object itself alive,
  // so its getters can still be called.
  EXPECT_TRUE(made->deinit());
  EXPECT_EQ(made->getAeroplane(), nullptr);
  EXPECT_EQ(made->getPilot(), nullptr);
  EXPECT_EQ(made->getBody(), nullptr);
  EXPECT_FALSE(made->hasTerrain());
  EXPECT_EQ(made->getSnowTrail(), nullptr);
  EXPECT_EQ(made->getFlareStore(), nullptr);
  // With nothing left to free, a repeated release still returns success.
  EXPECT_TRUE(made->deinit());
  // The count belongs to the object's lifetime, not to its flight model: two releases leave it
  // unchanged, and it falls only once the object is removed from the world.
  EXPECT_EQ(TVK::g_nNumPlanes, m_iPlanesAtStart + 1);
  EXPECT_TRUE(m_World.removeObject(made));
  m_World.removeAllObjects();
  EXPECT_EQ(TVK::g_nNumPlanes, m_iPlanesAtStart);
}

TEST_F(PlaneLifecycleTest, AMissingPlaneClassGivesUnknownWithOneReportPerCall)
{
  // This configuration has no plane_class entry, which is what getClassName() looks for.
  CPlane* made = plane("class_name = CPlane\n");
  ASSERT_NE(made, nullptr);
  // Reports from construction are dropped here, so that those counted below come from
  // getClassName() alone.
  takeReports();
  // The failure is not remembered: each call looks again, returns "unknown" and adds one report of
  // its own.
  for (int call = 0; call < 2; ++call)
  {
    EXPECT_STREQ(made->getClassName(), "unknown");
    const auto reports = takeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, 28);
    EXPECT_EQ(reports[0].second, "Error reading \"plane_class\" in CFG-file!");
  }
  CPlane* named = plane(fighter());
  ASSERT_NE(named, nullptr);
  EXPECT_STREQ(named->getClassName(), "fighter_a");
  EXPECT_TRUE(takeReports().empty());
}

TEST_F(PlaneLifecycleTest, BlockLookupFindsExactlyOneBlock)
{
  struct SCase
  {
    const char* m_sBody;
    bool m_bFound;
    int m_iReports;
  };
  // No block gives null silently, one block is found, and two give null with a report. The third
  // case also shows that names are matched without regard to case, since [COCKPIT] and [cockpit]
  // count as two of the same block.
  const SCase cases[] = {
    {"", false, 0},
    {"[COCKPIT]\nToggle = 1, \"a\", 2, \"b\", 0\n[end]\n", true, 0},
    {"[COCKPIT]\n[end]\n[cockpit]\n[end]\n", false, 1},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sBody);
    // The name is taken before plane() makes the file, because the expected report quotes it.
    const std::string file = fileName(m_iFiles);
    CPlane* made = plane(fighter(c.m_sBody));
    ASSERT_NE(made, nullptr);
    takeReports();
    CFGREADER* block = made->getPointerToBlock("COCKPIT");
    EXPECT_EQ(block != nullptr, c.m_bFound);
    const auto reports = takeReports();
    ASSERT_EQ(int(reports.size()), c.m_iReports);
    if (c.m_iReports)
    {
      EXPECT_EQ(reports[0].first, 17);
      EXPECT_EQ(reports[0].second, "File name:\n\"LuaScripts/WorldObjects/Planes/" + file + "\"\n\nFound 2 Blocks [COCKPIT]!");
    }
  }
  // Without a configuration at all.
  CPlane bare(1 << 10, 0, &m_World);
  // A null configuration is reported, unlike a configuration that merely lacks the block.
  EXPECT_EQ(bare.getPointerToBlock("COCKPIT"), nullptr);
  const auto reports = takeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].first, 16);
  EXPECT_EQ(reports[0].second, "The pointer to the Config file is NULL!");
}

TEST_F(PlaneLifecycleTest, SignedAngleIsNegativeForAPositiveTripleProduct)
{
  struct SCase
  {
    Vec3f m_A, m_B, m_Axis;
    double m_dAngle;
  };
  const double half = std::numbers::pi / 2.0;
  // The sign is the reverse of (A x B) . Axis. For A = x and B = y the cross product is +z, so
  // axis +z gives a product of 1 and the angle -pi/2, while axis -z gives +pi/2. When the product
  // is 0 the result is 0 too, even for perpendicular vectors with the axis in their plane and for
  // opposite vectors, whose plain angle is pi.
  const SCase cases[] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, -half},
    {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, half},
    {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}, 0.0},
    {{1, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0.0},
    {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, 0.0},
  };
  for (const SCase& c : cases)
    EXPECT_NEAR(signedAngleBetweenVectors(c.m_A, c.m_B, c.m_Axis), c.m_dAngle, 1e-6);
}

TEST_F(PlaneLifecycleTest, MaintenanceMaskZeroIsReturnedAsItCame)
{
  CPlane* made = plane(fighter());
  ASSERT_NE(made, nullptr);
  struct SCase
  {
    std::uint32_t m_uMask, m_uFiltered;
  };
  // Without rearming in progress the rearm bits go; the rest stays.
  for (const SCase& c : {SCase{0u, 0u}, SCase{0xFFFu, 0x0FFu}, SCase{0xF0Fu, 0x00Fu}, SCase{0x0F0u, 0x0F0u}})
  {
    // Bits 8 to 11 are removed, so 0xF0F becomes 0x00F. The filter changes only the returned
    // value: the request is stored unfiltered, as the next check shows.
    EXPECT_EQ(made->filterMaintenance(c.m_uMask), c.m_uFiltered);
    EXPECT_EQ(made->getRequestedMaintenance(), c.m_uMask);
  }
}

TEST_F(PlaneLifecycleTest, MissionAnglesAndOxygenRates)
{
  CPlane* made = plane(fighter());
  ASSERT_NE(made, nullptr);
  made->setMissionAngles(10.0f, -20.0f, 30.0f);
  // Exact comparison is right here, since the angles come back as they were given, without a unit
  // conversion.
  EXPECT_EQ(made->getMissionAngles()[0], 10.0f);
  EXPECT_EQ(made->getMissionAngles()[1], -20.0f);
  EXPECT_EQ(made->getMissionAngles()[2], 30.0f);
  // The float nearest to 1/60.
  EXPECT_EQ(made->getPoisoningRate(), 0.016666668f);
  EXPECT_EQ(made->getRecoveryRate(), 0.016666668f);
  // A type other than 71 has no cabin oxygen.
  ASSERT_TRUE(made->initTVK());
  EXPECT_EQ(made->getCabinOxygen(), 0.0f);
}
} // namespace
