// Ground units made by the factory on a loaded flat mission: their configuration keys, the weapon
// kinds of the turrets named in their "attach" blocks, the season value and the commander place.
#include "crew/bot/Bot.h"
#include "mission/GameMission.h"
#include "objects/Creator.h"
#include "tests/support/ObjectFolderTest.h"
#include "vehicles/CommanderPlace.h"
#include "vehicles/LandObject.h"
#include "vehicles/VehicleTurret.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

using namespace SimulationSystem;

namespace
{
// Adds no behaviour to CLandObject: it fixes the object type to GOT_STATIC_VEHICLE, the value the
// first test reads back through getObjectType. Its name must match the class_name that unitText
// writes.
class CTestGroundUnit : public CLandObject
{
public:
  CTestGroundUnit(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
    : CLandObject(gid, typeId, world, GOT_STATIC_VEHICLE)
  {
  }
};

// write takes bare file names, while the world looks objects up by full path, so make, replica and
// the "object =" lines of the attach blocks put this in front.
const std::string PREFIX = "LuaScripts/WorldObjects/";

// The world starts lazily: the first make runs start unless the test has called it with a season.
// Tests therefore write their object files before asking for the first unit.
class LandObjectTest : public TestSupport::CObjectFolderTest
{
protected:
  LandObjectTest() : CObjectFolderTest("kalvex_land_") {}
  // Virtual, and backed by a member of this derived class, so the base can't reach m_World from
  // its own constructor or destructor.
  CSimulationThread& world() override { return m_World; }

  // The flat mission in that season (none: the flat mission itself, summer).
  void start(const std::string& season = "su")
  {
    std::string text = TestSupport::flatMissionText();
    // "Season = su" is 11 characters long, and that is the length replaced. If the flat mission's
    // text ever lost that line, find would return npos and replace would throw std::out_of_range.
    text.replace(text.find("Season = su"), 11, "Season = " + season);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before load reads it.
    std::ofstream("season.mission") << text;
    load(m_World, "season.mission");
    // Registration has to follow load, because m_Factory is still null before it. Each string is a
    // class_name that the object files use.
    m_Factory->registerCreator("CGameMission", new CNetCreator<CGameMission>);
    m_Factory->registerCreator("CTestGroundUnit", new CNetCreator<CTestGroundUnit>);
    m_Factory->registerCreator("CVehicleTurret", new CNetCreator<CVehicleTurret>);
    m_Factory->registerCreator("CBot", new CNetCreator<CBot>);
    m_Factory->registerCreator("CCommanderPlace", new CNetCreator<CCommanderPlace>);
  }
  template <class T>
  T* make(const std::string& name)
  {
    if (!m_Factory)
      start();
    // The result is null both when no object was made and when it is of another class than T, so
    // callers assert on it before use. Tests don't delete what they get here, unlike the result of
    // replica.
    return dynamic_cast<T*>(m_World.createObject((PREFIX + name).c_str(), 0, nullptr));
  }
  CTestGroundUnit* unit(const std::string& name) { return make<CTestGroundUnit>(name); }
  // A peer's unit as the network makes it: built by type, marked a replica, initialised.
  std::unique_ptr<CTestGroundUnit> replica(const std::string& name)
  {
    // Bypasses createObject, so the caller owns the unit through the unique_ptr. The replica mark
    // goes on before init, so that init already runs on a replica. A failing init is reported, but
    // the unit is still returned.
    CFGREADER* config = m_World.getObjectConfig((PREFIX + name).c_str());
    auto made = std::make_unique<CTestGroundUnit>(std::int32_t(9u << 10), 0, &m_World);
    made->setNetworkReplica();
    EXPECT_TRUE(made->init(config, nullptr));
    return made;
  }
  static std::string unitText(const std::string& lines)
  {
    return "class_name = CTestGroundUnit\n" + lines + "\n";
  }

