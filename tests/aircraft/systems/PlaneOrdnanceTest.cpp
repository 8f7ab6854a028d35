// Ordnance holders over the world's factory: the payload made in the first step, doors, the push
// off the rack into free flight, and the releases of salvos, series and blocked holders.
#include "aircraft/systems/OrdnanceRelease.h"
#include "effects/ordnance/AttachedStores.h"
#include "interfaces/flightmodel/BulletParameters.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Pilot.h"
#include "tests/aircraft/object/PlaneWorld.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string>

using namespace PlaneTest;

namespace
{
constexpr double ORDNANCE_STEP = 0.02;
constexpr const char* SC50 = "LuaScripts/WorldObjects/Bombs/SC50.txt";
constexpr const char* CLUSTER = "LuaScripts/WorldObjects/Bombs/TestCluster.txt";
constexpr const char* VACUUM = "LuaScripts/WorldObjects/Bombs/TestVacuum.txt";

class PlaneOrdnanceTest : public PlaneWorldTest
{
protected:
  // The bundled stores in the catalogue: the mission is loaded again after they are copied.
  void SetUp() override
  {
    PlaneWorldTest::SetUp();
    for (const char* folder : {"Bombs", "Rockets"})
      fs::copy(m_Source / "LuaScripts/WorldObjects" / folder, m_Root / "LuaScripts/WorldObjects" / folder,
               fs::copy_options::recursive);
    write(CLUSTER, "class_name = CClusterBallistics\nobject_name = TestCluster\nMass = 200\n");
    // Without drag a drop is a parabola to check against.
    write(VACUUM, "class_name = CBallistics\nobject_name = TestVacuum\nMass = 50\nR = 0.1\nCx_0 = 0\nCx_max = 0\n"
                  "Cx_1 = 0\nMaxDistance = 20000\nLiveTime = 60\n");
    load();
  }

  // An aircraft of the file or text with its flight model, in level flight at 100 m/s, with the
  // payload variant selected.
  CPlane* flying(CPlane* made, int variant, double roll = 0.0)
  {
    if (!made || !made->initTVK())
      return nullptr;
    const double position[3] = {0.0, 1000.0, 0.0}, angles[3] = {0.0, 0.0, roll}, speed[3] = {100.0, 0.0, 0.0},
                 rotation[3] = {};
    EXPECT_EQ(made->getAeroplane()->setInTheFlight(position, angles, speed, rotation, false), TVK::RESULT_OK);
    made->setPayloadVariant(variant);
    takeReports();
    return made;
  }
  CPlane* bomber(int variant) { return flying(make("bomber_a.txt"), variant); }

  // A fighter with one store of SC50 on holder 0 (site 20) with the holder's further lines.
  CPlane* oneStore(const std::string& holderLines, const char* store = SC50, double roll = 0.0)
  {
    return flying(plane(fighter("[BombHolder 0]\nAttachIdx = 20\n" + holderLines + "[end]\n[attach 20]\n"
                                "position = 0, -1, 0\n[end]\n[Ammunition 0]\nname = \"One\"\nBomb0 = 0, \"" +
                                store + "\"\n[end]\n")),
                  0, roll);
  }

  // Holders 0..count − 1 on sites 20.., each with an SC50 unless listed as empty, on a fighter of
  // the plane class.
  CPlane* racks(const char* planeClass, int count, std::initializer_list<int> empty, const char* store = SC50)
  {
    std::string lines = std::string("plane_class = \"") + planeClass + "\"\n[Ammunition 0]\nname = \"Racks\"\n";
    int slot = 0;
    for (int h = 0; h < count; ++h)
      if (std::find(empty.begin(), empty.end(), h) == empty.end())
        lines += "Bomb" + std::to_string(slot++) + " = " + std::to_string(h) + ", \"" + store + "\"\n";
    lines += "[end]\n";
    for (int h = 0; h < count; ++h)
      lines += "[BombHolder " + std::to_string(h) + "]\nAttachIdx = " + std::to_string(20 + h) + "\n[end]\n[attach " +
               std::to_string(20 + h) + "]\nposition = 0, -1, " + std::to_string(h) + "\n[end]\n";
    return flying(plane("class_name = CPlane\n" + lines + "collisionbody = \"collision/fighter_a.col\"\n"), 0);
  }

  static void steps(CPlane& made, int count)
  {
    for (int i = 0; i < count; ++i)
    {
      made.payloadSimulate(ORDNANCE_STEP);
      made.bombsThrowSimulation(ORDNANCE_STEP);
      made.rocketsLaunchSimulation(ORDNANCE_STEP);
    }
  }