  TestSupport::CLoadedWorld m_World;
};

// Counterpart of unitText with the class left open, so that one test can write turrets of several
// classes.
std::string turretText(const char* className, const std::string& lines)
{
  return std::string("class_name = ") + className + "\n" + lines + "\n";
}
} // namespace

// Compares two units, one with no keys and one with its keys set. Each number configured here
// differs from its default, so a key that was ignored would show up as a mismatch.
TEST_F(LandObjectTest, EveryKeyHasItsDefaultAndTakesItsConfiguredValue)
{
  write("Plain.txt", unitText(""));
  // Longer than the configuration keeps for a script name; the check further down expects the
  // first 119 of these 200 characters.
  const std::string longName(200, 'x');
  write("Configured.txt",
        unitText("Mass = 5000\nMinFiringHealth = 0.2\nDivingSpeed = 1.5\nCriticalWaterLevel = 2\n"
                 "CriticalHeigthLevel = 8\nOnDropLandScript = a.txt\nOnDropWaterScript = b.txt\n"
                 "ExplosionScript = " + longName + "\nDestructArg = 7\nSmokeArgBase = 100\nSmokeArgTotalNum = 3\n"
                 "SmokeStartHealth = 0.4\nFiringArg = 200\nIsExplosive = false\nIsFiring = false\n"
                 "FreezeOnDestroy = true\nUseDistortions = false\nFireEffectTime = 30"));
  CTestGroundUnit* plain = unit("Plain.txt");
  CTestGroundUnit* configured = unit("Configured.txt");
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(configured, nullptr);
  const SLandObjectConfig& d = plain->getLandConfig();
  const SLandObjectConfig& c = configured->getLandConfig();
  struct SCase
  {
    // Integers and flags are cast to float so that one table serves all the numeric keys. The
    // largest integer here, 60100, is still exact in a float, so the cast hides no difference.
    const char* m_pKey;
    float m_fDefault, m_fDefaultRead, m_fConfigured, m_fConfiguredRead;
  } cases[] = {
    {"Mass", 1e15f, d.m_fMass, 5000.0f, c.m_fMass},
    {"MinFiringHealth", 0.0f, d.m_fMinFiringHealth, 0.2f, c.m_fMinFiringHealth},
    {"DivingSpeed", 0.3f, d.m_fDivingSpeed, 1.5f, c.m_fDivingSpeed},
    {"CriticalWaterLevel", 1.0f, d.m_fCriticalWaterLevel, 2.0f, c.m_fCriticalWaterLevel},
    {"CriticalHeigthLevel", 4.0f, d.m_fCriticalHeigthLevel, 8.0f, c.m_fCriticalHeigthLevel},
    {"DestructArg", 281.0f, float(d.m_iDestructArg), 7.0f, float(c.m_iDestructArg)},
    {"SmokeArgBase", 60000.0f, float(d.m_iSmokeArgBase), 100.0f, float(c.m_iSmokeArgBase)},
    {"SmokeArgTotalNum", 1.0f, float(d.m_iSmokeArgTotalNum), 3.0f, float(c.m_iSmokeArgTotalNum)},
    {"SmokeStartHealth", 0.6f, d.m_fSmokeStartHealth, 0.4f, c.m_fSmokeStartHealth},
    {"FiringArg", 60100.0f, float(d.m_iFiringArg), 200.0f, float(c.m_iFiringArg)},
    {"IsExplosive", 1.0f, float(d.m_IsExplosive), 0.0f, float(c.m_IsExplosive)},
    {"IsFiring", 1.0f, float(d.m_IsFiring), 0.0f, float(c.m_IsFiring)},
    {"FreezeOnDestroy", 0.0f, float(d.m_FreezeOnDestroy), 1.0f, float(c.m_FreezeOnDestroy)},
    {"UseDistortions", 1.0f, float(d.m_UseDistortions), 0.0f, float(c.m_UseDistortions)},
    {"FireEffectTime", 100.0f, d.m_fFireEffectTime, 30.0f, c.m_fFireEffectTime},
  };
  for (const SCase& k : cases)
  {
    EXPECT_FLOAT_EQ(k.m_fDefaultRead, k.m_fDefault) << k.m_pKey;
    EXPECT_FLOAT_EQ(k.m_fConfiguredRead, k.m_fConfigured) << k.m_pKey;
  }
  EXPECT_EQ(d.m_sOnDropLandScript, "");
  EXPECT_EQ(d.m_sExplosionScript, "");
  EXPECT_EQ(c.m_sOnDropLandScript, "a.txt");
  EXPECT_EQ(c.m_sOnDropWaterScript, "b.txt");
  EXPECT_EQ(c.m_sExplosionScript, std::string(119, 'x'));

  // The state the unit starts in.
  const SLandTerrain& terrain = plain->getTerrain();
  EXPECT_EQ(terrain.m_Grounded, 1);
  // The four probes carry four different masks, so this also pins down their order.
  EXPECT_EQ(terrain.m_Probes[0].m_iMask, 5);
  EXPECT_EQ(terrain.m_Probes[1].m_iMask, 4);
  EXPECT_EQ(terrain.m_Probes[2].m_iMask, 6);
  EXPECT_EQ(terrain.m_Probes[3].m_iMask, 129);
  EXPECT_FLOAT_EQ(terrain.m_fCornerBlend, 1.0f);
  EXPECT_EQ(plain->getLandEffects().m_FullStatePending, 1);
  EXPECT_NE(plain->getLandscape(), nullptr);
  EXPECT_FALSE(plain->isParked());
  EXPECT_TRUE(plain->isEngageable());
  EXPECT_TRUE(plain->isAmmoLimited());
  EXPECT_TRUE(plain->getLimitAmmo());
  EXPECT_TRUE(plain->isDeletedAfterDeath());
  EXPECT_FLOAT_EQ(plain->getMinAttackHealth(), 0.0f);
  EXPECT_FLOAT_EQ(plain->getMinMovementHealth(), 0.0f);
  // The unit is its own damage object: the pointer must be that of the CDamage base inside it, not
  // of a separate object.
  EXPECT_EQ(plain->getDamage(), static_cast<CDamage*>(plain));
  EXPECT_EQ(plain->getObjectType(), GOT_STATIC_VEHICLE);
}

// The sounds are there once the factory has made the unit; a second init on the same configuration
// must leave the same four pairs. Comparing whole maps catches an added entry as well as a changed
// number.
TEST_F(LandObjectTest, InitTwiceKeepsFourGunSounds)
{
  write("Plain.txt", unitText(""));
  CTestGroundUnit* made = unit("Plain.txt");
  ASSERT_NE(made, nullptr);
  const std::map<std::int32_t, std::int32_t> sounds{{1, 381}, {2, 382}, {5, 379}, {6, 380}};
  EXPECT_EQ(made->getGunSounds(), sounds);
  ASSERT_TRUE(made->init(m_World.getObjectConfig((PREFIX + "Plain.txt").c_str()), nullptr));
  EXPECT_EQ(made->getGunSounds(), sounds);
}

TEST_F(LandObjectTest, WeaponKindsComeFromTheTwoTurretClassesOnce)
{
  // Four bullets and a recharge of 2, with the bullet time left at 1, give (4 · 1 + 2) / 4 = 1.5.
  const std::string recharge = "NumBulletsInQueue = 4\nQueueRechargeTime = 2\n";
  // Both blocks name s.txt, but only the first sets priorities and an explosion. One kind must
  // come out with the first block's 5, 50 and e.txt, so the repeat neither adds an entry nor
  // resets those values.
  write("Same.txt", turretText("CVehicleTurret", recharge + "[bullet]\nBulletScript = s.txt\nPriorityArmorMin = 5\n"
                                                            "PriorityArmorMax = 50\nExplosionScript = e.txt\n[end]\n"
                                                            "[bullet]\nBulletScript = s.txt\n[end]\n"));
  // No queue keys at all: the expected interval of 2 is one bullet at 1 plus a recharge of 1.
  write("Two.txt", turretText("CVehicleExplosionTurret",
                              "[bullet]\nBulletScript = a.txt\n[end]\n[bullet]\nBulletScript = b.txt\n[end]\n"));
  write("Rocket.txt", turretText("CVehicleRocketTurret", "[bullet]\nBulletScript = r.txt\n[end]\n"));
  // With N = 0 the formula would divide by zero; counted as one bullet it gives (0.5 + 1) / 1 =
  // 1.5.
  write("Empty.txt", turretText("CVehicleTurret", "NumBulletsInQueue = 0\nBulletRechargeTime = 0.5\n"
                                                  "[bullet]\nBulletScript = z.txt\n[end]\n"));
  // Attach 0 names no object and must be passed over. The rocket turret stands between two turrets
  // that count, so its kind would shift the later entries if it were included.
  write("Unit.txt", unitText("[attach 0]\n[end]\n[attach 1]\nobject = " + PREFIX + "Same.txt\n[end]\n"
                             "[attach 2]\nobject = " + PREFIX + "Rocket.txt\n[end]\n"
                             "[attach 3]\nobject = " + PREFIX + "Two.txt\n[end]\n"
                             "[attach 4]\nobject = " + PREFIX + "Empty.txt\n[end]\n"));
  CTestGroundUnit* made = unit("Unit.txt");
  ASSERT_NE(made, nullptr);
  // Starts with a stale entry on purpose: a final size of 4 rather than 5 shows that
  // getWeaponKinds replaces the list's contents.
  std::vector<SWeaponKind> kinds{SWeaponKind{}};
  made->getWeaponKinds(kinds);
  // Must stop the test on a mismatch, since the loop below indexes the four expected rows by the
  // size of kinds.
  ASSERT_EQ(kinds.size(), 4u);
  struct SExpected
  {
    const char* m_pScript;
    float m_fInterval, m_fMin, m_fMax;
    const char* m_pExplosion;
  } expected[] = {
    // (N·B + Q)/N with B = 1 unless configured; an empty queue counts as one bullet.
    {"s.txt", (4.0f * 1.0f + 2.0f) / 4.0f, 5.0f, 50.0f, "e.txt"},
    {"a.txt", 2.0f, 0.0f, 100.0f, ""},
    {"b.txt", 2.0f, 0.0f, 100.0f, ""},
    {"z.txt", 1.5f, 0.0f, 100.0f, ""},
  };
  // The order is part of the contract: by attach number, then by bullet block within a turret.
  for (std::size_t i = 0; i < kinds.size(); ++i)
  {
    EXPECT_EQ(kinds[i].m_sBulletScript, expected[i].m_pScript) << i;
    EXPECT_FLOAT_EQ(kinds[i].m_fFireInterval, expected[i].m_fInterval) << i;
    EXPECT_FLOAT_EQ(kinds[i].m_fPriorityArmorMin, expected[i].m_fMin) << i;
    EXPECT_FLOAT_EQ(kinds[i].m_fPriorityArmorMax, expected[i].m_fMax) << i;
    EXPECT_EQ(kinds[i].m_sExplosionScript, expected[i].m_pExplosion) << i;
  }
  // The turrets made of the attach blocks are on the turret list.
  EXPECT_FALSE(made->getTurrets().empty());
}

// Runs a whole mission for each season. A local unit follows the season, while a replica shows 0
// in winter and 1 in the other three.
TEST_F(LandObjectTest, SeasonValueByMissionSeasonAndReplica)
{
  struct SCase
  {
    const char* m_pSeason;
    float m_fLocal, m_fReplica;
  } cases[] = {
    {"wi", 0.0f, 0.0f}, {"au", 1.0f, 1.0f}, {"sp", 0.33f, 1.0f}, {"su", 0.66f, 1.0f},
  };
  // A mission of any other season code does not load.
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_pSeason);
    write("Mission.txt", "class_name = CGameMission\n");
    write("Plain.txt", unitText(""));
    start(c.m_pSeason);
    CGameMission* mission = make<CGameMission>("Mission.txt");
    ASSERT_NE(mission, nullptr);
    // Done before either unit is made, so both are created with a mission object that already
    // knows its manager.
    mission->attachMissionManager(m_World.getMissionManager());
    CTestGroundUnit* local = unit("Plain.txt");
    ASSERT_NE(local, nullptr);
    EXPECT_FLOAT_EQ(local->getSeasonValue(), c.m_fLocal);
    // The replica is a temporary and is destroyed at the end of this statement, before the world
    // is emptied and the mission closed.
    EXPECT_FLOAT_EQ(replica("Plain.txt")->getSeasonValue(), c.m_fReplica);
    removeObjects();
    m_World.closeMission();
    // make takes a non-null m_Factory as the sign of a running world, so it is cleared along with
    // the mission. The mission and local pointers must not be used past this point.
    m_Factory = nullptr;
  }
}

// The mission's season is summer here too, yet the value is 1 and not the 0.66 of the season test,
// because no CGameMission object has been made.
TEST_F(LandObjectTest, WithoutAMissionObjectALocalUnitShowsFullSeason)
{
  write("Plain.txt", unitText(""));
  CTestGroundUnit* made = unit("Plain.txt");
  ASSERT_NE(made, nullptr);
  EXPECT_FLOAT_EQ(made->getSeasonValue(), 1.0f);
}

TEST_F(LandObjectTest, CommanderPlaceByClassNameIsAControlledBodyOfType47)
{
  write("Commander.txt", "class_name = CCommanderPlace\n");
  // Asked for as the general CGameObject so that a wrong class gets past make and is caught by the
  // separate checks below.
  CGameObject* made = make<CGameObject>("Commander.txt");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getObjectType(), 47);
  EXPECT_NE(dynamic_cast<CControlled*>(made), nullptr);
  EXPECT_NE(dynamic_cast<CCommanderPlace*>(made), nullptr);
}