  static bool reported(const std::vector<std::pair<int, std::string>>& reports, const std::string& text)
  {
    for (const auto& report : reports)
      if (report.second == text)
        return true;
    return false;
  }
};

TEST_F(PlaneOrdnanceTest, TheFirstStepHangsTheWholeVariantOnTheAircraft)
{
  CPlane* made = bomber(2);
  ASSERT_NE(made, nullptr);
  made->payloadSimulate(ORDNANCE_STEP);
  for (int h = 0; h < 10; ++h)
  {
    SCOPED_TRACE(h);
    const SBombHolder& holder = made->getBombHolder(h);
    ASSERT_EQ(holder.m_iStatus, BHS_LOADED);
    ASSERT_NE(holder.m_pObject, nullptr);
    EXPECT_EQ(holder.m_iKind, BHK_BOMB);
    EXPECT_EQ(holder.m_pObject->getParentBody(), made);
    EXPECT_EQ(made->getChildren().at(holder.m_pObject).m_iAttachSiteID, 30 + h);
    // Bay stores hide behind their shut doors, the wing racks' do not.
    EXPECT_EQ(holder.m_pObject->isHidden(), h < 8);
    EXPECT_EQ(holder.m_pObject->getAttr().m_CountryID, made->getAttr().m_CountryID);
  }
  EXPECT_FALSE(made->getBombHolder(10).exists());
  // Variant 0 carries nothing.
  CPlane* empty = bomber(0);
  ASSERT_NE(empty, nullptr);
  empty->payloadSimulate(ORDNANCE_STEP);
  for (int h = 0; h < 10; ++h)
    EXPECT_EQ(empty->getBombHolder(h).m_iStatus, BHS_EMPTY) << h;
}

TEST_F(PlaneOrdnanceTest, ThrowBombsStaggersASalvoBehindAHalfOpenDoor)
{
  CPlane* made = bomber(1);
  ASSERT_NE(made, nullptr);
  made->getPilot()->setBombDoorsOpenCommand(true);
  // The front door opens in 2 s: half open after 1 s.
  for (int i = 0; i < 50; ++i)
    made->payloadSimulate(ORDNANCE_STEP);
  ASSERT_NEAR(made->getBombDoors().getDoor(0).m_fPosition, 0.5f, 1e-4f);
  made->getAeroplane()->getPointerToInstruments()->m_iBombsPerSalvo = 4;
  takeReports();
  made->throwBombs(0);
  EXPECT_TRUE(reported(takeReports(), "SThrow 0\n"));
  const float delays[] = {1.0f, 1.2f, 1.4f, 1.6f};
  for (int h = 0; h < 4; ++h)
  {
    EXPECT_EQ(made->getBombHolder(h).m_iStatus, BHS_RELEASED) << h;
    EXPECT_NEAR(made->getBombHolder(h).m_fReleaseDelay, delays[h], 2e-4f) << h;
    EXPECT_EQ(made->getBombHolder(h).m_pObject->getLauncherId(), made->getId()) << h;
  }
  EXPECT_EQ(made->getBombHolder(4).m_iStatus, BHS_LOADED);
  EXPECT_TRUE(made->getOrdnanceRelease().m_SoundTriggers[0]);
}

TEST_F(PlaneOrdnanceTest, AStoreBehindAClosedManualDoorOrAMissingDoorStays)
{
  CPlane* made = bomber(1);
  ASSERT_NE(made, nullptr);
  made->payloadSimulate(ORDNANCE_STEP);
  made->throwBombs(1);
  for (int h = 0; h < 6; ++h)
    EXPECT_EQ(made->getBombHolder(h).m_iStatus, BHS_LOADED) << h;
  CPlane* lone = oneStore("BombDoor = 0\n");
  ASSERT_NE(lone, nullptr);
  lone->payloadSimulate(ORDNANCE_STEP);
  ASSERT_EQ(lone->getBombHolder(0).m_iStatus, BHS_LOADED);
  lone->throwBombs(2);
  lone->releaseHolder(-1, 0.0f, true);
  EXPECT_EQ(lone->getBombHolder(0).m_iStatus, BHS_RELEASED) << "releaseHolder itself asks nothing of doors";
}

TEST_F(PlaneOrdnanceTest, ABlockedHolderJamsItsDoorAndCostsTheSalvoNothing)
{
  // Holder 0 behind a shut manual door, holder 1 behind an automatic door under 0, holder 2 free.
  std::string lines = "BombDoorPeriod0 = 0.5, 1, 0.5, 1\nBombDoorPeriod1 = 0.5, 1, 0.5, 0\n"
                      "[BombHolder 0]\nAttachIdx = 20\nBombDoor = 0\n[end]\n"
                      "[BombHolder 1]\nAttachIdx = 21\nBombDoor = 1\nblockholders = 0, 120, 2\n[end]\n"
                      "[BombHolder 2]\nAttachIdx = 22\n[end]\n[Ammunition 0]\nname = \"Three\"\n";
  for (int k = 0; k < 3; ++k)
    lines += "Bomb" + std::to_string(k) + " = " + std::to_string(k) + ", \"" + SC50 + "\"\n";
  lines += "[end]\n";
  for (int k = 0; k < 3; ++k)
    lines += "[attach " + std::to_string(20 + k) + "]\nposition = 0, -1, " + std::to_string(k) + "\n[end]\n";
  CPlane* made = flying(plane(fighter(lines)), 0);
  ASSERT_NE(made, nullptr);
  // The doors' jam is taken before the holders load: it shows from the second step.
  made->payloadSimulate(ORDNANCE_STEP);
  EXPECT_FALSE(made->getBombDoors().getDoor(1).m_bJammed);
  made->payloadSimulate(ORDNANCE_STEP);
  EXPECT_TRUE(made->isHolderBlocked(1));
  EXPECT_FALSE(made->isHolderBlocked(0));
  EXPECT_FALSE(made->isHolderBlocked(100));
  EXPECT_FALSE(made->isHolderBlocked(-1));
  // The list ends at 120: holder 2's load blocks nothing.
  EXPECT_EQ(made->getBombHolder(1).m_BlockHolders[1], -1);
  EXPECT_TRUE(made->getBombDoors().getDoor(1).m_bJammed);
  // A salvo of one skips 0 (shut manual door) and 1 (blocked) for 2.
  made->throwBombs(2);
  EXPECT_EQ(made->getBombHolder(0).m_iStatus, BHS_LOADED);
  EXPECT_EQ(made->getBombHolder(1).m_iStatus, BHS_LOADED);
  EXPECT_EQ(made->getBombHolder(2).m_iStatus, BHS_RELEASED);
  EXPECT_EQ(made->getBombDoors().getDoor(1).m_iState, BDS_CLOSED);
}

TEST_F(PlaneOrdnanceTest, WithoutPushRangeTheStoreFliesFreeWithTheAircraftsVelocity)
{
  CPlane* made = oneStore("");
  ASSERT_NE(made, nullptr);
  made->payloadSimulate(ORDNANCE_STEP);
  CAttachedObject* store = made->getBombHolder(0).m_pObject;
  ASSERT_NE(store, nullptr);
  made->releaseHolder(0, 0.03f, false);
  // 0.03 s of delay: two steps hanging, free flight in the third.
  made->payloadSimulate(ORDNANCE_STEP);
  made->payloadSimulate(ORDNANCE_STEP);
  EXPECT_EQ(made->getBombHolder(0).m_iStatus, BHS_RELEASED);
  EXPECT_EQ(store->getParentBody(), made);
  made->payloadSimulate(ORDNANCE_STEP);
  EXPECT_EQ(made->getBombHolder(0).m_iStatus, BHS_EMPTY);
  EXPECT_EQ(made->getBombHolder(0).m_pObject, nullptr);
  EXPECT_EQ(store->getParentBody(), nullptr);
  ASSERT_TRUE(store->isInFreeFlight());
  const TVK::CVector3D& own = made->getAeroplane()->getDynamicBody().getSpeed_bcs();
  const Vec3f velocity = store->getVelocity();
  EXPECT_FLOAT_EQ(velocity[0], float(own.x));
  EXPECT_FLOAT_EQ(velocity[1], float(own.y));
  EXPECT_FLOAT_EQ(velocity[2], float(own.z));
  // Free flight is a fall under gravity and a little drag, from the store's second update on.
  store->update(0.5);
  EXPECT_FLOAT_EQ(store->getVelocity()[1], float(own.y));
  store->update(0.5);
  EXPECT_NEAR(store->getVelocity()[1], float(own.y) - 9.80665f * 0.5f, 0.05f);
  // Without unlimited ammunition the holder stays empty.
  steps(*made, 300);
  EXPECT_EQ(made->getBombHolder(0).m_iStatus, BHS_EMPTY);
}

TEST_F(PlaneOrdnanceTest, APushRangeKeepsTheStoreHangingAtGrowingOffsetsFirst)
{
  CPlane* made = oneStore("PushRange = 0, -1, 0\n");
  ASSERT_NE(made, nullptr);
  made->payloadSimulate(ORDNANCE_STEP);
  CAttachedObject* store = made->getBombHolder(0).m_pObject;
  ASSERT_NE(store, nullptr);
  made->releaseHolder(0, 0.0f, false);
  float last = 0.0f;
  int pushing = 0;
  while (made->getBombHolder(0).m_iStatus == BHS_RELEASED && pushing < 200)
  {
    made->payloadSimulate(ORDNANCE_STEP);
    if (made->getBombHolder(0).m_iStatus != BHS_RELEASED)
      break;
    ++pushing;
    const float offset = -store->getAttachPosition()[1];
    EXPECT_GT(offset, last) << pushing;
    // Only the step that completes the push may pass the end of the rack.
    EXPECT_LT(last, 1.0f) << pushing;
    last = offset;
  }
  // Gravity alone pulls it down the rack: 1 m takes about 0.45 s.
  EXPECT_GT(pushing, 10);
  EXPECT_LT(pushing, 40);
  EXPECT_TRUE(store->isInFreeFlight());
  // It leaves with the push speed along the rack added.
  EXPECT_LT(store->getVelocity()[1], float(made->getAeroplane()->getDynamicBody().getSpeed_bcs().y) - 3.0f);
}

TEST_F(PlaneOrdnanceTest, OrdnanceIsAboardWhileAStoreHangsOnAHolder)
{
  CPlane* made = oneStore("PushRange = 0, -1, 0\n");
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(made->hasOrdnanceAboard()) << "an empty holder carries nothing";
  made->payloadSimulate(ORDNANCE_STEP);
  EXPECT_TRUE(made->hasOrdnanceAboard());
  made->releaseHolder(0, 0.0f, false);
  made->payloadSimulate(ORDNANCE_STEP);
  ASSERT_EQ(made->getBombHolder(0).m_iStatus, BHS_RELEASED);
  EXPECT_TRUE(made->hasOrdnanceAboard()) << "still on its rack";
  for (int i = 0; i < 200 && made->getBombHolder(0).m_iStatus == BHS_RELEASED; ++i)
    made->payloadSimulate(ORDNANCE_STEP);
  ASSERT_EQ(made->getBombHolder(0).m_iStatus, BHS_EMPTY);
  EXPECT_FALSE(made->hasOrdnanceAboard());
  // The flight model's instruments may say so on their own.
  made->getAeroplane()->getPointerToCockpitInstruments()->m_bOrdnanceAboard = true;
  EXPECT_TRUE(made->hasOrdnanceAboard());
  // A bomber without a payload.
  CPlane* empty = bomber(0);
  ASSERT_NE(empty, nullptr);
  empty->payloadSimulate(ORDNANCE_STEP);
  EXPECT_FALSE(empty->hasOrdnanceAboard());
}

TEST_F(PlaneOrdnanceTest, HiddenBehindTheShutDoorShownInTheReleaseStep)
{
  CPlane* made = oneStore("BombDoor = 0\nHideAttachedAmmo = true\n");
  ASSERT_NE(made, nullptr);
  made->payloadSimulate(ORDNANCE_STEP);
  CAttachedObject* store = made->getBombHolder(0).m_pObject;
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(store->isHidden());
  made->releaseHolder(0, 1.0f, false);
  made->payloadSimulate(ORDNANCE_STEP);
  EXPECT_FALSE(store->isHidden());
}

TEST_F(PlaneOrdnanceTest, UnlimitedAmmunitionReloadsAfterTheReloadTime)
{
  CPlane* made = oneStore("ReloadTime = 0.5\n");
  ASSERT_NE(made, nullptr);
  made->setUnlimAmmo(true);
  made->payloadSimulate(ORDNANCE_STEP);
  made->releaseHolder(0, 0.0f, false);
  made->payloadSimulate(ORDNANCE_STEP);
  ASSERT_EQ(made->getBombHolder(0).m_iStatus, BHS_EMPTY);
  int waited = 0;
  while (made->getBombHolder(0).m_iStatus == BHS_EMPTY && waited < 100)
  {
    made->payloadSimulate(ORDNANCE_STEP);
    ++waited;
  }
  EXPECT_EQ(made->getBombHolder(0).m_iStatus, BHS_LOADED);
  EXPECT_NEAR(waited * ORDNANCE_STEP, 0.5 + ORDNANCE_STEP, 2.0 * ORDNANCE_STEP);
}

TEST_F(PlaneOrdnanceTest, ACockpitSeriesHandsOutOneEntryPerInterval)
{
  struct SCase
  {
    double m_dInterval;
    int m_iFirstStep;
  };
  for (const SCase& c : {SCase{0.5, 25}, SCase{0.0, 0}})
  {
    SCOPED_TRACE(c.m_dInterval);
    CPlane* made = bomber(2);
    ASSERT_NE(made, nullptr);
    made->getPilot()->setBombDoorsOpenCommand(true);
    made->payloadSimulate(ORDNANCE_STEP);
    TVK::SOrdnanceSeries& series = made->getAeroplane()->getPointerToCockpitInstruments()->getBombSeries();
    series.m_uCount = 6;
    series.m_dInterval = c.m_dInterval;
    for (int e = 0; e < 6; ++e)
      series.m_Holders[e] = e;
    made->bombsThrowSimulation(ORDNANCE_STEP);
    auto released = [made] {
      int count = 0;
      for (int h = 0; h < 6; ++h)
        count += made->getBombHolder(h).m_iStatus != BHS_LOADED;
      return count;
    };
    if (c.m_dInterval == 0.0)
    {
      EXPECT_EQ(released(), 6);
    }
    else
    {
      EXPECT_EQ(released(), 1);
      // The first entry counts from the start of its step: the rest follow 0.5 s apart.
      for (int entry = 2; entry <= 6; ++entry)
      {
        int waited = 0;
        while (released() < entry && waited < 100)
        {
          made->bombsThrowSimulation(ORDNANCE_STEP);
          ++waited;
        }
        EXPECT_GE(waited, 24) << entry;
        EXPECT_LE(waited, 25) << entry;
        EXPECT_EQ(released(), entry) << entry;
      }
    }
    EXPECT_EQ(made->getOrdnanceRelease().m_Bombs.m_iSeriesCount, -1);
    // Closed 0.25 s after the last entry.
    for (int i = 0; i < 13; ++i)
      made->bombsThrowSimulation(ORDNANCE_STEP);
    EXPECT_EQ(made->getOrdnanceRelease().m_Bombs.m_iSeriesCount, 0);
    EXPECT_EQ(series.m_uCount, 0);
    EXPECT_EQ(series.m_iSelected, -1);
  }
}

TEST_F(PlaneOrdnanceTest, AFlightModelDropListEmptiesItsHoldersAndIgnoresOthers)
{
  CPlane* made = bomber(2);
  ASSERT_NE(made, nullptr);
  made->payloadSimulate(ORDNANCE_STEP);
  CAttachedObject* store = made->getBombHolder(8).m_pObject;
  ASSERT_NE(store, nullptr);
  made->getAeroplane()->getOrdnanceControls().detachBombholders({8, 120, -5, 9});
  takeReports();
  made->bombsThrowSimulation(ORDNANCE_STEP);
  EXPECT_EQ(made->getBombHolder(8).m_iStatus, BHS_EMPTY);
  EXPECT_EQ(made->getBombHolder(9).m_iStatus, BHS_EMPTY);
  EXPECT_EQ(made->getBombHolder(7).m_iStatus, BHS_LOADED);
  EXPECT_EQ(store->getStateFlag(), 1);
  EXPECT_FALSE(made->getAeroplane()->isBombholdersShouldBeDetached());
  int assertions = 0;
  for (const auto& report : takeReports())
    assertions += report.second == "ASSERTE!";
  EXPECT_EQ(assertions, 1);
}
TEST_F(PlaneOrdnanceTest, TheImagesReadTheDoorsFromTheirArguments)
{
  CPlane* made = bomber(1);
  ASSERT_NE(made, nullptr);
  made->getPilot()->setBombDoorsOpenCommand(true);
  for (int i = 0; i < 10; ++i)
    made->payloadSimulate(ORDNANCE_STEP);
  float front = -1.0f, rear = -1.0f;
  for (const SAnimationVal& argument : made->getOwnArgs())
  {
    if (argument.m_iId == 22004)
      front = argument.getValue();
    if (argument.m_iId == 22104)
      rear = argument.getValue();
  }
  EXPECT_FLOAT_EQ(front, made->getBombDoors().getDoor(0).m_fPosition);
  EXPECT_GT(front, 0.0f);
  EXPECT_EQ(rear, 0.0f);
  EXPECT_FLOAT_EQ(float(made->getAeroplane()->getOrdnanceControls().getBombDoorPosition(0)), front);
}

TEST_F(PlaneOrdnanceTest, AModifiedType35EmptiesTheRacksOfAnEmptyPrimaryHolder)
{
  ASSERT_EQ(registerFighterTypes({35}), 1);
  for (std::int32_t mods : {0x20, 0x00})
  {
    SCOPED_TRACE(mods);
    CPlane* made = racks("t35", 16, {5});
    ASSERT_NE(made, nullptr);
    made->setWeaponMods(mods);
    made->payloadSimulate(ORDNANCE_STEP);
    made->bombsThrowSimulation(ORDNANCE_STEP);
    for (int h = 0; h < 16; ++h)
    {
      const bool emptied = h == 5 || (mods && (h == 7 || h == 9 || h == 11 || h == 13));
      EXPECT_EQ(made->getBombHolder(h).m_iStatus, emptied ? BHS_EMPTY : BHS_LOADED) << h;
    }
  }
}

TEST_F(PlaneOrdnanceTest, AType64SeriesWaitsWhileTheHolderBeforeStillCarries)
{
  ASSERT_EQ(registerFighterTypes({64}), 1);
  CPlane* made = racks("t64", 4, {});
  ASSERT_NE(made, nullptr);
  made->payloadSimulate(ORDNANCE_STEP);
  TVK::SOrdnanceSeries& series = made->getAeroplane()->getPointerToCockpitInstruments()->getBombSeries();
  series.m_uCount = 2;
  series.m_dInterval = 0.1;
  series.m_Holders[0] = 2;
  series.m_Holders[1] = 1;
  for (int i = 0; i < 30; ++i)
  {
    made->payloadSimulate(ORDNANCE_STEP);
    made->bombsThrowSimulation(ORDNANCE_STEP);
  }
  EXPECT_EQ(made->getBombHolder(2).m_iStatus, BHS_EMPTY);
  EXPECT_EQ(made->getBombHolder(1).m_iStatus, BHS_LOADED);
  EXPECT_EQ(made->getOrdnanceRelease().m_Bombs.m_iSeriesCount, 1);
  // Holder 0 gone, the series goes on.
  made->releaseHolder(0, 0.0f, false);
  for (int i = 0; i < 10; ++i)
  {
    made->payloadSimulate(ORDNANCE_STEP);
    made->bombsThrowSimulation(ORDNANCE_STEP);
  }
  EXPECT_EQ(made->getBombHolder(0).m_iStatus, BHS_EMPTY);
  EXPECT_NE(made->getBombHolder(1).m_iStatus, BHS_LOADED);
}
TEST_F(PlaneOrdnanceTest, RocketsLaunchOnePerSalvoAndLeaveTheRailFasterThanTheAircraft)
{
  CPlane* made = flying(make("fighter_a.txt"), 2);
  ASSERT_NE(made, nullptr);
  made->payloadSimulate(ORDNANCE_STEP);
  for (int h = 2; h < 6; ++h)
  {
    ASSERT_EQ(made->getBombHolder(h).m_iStatus, BHS_LOADED) << h;
    EXPECT_EQ(made->getBombHolder(h).m_iKind, BHK_ROCKET) << h;
  }
  // Bombs are not rockets: a bomb salvo leaves them.
  made->throwBombs(1);
  EXPECT_EQ(made->getBombHolder(2).m_iStatus, BHS_LOADED);
  CAttachedObject* rocket = made->getBombHolder(2).m_pObject;
  takeReports();
  made->launchRockets(0);
  EXPECT_TRUE(reported(takeReports(), "SLaunch 0\n"));
  EXPECT_EQ(made->getBombHolder(2).m_iStatus, BHS_RELEASED);
  EXPECT_EQ(made->getBombHolder(3).m_iStatus, BHS_LOADED);
  // The rocket keeps its own launch sound; the aircraft's third release sound is set.
  EXPECT_TRUE(rocket->hasReleaseSound());
  EXPECT_TRUE(made->getOrdnanceRelease().m_SoundTriggers[2]);
  int steps = 0;
  while (made->getBombHolder(2).m_iStatus == BHS_RELEASED && steps < 100)
  {
    made->payloadSimulate(ORDNANCE_STEP);
    ++steps;
  }
  // Its motor pushes it off the 1 m rail within a few steps.
  EXPECT_LT(steps, 15);
  ASSERT_TRUE(rocket->isInFreeFlight());
  const float leaving = rocket->getVelocity()[0];
  EXPECT_GT(leaving, float(made->getAeroplane()->getDynamicBody().getSpeed_bcs().x) + 5.0f);
  // Its motor burns on in free flight: 3000 N on 6.8 kg add some 40 m/s in 0.1 s.
  EXPECT_TRUE(rocket->isEngineBurning());
  rocket->update(0.1);
  rocket->update(0.1);
  EXPECT_GT(rocket->getVelocity()[0], leaving + 30.0f);
}

TEST_F(PlaneOrdnanceTest, TheFuseSwitchAndTheSpawnsFuseDelayReachTheStores)
{
  CPlane* made = flying(make("fighter_a.txt"), 1);
  ASSERT_NE(made, nullptr);
  made->setBombFuse(2.5f);
  made->payloadSimulate(ORDNANCE_STEP);
  made->payloadSimulate(ORDNANCE_STEP);
  auto* bomb = dynamic_cast<CBallistics*>(made->getBombHolder(0).m_pObject);
  ASSERT_NE(bomb, nullptr);
  EXPECT_TRUE(bomb->getBulletParameters()->m_bFuseEnabled);
  EXPECT_FLOAT_EQ(bomb->getBulletParameters()->m_fHitDelay, 2.5f);
  EXPECT_FLOAT_EQ(bomb->getBulletParameters()->m_fMass, 113.0f);
  ASSERT_EQ(made->getPilot()->switchBombExplosionCommand(), TVK::RESULT_OK);
  made->payloadSimulate(ORDNANCE_STEP);
  EXPECT_FALSE(bomb->getBulletParameters()->m_bFuseEnabled);
}

TEST_F(PlaneOrdnanceTest, AClusterEmptiesTheHoldersBehindItsDoorOneAfterAnother)
{
  std::string lines = "BombDoorPeriod0 = 0.01, 5, 0.01, 0\n[Ammunition 0]\nname = \"Cluster\"\n";
  for (int h = 0; h < 3; ++h)
    lines += "Bomb" + std::to_string(h) + " = " + std::to_string(h) + ", \"" + CLUSTER + "\"\n";
  lines += "[end]\n";
  for (int h = 0; h < 3; ++h)
    lines += "[BombHolder " + std::to_string(h) + "]\nAttachIdx = " + std::to_string(20 + h) +
             "\nBombDoor = 0\nBombThrowDelay = 0.1\n[end]\n[attach " + std::to_string(20 + h) +
             "]\nposition = 0, -1, " + std::to_string(h) + "\n[end]\n";
  CPlane* made = flying(plane(fighter(lines)), 0);
  ASSERT_NE(made, nullptr);
  made->payloadSimulate(ORDNANCE_STEP);
  ASSERT_EQ(made->getBombHolder(2).m_iStatus, BHS_LOADED);
  TVK::SOrdnanceSeries& series = made->getAeroplane()->getPointerToCockpitInstruments()->getBombSeries();
  series.m_uCount = 1;
  series.m_dInterval = 0.0;
  series.m_Holders[0] = 0;
  made->bombsThrowSimulation(ORDNANCE_STEP);
  EXPECT_EQ(made->getBombHolder(0).m_iStatus, BHS_RELEASED);
  EXPECT_EQ(made->getOrdnanceRelease().m_ClusterSequence[0], 1);
  EXPECT_FLOAT_EQ(made->getBombDoors().getDoor(0).m_fHoldTimer, 0.1f);
  int releasedAt[3] = {0, -1, -1};
  for (int step = 1; step < 40; ++step)
  {
    made->payloadSimulate(ORDNANCE_STEP);
    made->bombsThrowSimulation(ORDNANCE_STEP);
    for (int h = 1; h < 3; ++h)
      if (releasedAt[h] < 0 && made->getBombHolder(h).m_iStatus != BHS_LOADED)
        releasedAt[h] = step;
  }
  EXPECT_GE(releasedAt[1], 5);
  EXPECT_LE(releasedAt[1], 6);
  EXPECT_GE(releasedAt[2] - releasedAt[1], 5);
  EXPECT_LE(releasedAt[2] - releasedAt[1], 6);
  EXPECT_EQ(made->getOrdnanceRelease().m_ClusterSequence[0], 0);
}
TEST_F(PlaneOrdnanceTest, ARocketSalvoStaggersItsRailsAndWaitsForAShutAutomaticDoor)
{
  // Four rails without doors, a salvo of three from the instruments: a fifth of a second apart.
  CPlane* bare = flying(make("fighter_a.txt"), 2);
  ASSERT_NE(bare, nullptr);
  bare->payloadSimulate(ORDNANCE_STEP);
  bare->getAeroplane()->getPointerToInstruments()->m_iRocketsPerSalvo = 3;
  bare->launchRockets(0);
  const float staggered[] = {0.0f, 0.2f, 0.4f};
  for (int k = 0; k < 3; ++k)
  {
    EXPECT_EQ(bare->getBombHolder(2 + k).m_iStatus, BHS_RELEASED) << k;
    EXPECT_NEAR(bare->getBombHolder(2 + k).m_fReleaseDelay, staggered[k], 1e-6f) << k;
  }
  EXPECT_EQ(bare->getBombHolder(5).m_iStatus, BHS_LOADED);

  // Two rails behind a shut automatic door that opens in 1.5 s: the salvo asks it to open and
  // waits for it, the second rail a fifth of a second longer.
  const std::string rockets = "LuaScripts/WorldObjects/Rockets/RS82.txt";
  CPlane* bay = flying(plane(fighter("BombDoorPeriod0 = 1.5, 1, 1.5, 0\n"
                                     "[BombHolder 0]\nAttachIdx = 20\nBombDoor = 0\n[end]\n"
                                     "[BombHolder 1]\nAttachIdx = 21\nBombDoor = 0\n[end]\n"
                                     "[attach 20]\nposition = 0, -1, 0\n[end]\n[attach 21]\nposition = 0, -1, 1\n[end]\n"
                                     "[Ammunition 0]\nname = \"Two\"\nBomb0 = 0, \"" + rockets + "\"\nBomb1 = 1, \"" + rockets +
                                     "\"\n[end]\n")),
                       0);
  ASSERT_NE(bay, nullptr);
  bay->payloadSimulate(ORDNANCE_STEP);
  ASSERT_EQ(bay->getBombHolder(0).m_iKind, BHK_ROCKET);
  ASSERT_EQ(bay->getBombDoors().getDoor(0).m_fPosition, 0.0f);
  ASSERT_EQ(bay->getBombDoors().getDoor(0).m_iState, BDS_CLOSED);
  bay->launchRockets(1);
  EXPECT_EQ(bay->getBombDoors().getDoor(0).m_iState, BDS_OPENING);
  for (int h = 0; h < 2; ++h)
    EXPECT_EQ(bay->getBombHolder(h).m_iStatus, BHS_RELEASED) << h;
  EXPECT_NEAR(bay->getBombHolder(0).m_fReleaseDelay, 1.5f, 1e-6f);
  EXPECT_NEAR(bay->getBombHolder(1).m_fReleaseDelay, 1.7f, 1e-6f);
}
TEST_F(PlaneOrdnanceTest, AStoreSlidingOutPushesItsDoorOpen)
{
  // An automatic door that the stores push open, 5 s to open by itself.
  CPlane* pushed = flying(plane(fighter("BombDoorPeriod0 = 5, 1, 5, 0, 1\n[BombHolder 0]\nAttachIdx = 20\nBombDoor = 0\n"
                                        "PushRange = 0, -1, 0\n[end]\n[attach 20]\nposition = 0, -1, 0\n[end]\n"
                                        "[Ammunition 0]\nname = \"One\"\nBomb0 = 0, \"" + std::string(SC50) + "\"\n[end]\n")),
                          0);
  ASSERT_NE(pushed, nullptr);
  pushed->payloadSimulate(ORDNANCE_STEP);
  ASSERT_TRUE(pushed->getBombDoors().getDoor(0).m_bPushedOpen);
  // An automatic door is ready: the store goes without asking the door to move, after the door's
  // remaining open time.
  pushed->throwBombs(2);
  EXPECT_FLOAT_EQ(pushed->getBombHolder(0).m_fReleaseDelay, 5.0f);
  ASSERT_EQ(pushed->getBombHolder(0).m_iStatus, BHS_RELEASED);
  EXPECT_EQ(pushed->getBombDoors().getDoor(0).m_iState, BDS_CLOSED);
  float last = 0.0f;
  while (pushed->getBombHolder(0).m_iStatus == BHS_RELEASED)
  {
    pushed->payloadSimulate(ORDNANCE_STEP);
    const float position = pushed->getBombDoors().getDoor(0).m_fPosition;
    EXPECT_GE(position, last);
    last = position;
  }
  EXPECT_EQ(pushed->getBombDoors().getDoor(0).m_fPosition, 1.0f);
  EXPECT_EQ(pushed->getBombDoors().getDoor(0).m_iState, BDS_OPEN);
}
TEST_F(PlaneOrdnanceTest, AType55RocketSeriesLaunchesTwoEntriesAnIntervalWithTheirPartnerRails)
{
  ASSERT_EQ(registerFighterTypes({55}), 1);
  // Seventeen rails: the partners of rail 1 are 9 and 17, which does not exist.
  CPlane* made = racks("t55", 17, {}, "LuaScripts/WorldObjects/Rockets/RS82.txt");
  ASSERT_NE(made, nullptr);
  made->payloadSimulate(ORDNANCE_STEP);
  ASSERT_EQ(made->getBombHolder(16).m_iKind, BHK_ROCKET);
  TVK::SOrdnanceSeries& series = made->getAeroplane()->getPointerToCockpitInstruments()->getRocketSeries();
  series.m_uCount = 4;
  series.m_dInterval = 0.5;
  for (int e = 0; e < 4; ++e)
    series.m_Holders[e] = e;
  made->rocketsLaunchSimulation(ORDNANCE_STEP);
  for (int h = 0; h < 17; ++h)
  {
    const bool launched = h == 0 || h == 1 || h == 8 || h == 9 || h == 16;
    EXPECT_EQ(made->getBombHolder(h).m_iStatus, launched ? BHS_RELEASED : BHS_LOADED) << h;
  }
  EXPECT_EQ(made->getOrdnanceRelease().m_Rockets.m_iSeriesCount, 2);
}
} // namespace

// Level flight at 100 m/s, 1000 m up: a store without drag and push range falls straight from its
// rack for sqrt(2h/g) and lands 100 m/s times that ahead; between searches the point glides.
TEST_F(PlaneOrdnanceTest, TheImpactPredictionOfALevelDropIsTheVacuumParabola)
{
  CPlane* made = oneStore("", VACUUM);
  ASSERT_NE(made, nullptr);
  made->setOrdnanceControlEnabled(true);
  made->payloadSimulate(ORDNANCE_STEP);
  const SBombHolder& holder = made->getBombHolder(0);
  ASSERT_EQ(holder.m_iStatus, BHS_LOADED);
  EXPECT_FALSE(holder.m_PredictionValid[0]) << "the store hangs from this step on";
  made->payloadSimulate(ORDNANCE_STEP);
  double release[3];
  const double rack[3] = {holder.m_AttachPos[0], holder.m_AttachPos[1], holder.m_AttachPos[2]};
  ASSERT_TRUE(made->calcPosition_wcsByPosition_ocs(rack, release));
  const double fall = std::sqrt(2.0 * release[1] / TVK::g_SeaLevelGravitation);
  ASSERT_TRUE(holder.m_PredictionValid[0]);
  EXPECT_NEAR(holder.m_ImpactPoint[0], release[0] + 100.0 * fall, 1.0);
  EXPECT_NEAR(holder.m_ImpactPoint[1], 0.0, 0.01);
  EXPECT_NEAR(holder.m_ImpactPoint[2], release[2], 0.01);
  EXPECT_NEAR(100.0 * std::sqrt(2000.0 / TVK::g_SeaLevelGravitation), 1428.0, 0.5);
  // The refresh comes 0.2..0.26 s later; the point moves at the aircraft's speed meanwhile.
  const float timer = holder.m_PredictionTimer[0];
  EXPECT_GE(timer, 0.2f);
  EXPECT_LE(timer, 0.26f);
  EXPECT_NEAR(holder.m_ImpactRate[0], 100.0, 1.0);
  EXPECT_NEAR(holder.m_ImpactRate[1], 0.0, 0.01);
  const double before = holder.m_ImpactPoint[0];
  made->payloadSimulate(ORDNANCE_STEP);
  EXPECT_DOUBLE_EQ(holder.m_ImpactPoint[0], before + ORDNANCE_STEP * holder.m_ImpactRate[0]);
  EXPECT_FLOAT_EQ(holder.m_PredictionTimer[0], timer - float(ORDNANCE_STEP));

  // The sight: 1000 m at an indicated 50, level along the heading, from the start of free flight.
  ASSERT_TRUE(holder.m_PredictionValid[1]);
  const double sightFall = std::sqrt(2000.0 / TVK::g_SeaLevelGravitation);
  const double tas = made->calcTAS(1000.0, 50.0);
  EXPECT_GT(tas, 50.0);
  EXPECT_NEAR(holder.m_dFlightTime, sightFall, 0.01);
  EXPECT_NEAR(holder.m_SightLineTarget[0], tas * sightFall, 1.0);
  EXPECT_NEAR(holder.m_SightLineTarget[1], -1000.0, 0.01);
  EXPECT_TRUE(made->isBombSightValid());
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(made->getBombSightLine()[k], holder.m_SightLine[k]) << k;
}

// Upside down the rack pulls the store in: no push, no impact, and the sight line relaxes 1 % a
// step towards the aircraft's down axis (world up); without ordnance control nothing runs.
TEST_F(PlaneOrdnanceTest, AStoreThatCannotLeaveHasNoImpactAndNoControlNoPrediction)
{
  CPlane* inverted = oneStore("", VACUUM, std::numbers::pi);
  ASSERT_NE(inverted, nullptr);
  inverted->setOrdnanceControlEnabled(true);
  inverted->payloadSimulate(ORDNANCE_STEP);
  inverted->payloadSimulate(ORDNANCE_STEP);
  const SBombHolder& holder = inverted->getBombHolder(0);
  EXPECT_FALSE(holder.m_PredictionValid[0]);
  EXPECT_FALSE(holder.m_PredictionValid[1]);
  EXPECT_GE(holder.m_PredictionTimer[0], 0.2f);
  EXPECT_NEAR(holder.m_SightLine[1], 0.01, 1e-6);
  EXPECT_NEAR(holder.m_SightLine[0], 0.0, 1e-6);
  EXPECT_FALSE(inverted->isBombSightValid());

  CPlane* idle = oneStore("", VACUUM);
  ASSERT_NE(idle, nullptr);
  idle->setOrdnanceControlEnabled(false);
  idle->payloadSimulate(ORDNANCE_STEP);
  idle->payloadSimulate(ORDNANCE_STEP);
  EXPECT_FALSE(idle->getBombHolder(0).m_PredictionValid[0]);
  EXPECT_EQ(idle->getBombHolder(0).m_PredictionTimer[0], 0.0f);
  EXPECT_EQ(idle->getBombHolder(0).m_PredictionTimer[1], 0.0f);
}

namespace
{
// BombHolderReArmTime 30: the two emptied bomb holders are given their first reload after 30 and
// 60 s of rearming at rate 1, one after the other, and the service then ends with state 4; the
// next payload step hangs a store on each again.
TEST_F(PlaneOrdnanceTest, RearmingReloadsEmptiedHoldersOneHolderTimeEach)
{
  std::string lines = "[Ammunition 0]\nname = \"Two\"\n";
  for (int h = 0; h < 2; ++h)
    lines += "Bomb" + std::to_string(h) + " = " + std::to_string(h) + ", \"" + SC50 + "\"\n";
  lines += "[end]\n";
  for (int h = 0; h < 2; ++h)
    lines += "[BombHolder " + std::to_string(h) + "]\nAttachIdx = " + std::to_string(20 + h) + "\n[end]\n[attach " +
             std::to_string(20 + h) + "]\nposition = 0, -1, " + std::to_string(h) + "\n[end]\n";
  CPlane* made = flying(plane(fighter(lines)), 0);
  ASSERT_NE(made, nullptr);
  made->payloadSimulate(ORDNANCE_STEP);
  made->releaseHolder(-1, 0.0f, true);
  steps(*made, 3);
  for (int h = 0; h < 2; ++h)
  {
    ASSERT_EQ(made->getBombHolder(h).m_iStatus, BHS_EMPTY) << h;
    EXPECT_EQ(made->isBombHolderNeedToReArm(h), TVK::RESULT_OK) << h;
  }
  const auto rearm = [&](int count) {
    for (int i = 0; i < count; ++i)
      ASSERT_EQ(made->reArm(1.0, ORDNANCE_STEP), TVK::RESULT_OK);
  };
  rearm(1499);
  EXPECT_EQ(made->getBombHolder(0).m_fReloadTimer, 0.0f);
  EXPECT_EQ(made->getReArmStage(), 4);
  rearm(2);
  EXPECT_FLOAT_EQ(made->getBombHolder(0).m_fReloadTimer, SBombHolder::FIRST_RELOAD);
  EXPECT_EQ(made->getBombHolder(1).m_fReloadTimer, 0.0f);
  EXPECT_EQ(made->isBombHolderNeedToReArm(0), TVK::RESULT_NOTHING_TO_DO) << "its reload runs";
  rearm(1497);
  EXPECT_EQ(made->getBombHolder(1).m_fReloadTimer, 0.0f);
  rearm(3);
  EXPECT_FLOAT_EQ(made->getBombHolder(1).m_fReloadTimer, SBombHolder::FIRST_RELOAD);
  EXPECT_EQ(made->getReArmStage(), 0);
  EXPECT_EQ(made->getRearmState(), 4);
  steps(*made, 1);
  EXPECT_EQ(made->getBombHolder(0).m_iStatus, BHS_LOADED);
  EXPECT_EQ(made->getBombHolder(1).m_iStatus, BHS_LOADED);
}
} // namespace

namespace PlaneTest
{
namespace
{
// The instruments count the stores once the flight model has run 0.1 s: the bomber's variant 2
// hangs ten bombs.
TEST_F(PlaneOrdnanceTest, TheInstrumentsCountTheHangingBombsAfterTheFirstTenthOfASecond)
{
  CPlane* made = bomber(2);
  ASSERT_NE(made, nullptr);
  made->payloadSimulate(ORDNANCE_STEP);
  made->setWeaponInfoToAeroplaneInstruments();
  EXPECT_EQ(made->getInstrumentBombs(), 0) << "not before 0.1 s of flight-model time";
  for (int i = 0; i < 8; ++i)
    made->CPhysicsBody::update(float(ORDNANCE_STEP));
  EXPECT_EQ(made->getInstrumentBombs(), 10);
  EXPECT_EQ(made->getInstrumentContainers(), 0);
  EXPECT_EQ(made->getAeroplane()->getRocketsCount(), 0);
}
} // namespace
} // namespace PlaneTest
